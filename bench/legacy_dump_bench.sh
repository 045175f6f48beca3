#!/usr/bin/env bash
# `murmex legacy dump` of a whole 16 MB recorder over the emulated parallel
# port: the port driver path (mode 'N') through the ppdev code, with the
# page cache and the command line around it. Prints
#  - data bytes per register access against the protocol's limit, computed
#    here from its line sequences (18 accesses a byte sent, 26 a byte read,
#    every byte of a page's request and answer counted);
#  - wall time against a bare loop of as many emulated register accesses
#    (lpt_link_bench's loop, timed in this run and scaled to this count);
#  - what a real port takes for the dump at 1 us an access and the default
#    delays (20 us after each byte, 1067 us between request and answer).
#   bench/legacy_dump_bench.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
murmex="$build/bin/murmex"
link_bench="$build/bin/lpt_link_bench"
for program in "$murmex" "$link_bench" "$build/bin/vexdll.dll"; do
  [ -e "$program" ] || { echo "build murmex, vexdll and lpt_link_bench first ($program)"; exit 2; }
done

work=$(mktemp -d /tmp/murmex-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A marker-format card whose message blocks are full of data.
"$murmex" format recorder.tmf --variant 0xFF000005 >/dev/null
head -c $((1019 * 16384)) /dev/urandom | dd of=recorder.tmf bs=16384 seek=1 conv=notrunc status=none

export MURMEX_LPT_EMULATOR="$work/recorder.tmf,log=$work/lpt.log,access-ns=1000"
start=$(date +%s.%N)
"$murmex" legacy --cache cache dump dump.img
end=$(date +%s.%N)
unset MURMEX_LPT_EMULATOR
cmp -s dump.img recorder.tmf || { echo "the dump differs from the recorder"; exit 1; }

# The bare loop's time per access, from a 1 MB run of the link bench.
bare_line=$("$link_bench" 1 | grep '^wall time')

python3 - "$start" "$end" "$bare_line" <<'PY'
import re, sys
start, end, bare_line = float(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
pages = 16 * 1024 * 1024 // 512
# The dump's page reads are the log's last `pages` requests; the accesses
# between the first and the last of them are those of pages - 1 whole reads.
reads = [int(line.split("accesses=")[1]) for line in open("lpt.log") if line.startswith("R ")][-pages:]
accesses_per_page = (reads[-1] - reads[0]) / (pages - 1)
accesses = accesses_per_page * pages
sent, answered = 7, 2 + 512 + 1
limit = 512 / (sent * 18 + answered * 26)
measured = 512 / accesses_per_page
m = re.search(r"bare loop of (\d+) emulated accesses ([\d.]+) s", bare_line)
bare = float(m.group(2)) / int(m.group(1)) * accesses
wall = end - start
real = pages * ((sent * 18 + answered * 26) * 1e-6 + (sent + answered) * 20e-6 + 1067e-6)
print(f"dump of 16 MB: {pages} pages, {accesses:.0f} register accesses")
print(f"data bytes per access: {measured:.6f}; protocol limit {limit:.6f} (ratio {measured / limit:.4f})")
print(f"wall time: dump {wall:.2f} s, bare loop of as many emulated accesses {bare:.2f} s (ratio {wall / bare:.2f})")
print(f"a real port at 1 us per access and the default delays: {real:.0f} s ({16 * 1024 / real:.1f} kB/s)")
PY
