#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default: build) with extra CMake flags;
# MURMEX_BUILD_TARGET names one target to build instead of everything.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}
shift || true
cmake -S "$top" -B "$top/$dir" -G Ninja "$@" >/dev/null
cmake --build "$top/$dir" -j"$(nproc)" ${MURMEX_BUILD_TARGET:+--target "$MURMEX_BUILD_TARGET"}
