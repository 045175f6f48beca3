#!/usr/bin/env python3
"""Compress a WAV file to GSM 6.10 with vexdll.dll, decode it back to PCM and
play the result. Usage: gsm_round_trip.py [IN.wav] (default: a made-up tone).
The library is taken from MURMEX_BIN_DIR (default: build/bin)."""
import ctypes
import math
import os
import struct
import sys
import time
import wave

bin_dir = os.environ.get("MURMEX_BIN_DIR", "build/bin")
vex = ctypes.CDLL(os.path.join(bin_dir, "vexdll.dll"))
u16, u32 = ctypes.c_uint16, ctypes.c_uint32


class WAVEHDR(ctypes.Structure):
    _fields_ = [("lpData", ctypes.c_void_p), ("dwBufferLength", u32), ("dwBytesRecorded", u32),
                ("dwUser", ctypes.c_size_t), ("dwFlags", u32), ("dwLoops", u32),
                ("lpNext", ctypes.c_void_p), ("reserved", ctypes.c_size_t)]


class WaveOutPlayState(ctypes.Structure):
    _fields_ = [("total", u32), ("header", WAVEHDR * 2), ("chunkStart", u32), ("queuedEnd", u32),
                ("base", ctypes.c_void_p), ("current", u32)]


WHDR_DONE, CHUNK_BYTES = 1, 6144


def check(code, what):
    if code:
        text = ctypes.create_string_buffer(128)
        vex.get_vex_err_string(text, 128, code)
        sys.exit(f"{what}: {text.value.decode().strip() or code}")


def read_wav(path):
    """The format record and the samples of a WAV file."""
    format_length, data_length = u32(), u32()
    check(vex.wave_INFO(path.encode(), ctypes.byref(format_length), ctypes.byref(data_length)), path)
    record = ctypes.create_string_buffer(format_length.value)
    data = ctypes.create_string_buffer(max(data_length.value, 1))
    capacity = u32(data_length.value)
    check(vex.wave_read(path.encode(), record, data, ctypes.byref(capacity)), path)
    return record, data, data_length.value


def play(record, data, length):
    """Plays the samples through the sound device (MURMEX_AUDIO) and waits for the end."""
    device, state = ctypes.c_void_p(), WaveOutPlayState()
    check(vex.wave_Out_DOpen2(ctypes.byref(device), record, ctypes.byref(state)), "open the sound device")
    check(vex.wave_Out_Play2(device, ctypes.byref(state), data, 0, length), "play")
    # Over when the header the device finishes next is done and no more than
    # one chunk was asked for or the last chunk has come back (total 0).
    while state.total > CHUNK_BYTES or not state.header[state.current].dwFlags & WHDR_DONE:
        time.sleep(0.01)
    vex.wave_Out_DClose(device, ctypes.byref(state.header[0]))


source = sys.argv[1] if len(sys.argv) > 1 else "tone.wav"
if len(sys.argv) == 1:
    with wave.open(source, "wb") as w:  # one second of 440 Hz, 8 kHz 16-bit mono
        w.setnchannels(1), w.setsampwidth(2), w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i * 2 * math.pi * 440 / 8000)))
                               for i in range(8000)))

check(vex.convertPCMfile_to_file(source.encode(), b"gsm.wav", 49), "to GSM 6.10")
check(vex.convertPCMfile_to_file(b"gsm.wav", b"back.wav", 1), "back to PCM")
record, data, length = read_wav("back.wav")
tag, channels, rate = struct.unpack_from("<HHI", record.raw)
print(f"gsm.wav: {os.path.getsize('gsm.wav')} bytes; back.wav: tag {tag}, {channels} channel(s), {rate} Hz, "
      f"{length} bytes of sound")
play(record, data, length)
