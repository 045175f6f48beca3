#!/usr/bin/env bash
# The main job on a demo card made on the spot: format a card image, record
# a voice message (speech encoded with the recorder's codec), put it and two
# PC files on the card, list it, get everything back checking every byte,
# decode the voice message to a WAV file again and play it on the virtual
# sound device, checking it sounds exactly as decoded; the legacy library,
# called from python, compresses it to GSM 6.10 and back and plays it; the
# wave editor cuts a stretch out of it offscreen and saves the rest. Then
# the same card goes into an emulated USB bridge and everything comes out
# again through the whole card-reader stack (card access library, USB access
# library, device manager, bridge driver). Last, a card of the older
# recorders (marker format, 16 MB) sits in an emulated recorder on the
# parallel port, and every message comes back through `murmex legacy`, which
# reaches it through the legacy library's link and page cache.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh"
"$top/scripts/build.sh" build -DMURMEX_TESTS=OFF -DMURMEX_BENCH=OFF -DMURMEX_SANITIZE=OFF
murmex="$top/build/bin/murmex"

work=$(mktemp -d /tmp/murmex-demo.XXXXXX)
cd "$work"
echo "== demo card in $work"
"$murmex" format demo.tmf --variant 0xFF000021
mkdir -p pc back
# A voice message in the card's native format (MXD: magic + codec frames),
# encoded from ten seconds of speech, and two ordinary PC files, which the
# card keeps as data messages.
cp "$top/tests/fixtures/speech-7221.wav" pc/greeting.wav
"$murmex" convert pc/greeting.wav pc/greeting.mxd
head -c 200000 /dev/urandom > pc/minutes.doc
printf 'Call the office back before Friday.\n' > pc/todo.txt

echo "== put"
"$murmex" --image demo.tmf put pc/greeting.mxd pc/minutes.doc pc/todo.txt
echo "== info"
"$murmex" --image demo.tmf info
echo "== ls"
"$murmex" --image demo.tmf ls
echo "== get"
"$murmex" --image demo.tmf get -o back
ls -l back
cmp pc/greeting.mxd back/MsgA001.mxd
cmp pc/minutes.doc back/MsgA002-minutes.doc
cmp pc/todo.txt back/MsgA003-todo.txt
echo "== every file came back byte for byte"
echo "== convert the voice message back to WAV"
"$murmex" convert back/MsgA001.mxd back/MsgA001.wav
ls -l back/MsgA001.wav

wav_data() { python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); sys.stdout.buffer.write(w.readframes(w.getnframes()))' "$1"; }
if [ -x "$top/build/bin/MXDPlayer" ]; then
  echo "== play the voice message on the virtual sound device"
  # file: records what is played into a WAV file; at the default volume that
  # is exactly the decoded sound.
  MURMEX_AUDIO="file:$work/back/played.wav" QT_QPA_PLATFORM=offscreen \
    "$top/build/bin/MXDPlayer" --play --exit-at-end "$work/back/MsgA001.mxd" 2>/dev/null
  cmp <(wav_data back/MsgA001.wav) <(wav_data back/played.wav)
  echo "== the player played exactly what the converter decoded"
fi

echo "== the legacy library from python: the voice message to GSM 6.10 and back, played"
(cd back && MURMEX_BIN_DIR="$top/build/bin" MURMEX_AUDIO="file:$work/back/legacy-played.wav" \
  python3 "$top/legacy/examples/gsm_round_trip.py" MsgA001.wav)
cmp <(wav_data back/back.wav) <(wav_data back/legacy-played.wav)
echo "== vexdll.dll played exactly what it decoded"

if [ -x "$top/build/bin/MurmexEditor" ]; then
  echo "== the wave editor, offscreen: three seconds cut out of the voice message and the rest saved"
  # --keys presses the window's own keys (the caret 3 s on, the selection
  # 3 s further, Ctrl+X); --save-as then saves as Save As does.
  QT_QPA_PLATFORM=offscreen "$top/build/bin/MurmexEditor" --keys Right,Shift+Right,Ctrl+X \
    --save-as back/MsgA001-cut.wav back/MsgA001.wav 2>/dev/null | tee back/editor.log
  python3 - back/MsgA001.wav back/MsgA001-cut.wav back/editor.log <<'CHECK'
import re, sys, wave
def data(path):
    w = wave.open(path)
    return w.getparams()[:3], w.readframes(w.getnframes())
(params, sound), (cut_params, cut) = data(sys.argv[1]), data(sys.argv[2])
start, end = map(int, re.search(r"Ctrl\+X: bytes (\d+)-(\d+)", open(sys.argv[3]).read()).groups())
assert start < end and cut_params == params and cut == sound[:start] + sound[end:], "the saved cut differs"
CHECK
  echo "== the editor saved the voice message without the cut stretch, every other byte kept"
fi

echo "== the card in an emulated USB bridge"
export MURMEX_BRIDGE_EMULATOR="$work/demo.tmf"
"$murmex" --bridge ls
"$murmex" --bridge get -o viabridge
cmp back/MsgA001.mxd viabridge/MsgA001.mxd
cmp pc/minutes.doc viabridge/MsgA002-minutes.doc
cmp pc/todo.txt viabridge/MsgA003-todo.txt
echo "== every file came out of the bridge byte for byte"

echo "== a card of the older recorders in an emulated recorder on the parallel port"
unset MURMEX_BRIDGE_EMULATOR
"$murmex" format recorder.tmf --variant 0xFF000005
"$murmex" --image recorder.tmf put pc/greeting.wav pc/minutes.doc pc/todo.txt
"$murmex" --image recorder.tmf --two-modes no get -o fromrecordercard
export MURMEX_LPT_EMULATOR="$work/recorder.tmf"
"$murmex" legacy --cache legacy-cache info
"$murmex" legacy --cache legacy-cache ls
"$murmex" legacy --cache legacy-cache get -o vialpt
for file in fromrecordercard/*; do cmp "$file" "vialpt/${file#fromrecordercard/}"; done
cmp pc/minutes.doc vialpt/MsgA002-minutes.doc
cmp pc/todo.txt vialpt/MsgA003-todo.txt
echo "== every message came back through murmex legacy byte for byte"
