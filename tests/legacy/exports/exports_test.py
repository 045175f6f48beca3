#!/usr/bin/env python3
"""vexdll.dll as outside callers meet it: exactly the header's functions are
exported, and the README's python example runs as printed.
Usage: exports_test.py BIN_DIR SOURCE_DIR"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

BIN_DIR, SOURCE_DIR = sys.argv.pop(1), sys.argv.pop(1)
LIBRARY = os.path.join(BIN_DIR, "vexdll.dll")
EXAMPLE = os.path.join(SOURCE_DIR, "legacy", "examples", "gsm_round_trip.py")


def riff_chunks(path):
    """The chunks of a RIFF file, by tag."""
    with open(path, "rb") as f:
        image = f.read()
    chunks, at = {}, 12
    while at + 8 <= len(image):
        tag, size = image[at:at + 4], struct.unpack_from("<I", image, at + 4)[0]
        chunks[tag] = image[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    return chunks


class Exports(unittest.TestCase):
    def test_exactly_the_header_functions_are_exported(self):
        with open(os.path.join(SOURCE_DIR, "legacy", "vexdll.h")) as f:
            declared = set(re.findall(r"^VEXDLL_API [\w ]+?\**\s*\**(\w+)\(", f.read(), re.M))
        listing = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], capture_output=True, text=True,
                                 check=True).stdout
        exported = {line.split()[-1] for line in listing.splitlines() if line.strip()}
        self.assertIn("vex_SetHost", declared)
        self.assertEqual(exported, declared)

    def test_a_caller_from_elsewhere_finds_the_frame_decoder_beside_the_library(self):
        import ctypes
        os.environ.pop("MURMEX_PROGRAM_DIR", None)
        vex = ctypes.CDLL(LIBRARY)
        pcm, record, length = ctypes.create_string_buffer(1000), ctypes.create_string_buffer(20), ctypes.c_uint32()
        result = vex.convertDSP_RAW_to_PCM(b"\xe0\x00", 2, record, pcm, 1000, ctypes.byref(length))
        self.assertEqual((result, length.value), (0, 320))

    def test_the_readme_shows_the_example_that_runs(self):
        with open(EXAMPLE) as f:
            example = f.read()
        with open(os.path.join(SOURCE_DIR, "README.md")) as f:
            self.assertIn(example, f.read())

    def test_the_example_compresses_decodes_and_plays(self):
        with tempfile.TemporaryDirectory() as work:
            env = dict(os.environ, MURMEX_BIN_DIR=BIN_DIR, MURMEX_AUDIO="file:" + os.path.join(work, "out.wav"))
            run = subprocess.run([sys.executable, EXAMPLE], cwd=work, env=env, capture_output=True, text=True,
                                 timeout=60)
            self.assertEqual(run.returncode, 0, run.stderr)
            gsm = riff_chunks(os.path.join(work, "gsm.wav"))
            self.assertEqual(struct.unpack_from("<H", gsm[b"fmt "])[0], 49)
            back = riff_chunks(os.path.join(work, "back.wav"))
            tag, channels, rate = struct.unpack_from("<HHI", back[b"fmt "])
            self.assertEqual((tag, channels, rate), (1, 1, 8000))
            # GSM 6.10 codes whole blocks of 320 samples: the tone's second
            # comes back whole, padded to the last block.
            self.assertGreaterEqual(len(back[b"data"]), 16000)
            self.assertLess(len(back[b"data"]), 16000 + 640)
            played = riff_chunks(os.path.join(work, "out.wav"))
            self.assertEqual(played[b"data"], back[b"data"])


if __name__ == "__main__":
    unittest.main()
