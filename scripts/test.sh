#!/usr/bin/env bash
# Every test: the whole suite, the core tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of each fuzz target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/setup-deps.sh"

# The test builds carry no debug information: on two cores it halves the
# compile time, and sanitizer reports still name every function.
optimised=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG")
sanitized=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG")

echo "== build and test"
"$top/scripts/build.sh" build "${optimised[@]}" -DMURMEX_TESTS=ON -DMURMEX_BENCH=ON -DMURMEX_SANITIZE=OFF
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "== core tests under ASan+UBSan"
"$top/scripts/build.sh" build-asan "${sanitized[@]}" -DMURMEX_SANITIZE=ON -DMURMEX_BENCH=OFF -DMURMEX_GUI=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -L core

echo "== the USB stack's stress test under ThreadSanitizer"
"$top/scripts/build.sh" build-tsan "${sanitized[@]}" -DMURMEX_TSAN=ON
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 timeout 120 \
  ctest --test-dir build-tsan --output-on-failure -R DeviceManagerStress

if command -v clang++ >/dev/null && [ -f "$top/fuzz/run-short.sh" ]; then
  echo "== fuzz targets, a short run each"
  CC=clang CXX=clang++ MURMEX_BUILD_TARGET=murmex_fuzz_targets "$top/scripts/build.sh" build-fuzz "${sanitized[@]}" -DMURMEX_FUZZ=ON -DMURMEX_SANITIZE=ON \
    -DMURMEX_TESTS=OFF -DMURMEX_BENCH=OFF -DMURMEX_GUI=OFF
  bash "$top/fuzz/run-short.sh" build-fuzz "${MURMEX_FUZZ_SECONDS:-10}"
fi
