#!/usr/bin/env bash
# vexdll's conversions against sox, on the same files in the same run: one
# hour of 8 kHz 16-bit mono to GSM 6.10 and back by convertPCMfile_to_file,
# and one hour of 44.1 kHz 16-bit stereo to 8 kHz 8-bit mono by
# convertPCM_to_PCM (the file read by wave_read, the result written by
# wave_write), each by the small program vexdll_convert. Prints the times and
# the ratios (vexdll / sox; the goal is 1.2 or less).
#   bench/vexdll_convert_bench.sh [BUILD_DIR] [SECONDS_OF_SOUND]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
length=${2:-3600}
convert=$(find "$build/bench" "$build/bin" -name vexdll_convert -type f 2>/dev/null | head -n 1)
if [ -z "$convert" ] || ! command -v sox >/dev/null; then
  echo "needs sox and vexdll_convert (build it in $build)" >&2
  exit 2
fi

scratch=$(mktemp -d /tmp/murmex-vexdll-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

echo "$length s of a voice-band sweep, as 44.1 kHz stereo, 8 kHz mono and GSM 6.10..."
sox -n -c 2 -r 44100 -b 16 wide.wav synth "$length" sine 200-3000 sine 3000-200 tremolo 5 50 gain -8
sox -n -c 1 -r 8000 -b 16 voice.wav synth "$length" sine 200-3000 tremolo 5 50 gain -8
sox voice.wav -e gsm-full-rate voice-gsm.wav

# Wall-clock seconds of a command, its output dropped.
seconds_of() {
  local TIMEFORMAT=%R
  { time "$@" >/dev/null; } 2>&1
}

compare() {  # label vexdll-call input sox-output-options...
  local label=$1 call=$2 input=$3
  shift 3
  local ours theirs
  ours=$(seconds_of "$convert" "$call" "$input" ours.wav)
  theirs=$(seconds_of sox "$input" "$@" theirs.wav)
  awk -v l="$label" -v a="$ours" -v b="$theirs" \
    'BEGIN { printf "%-36s vexdll %6.2f s   sox %6.2f s   ratio %.2f\n", l, a, b, a / b }'
}
compare "8 kHz mono -> GSM 6.10" gsm voice.wav -e gsm-full-rate
compare "GSM 6.10 -> 8 kHz 16-bit" pcm voice-gsm.wav -e signed-integer -b 16
compare "44.1 kHz stereo -> 8 kHz 8-bit mono" shape wide.wav -r 8000 -c 1 -b 8 -e unsigned-integer
