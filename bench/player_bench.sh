#!/usr/bin/env bash
# MXDPlayer against `murmex convert` on the same MXD file in the same run:
# an hour of SP speech (the test fixture over and over) played unattended on
# the fast virtual device into a WAV file, beside the converter decoding it
# (CPU seconds, user + system, and their ratio); then a paced minute's share
# of one core beside the decode of that minute.
#   bench/player_bench.sh [BUILD_DIR] [REPEATS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
repeats=${2:-359}
murmex="$build/bin/murmex"
player="$build/bin/MXDPlayer"
[ -x "$murmex" ] && [ -x "$player" ] || { echo "build murmex and MXDPlayer first"; exit 2; }

work=$(mktemp -d /tmp/murmex-player-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=offscreen
# CPU seconds (user + system) of one command, its output thrown away.
cpu() {
  local TIMEFORMAT='%U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.2f", $1 + $2 }'
}

sox "$top/tests/fixtures/speech-7221.wav" hour.wav repeat "$repeats"
"$murmex" convert hour.wav hour.mxd >/dev/null
seconds=$(soxi -D hour.wav)
echo "== an hour of SP speech (${seconds%.*} s), CPU seconds"
play=$(cpu env MURMEX_AUDIO=file:played.wav "$player" --play --exit-at-end hour.mxd)
decode=$(cpu "$murmex" convert hour.mxd decoded.wav)
printf 'MXDPlayer --exit-at-end on file:  %7.2f s\n' "$play"
printf 'murmex convert (decode)           %7.2f s\n' "$decode"
printf 'ratio player / convert            %7.2f (goal <= 1.5)\n' "$(echo "$play / $decode" | bc -l)"

echo "== a paced minute on the real-time virtual device"
sox "$top/tests/fixtures/speech-7221.wav" minute.wav repeat 6 trim 0 60
"$murmex" convert minute.wav minute.mxd >/dev/null
TIMEFORMAT='%R %U %S'
read -r real user sys < <({ time env MURMEX_AUDIO=virtual "$player" --play --exit-at-end minute.mxd >/dev/null 2>&1; } 2>&1)
mdecode=$(cpu "$murmex" convert minute.mxd minute-decoded.wav)
printf 'MXDPlayer paced: %.2f s of CPU in %.1f s, %.2f%% of one core\n' \
  "$(echo "$user + $sys" | bc -l)" "$real" "$(echo "100 * ($user + $sys) / $real" | bc -l)"
printf 'murmex convert of the same minute: %.2f s of CPU\n' "$mdecode"
