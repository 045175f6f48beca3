#!/usr/bin/env python3
"""Murmex PLUS driven only through the accessibility bus, as a screen reader
or an automation tool drives it: on a card image with a voice message and a
PC file, every message is selected through the recorder list's accessible
table, ToPC is pressed through its accessible action, and the files that
arrive must be the ones put on the card, byte for byte. In the icon mode
each message is then one item named by its name.

usage: atspi_topc_test.py --program MurmexPLUS --murmex murmex --wav SPEECH.wav

Runs itself again under xvfb-run and dbus-run-session (a display and a
session bus of its own, where the accessibility bus starts on demand).
Exits 77 (skipped) only when pyatspi, the accessibility bus, xvfb-run or
dbus-run-session is not installed.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from atspi_support import Run, find, main as atspi_main, wait_for  # noqa: E402

WHOLE_RUN_SECONDS = 240
INNER_SECONDS = 200


def make_card(args, work):
    """A card image with a voice message and a PC file, made as the demo makes it."""
    pc = os.path.join(work, "pc")
    os.mkdir(pc)
    card = os.path.join(work, "card.tmf")
    voice = os.path.join(pc, "greeting.mxd")
    notes = os.path.join(pc, "notes.bin")
    with open(notes, "wb") as f:
        f.write(bytes((i * 37 + 11) % 256 for i in range(20000)))
    for step in (["format", card, "--variant", "0xFF000021"],
                 ["convert", args.wav, voice],
                 ["--image", card, "put", voice, notes]):
        subprocess.run([args.murmex] + step, check=True, timeout=60, stdout=subprocess.DEVNULL)
    return card, {"MsgA001.mxd": voice, "MsgA002-notes.bin": notes}


def inner(args):
    with Run(INNER_SECONDS, "murmex-atspi-") as run:
        return drive(args, run)


def drive(args, run):
    pyatspi, work = run.pyatspi, run.work
    card, expected = make_card(args, work)
    target = os.path.join(work, "topc")
    os.mkdir(target)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               XDG_CONFIG_HOME=os.path.join(work, "config"), LANG="C.UTF-8", LANGUAGE="")
    env.pop("LC_ALL", None)
    app = run.start([args.program, "--image", card, target], env, "Murmex PLUS")
    # The folder box is known by its label while it shows "All".
    wait_for("the folder box", lambda: find(pyatspi, app, "Folder", (pyatspi.ROLE_COMBO_BOX,)))
    tables = (pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST)
    recorder = wait_for("the recorder list", lambda: find(pyatspi, app, "Recorder", tables))
    table = recorder.queryTable()
    wait_for("the card's two messages", lambda: table.nRows == 2)
    listed = sorted(table.getAccessibleAt(row, 0).name for row in range(table.nRows))
    for row in range(table.nRows):
        assert table.addRowSelection(row), "row %d was not selected" % row
    assert table.nSelectedRows == 2, "selected rows: %d" % table.nSelectedRows

    button = wait_for("ToPC, enabled", lambda: find(pyatspi, app, "ToPC", (pyatspi.ROLE_PUSH_BUTTON,)))
    wait_for("ToPC enabled", lambda: button.getState().contains(pyatspi.STATE_SENSITIVE))
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    press = next((i for i, n in enumerate(names) if n.lower() in ("press", "click")), None)
    assert press is not None, "ToPC offers no press action: %r" % names
    action.doAction(press)

    def arrived():
        return all(os.path.exists(os.path.join(target, n)) for n in expected)
    wait_for("the downloaded files", arrived, seconds=60)
    for name, original in expected.items():
        with open(os.path.join(target, name), "rb") as got, open(original, "rb") as want:
            assert got.read() == want.read(), name + " differs from the file put on the card"
    extra = sorted(set(os.listdir(target)) - set(expected))
    assert not extra, "unexpected files: %r" % extra

    # In the icon modes each message is one item, named as the details
    # view's NAME column names it.
    large = find(pyatspi, app, "Large Icons", (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX))
    assert large is not None, "no Large Icons button"
    large.queryAction().doAction(0)
    icons = wait_for("the recorder list's icons", lambda: find(pyatspi, app, "Recorder", (pyatspi.ROLE_LIST,)))
    items = sorted(icons.getChildAtIndex(i).name for i in range(min(icons.childCount, 100)))
    assert items == listed, "icon items %r, names %r" % (items, listed)
    print("PASS: ToPC through the accessibility bus brought %s back byte for byte; icon items %s" % (", ".join(sorted(expected)), ", ".join(items)))
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--murmex", required=True)
    parser.add_argument("--wav", required=True)
    args = parser.parse_args()
    args.program, args.murmex, args.wav = (os.path.abspath(p) for p in (args.program, args.murmex, args.wav))
    return atspi_main(__file__, WHOLE_RUN_SECONDS, inner, args)


if __name__ == "__main__":
    sys.exit(main())
