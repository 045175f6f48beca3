#!/usr/bin/env bash
# What the recovery copy costs: the upload of files that fill a 32 MB card of
# a layout that rewrites its system and link blocks in place, once with the
# recovery copy (the store's normal way) and once without, in the same run,
# on a card image and through the emulated bridge. Each file's write-back
# pays one more erase and write of a block plus the copy's erase for each
# block it rewrites. Prints the ratios (with / without; lower is better) and
# the extra time per file. Both ways must leave the same card behind.
# BLOCKS is the size of each file in card blocks (40); smaller files mean
# more write-backs for the same data. VARIANT is one of the DVR layouts that
# rewrite in place (0xFF000011-14, 0xFF000021-24).
#   bench/recovery_copy_bench.sh [BUILD_DIR] [VARIANT] [ROUNDS] [BLOCKS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=card-bench-common.sh
source "$top/bench/card-bench-common.sh"
put="$build/bin/recovery_copy_put"
[ -x "$put" ] || { echo "build recovery_copy_put first ($put)"; exit 2; }

fill_card "$murmex" blank.tmf "$variant" "${4:-40}"

# `timed_put NAME MODE [--without-copy]` uploads ./pc onto a fresh copy of the
# blank card NAME.tmf and prints the seconds the upload took (the driver
# times it, so the program's start and the connect stay out).
timed_put() {
  local name=$1 mode=$2
  shift 2
  cp blank.tmf "$name.tmf"
  if [ "$mode" = bridge ]; then
    MURMEX_BRIDGE_EMULATOR="$work/$name.tmf" "$put" --bridge "$@" pc/*
  else
    "$put" --image "$name.tmf" "$@" pc/*
  fi
}

declare -A times
for _ in $(seq "$rounds"); do
  for mode in image bridge; do
    times[$mode-with]+=" $(timed_put "$mode-with" "$mode")"
    times[$mode-without]+=" $(timed_put "$mode-without" "$mode" --without-copy)"
    cmp -s "$mode-with.tmf" "$mode-without.tmf" || { echo "$mode: the copy changed the card"; exit 1; }
    "$murmex" --image "$mode-with.tmf" info --json | grep -q '"free_blocks":0,' || { echo "card not full"; exit 1; }
  done
done

printf 'variant %s, %d files of up to %d blocks, %d bytes of file data\n' "$variant" "$files" "${4:-40}" "$payload"
for mode in image bridge; do
  # shellcheck disable=SC2086 # the times are words to split
  with=$(best ${times[$mode-with]})
  # shellcheck disable=SC2086
  without=$(best ${times[$mode-without]})
  printf '%-6s put without copy: %.3f s\n' "$mode" "$without"
  printf '%-6s put with copy:    %.3f s  ratio %.3f  extra %.2f ms per file\n' "$mode" "$with" \
    "$(echo "$with / $without" | bc -l)" "$(echo "($with - $without) * 1000 / $files" | bc -l)"
done
