#!/usr/bin/env bash
# The two bridge drivers against card-image mode: `murmex get` of every
# message of a full 32 MB card through the emulated bridge with tavrin and
# with tavrin2 (card device, kvcard, the USB access library, the device
# manager, the driver, the emulator), and straight on the image, in the same
# run. Every get must give the same files. Prints the ratios to image mode
# (lower is better; the goal is within 2x).
#   bench/bridge_driver_bench.sh [BUILD_DIR] [VARIANT] [ROUNDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=card-bench-common.sh
source "$top/bench/card-bench-common.sh"

fill_card "$murmex" card.tmf "$variant"
"$murmex" --image card.tmf put pc/* --folder All
size=$(stat -c %s card.tmf)

drivers=(tavrin tavrin2)
image_times=()
declare -A driver_times
for _ in $(seq "$rounds"); do
  rm -rf viaimage
  t0=$(now); "$murmex" --image card.tmf get -o viaimage; t1=$(now)
  image_times+=("$(echo "$t1 - $t0" | bc -l)")
  for driver in "${drivers[@]}"; do
    rm -rf "via$driver"
    t0=$(now)
    MURMEX_BRIDGE_DRIVER=$driver MURMEX_BRIDGE_EMULATOR="$work/card.tmf" "$murmex" --bridge get -o "via$driver"
    t1=$(now)
    driver_times[$driver]+="$(echo "$t1 - $t0" | bc -l) "
    diff -r viaimage "via$driver" >/dev/null || { echo "$driver gave other files than the image"; exit 1; }
  done
done

image=$(best "${image_times[@]}")
printf 'variant %s, %d-byte card, %d files, %d bytes of file data, best of %d\n' \
  "$variant" "$size" "$files" "$payload" "$rounds"
printf 'murmex --image get:            %.3f s\n' "$image"
for driver in "${drivers[@]}"; do
  # shellcheck disable=SC2086
  t=$(best ${driver_times[$driver]})
  printf 'murmex --bridge get, %-8s  %.3f s  ratio %.2f\n' "$driver:" "$t" "$(echo "$t / $image" | bc -l)"
done
