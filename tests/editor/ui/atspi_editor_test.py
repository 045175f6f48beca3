#!/usr/bin/env python3
"""MurmexEditor driven only through the accessibility bus, as a screen reader
or an automation tool drives it: a voice file given on the command line is
open, three seconds are selected with the window's keys (Right, then
Shift+Right), which the waveform's description must report, Cut is pressed
through the Edit menu item's accessible action, and the clipboard window
must appear with the sound three seconds shorter.

usage: atspi_editor_test.py --program MurmexEditor

Runs itself again under xvfb-run and dbus-run-session (a display and a
session bus of its own). Exits 77 (skipped) only when pyatspi, the
accessibility bus, xvfb-run or dbus-run-session is not installed.
"""

import argparse
import math
import os
import sys
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from atspi_support import Run, descendants, find, main as atspi_main, wait_for  # noqa: E402

WHOLE_RUN_SECONDS = 180
INNER_SECONDS = 150


def make_voice(path):
    """30 seconds of a tone, 8000 Hz 8-bit mono: 240000 bytes."""
    with wave.open(path, "wb") as w:
        w.setnchannels(1), w.setsampwidth(1), w.setframerate(8000)
        w.writeframes(bytes(int(128 + 90 * math.sin(i * 0.3)) for i in range(240000)))


def inner(args):
    with Run(INNER_SECONDS, "murmex-atspi-editor-") as run:
        return drive(args, run)


def drive(args, run):
    pyatspi, work = run.pyatspi, run.work
    voice = os.path.join(work, "voice.wav")
    make_voice(voice)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", MURMEX_AUDIO="virtual",
               XDG_CONFIG_HOME=os.path.join(work, "config"), HOME=work, LANG="C.UTF-8", LANGUAGE="")
    env.pop("LC_ALL", None)
    app = run.start([args.program, voice], env, "Murmex Editor")
    frames = (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_DIALOG)
    window = wait_for("the main window", lambda: find(pyatspi, app, "voice.wav - Murmex Editor", frames))
    waveform = wait_for("the waveform", lambda: next(
        (n for n in descendants(window) if n.name == "Waveform"), None))
    wait_for("the opened sound", lambda: waveform.description.endswith("of 240000"))

    # The window takes its keys before any control.
    # Key codes of the X server's standard keyboard (Xvfb's).
    def key(code, kind):
        pyatspi.Registry.generateKeyboardEvent(code, None, kind)
        time.sleep(0.2)
    right, shift = 114, 50
    key(right, pyatspi.KEY_PRESSRELEASE)
    wait_for("the caret at 3 s", lambda: waveform.description.startswith("00:03:00 - 00:03:00"), seconds=10)
    key(shift, pyatspi.KEY_PRESS)
    key(right, pyatspi.KEY_PRESSRELEASE)
    key(shift, pyatspi.KEY_RELEASE)
    selected = "00:03:00 - 00:06:00, bytes 24000-48000 of 240000"
    wait_for("the selection " + selected, lambda: waveform.description == selected, seconds=10)

    cut = wait_for("Cut, enabled", lambda: next(
        (n for n in descendants(app)
         if n.name == "Cut" and n.getRole() == pyatspi.ROLE_MENU_ITEM
         and n.getState().contains(pyatspi.STATE_SENSITIVE)), None))
    action = cut.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    press_at = next((i for i, n in enumerate(names) if n.lower() in ("press", "click")), 0)
    action.doAction(press_at)

    wait_for("the sound 3 s shorter", lambda: waveform.description.endswith("of 216000"), seconds=10)
    clip = wait_for("the clipboard window", lambda: find(pyatspi, app, "Murmex Editor ClipBord", frames))
    print("PASS: selected %r with the keys, Cut through its action; %s shown, waveform now %r"
          % (selected, clip.name, waveform.description))
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    return atspi_main(__file__, WHOLE_RUN_SECONDS, inner, args)


if __name__ == "__main__":
    sys.exit(main())
