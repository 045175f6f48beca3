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
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
INNER = "MURMEX_ATSPI_INNER"
SYSTEM_PYTHON = "/usr/bin/python3"  # where the distribution's pyatspi lives
BUS_LAUNCHERS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")
WHOLE_RUN_SECONDS = 240
INNER_SECONDS = 200


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


def has_pyatspi(python):
    try:
        return subprocess.run([python, "-c", "import pyatspi"], capture_output=True, timeout=30).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def outer(args):
    """Finds what the test needs and runs it on a display and buses of its own."""
    python = sys.executable
    if not has_pyatspi(python):
        if not (os.path.exists(SYSTEM_PYTHON) and has_pyatspi(SYSTEM_PYTHON)):
            skip("pyatspi is not installed (python3-pyatspi)")
        python = SYSTEM_PYTHON
    if not any(os.access(p, os.X_OK) for p in BUS_LAUNCHERS):
        skip("the accessibility bus is not installed (at-spi2-core)")
    for tool in ("xvfb-run", "dbus-run-session"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    env = dict(os.environ, **{INNER: "1"})
    # The free display is looked for from a number of its own: other runs
    # starting at the same time look from :99.
    first_display = str(random.randrange(200, 30000))
    command = ["xvfb-run", "-a", "-n", first_display, "-s", "-screen 0 1280x800x24", "dbus-run-session", "--",
               python, os.path.abspath(__file__)] + sys.argv[1:]
    # A group of its own, so that a run that hangs goes with everything it started.
    child = subprocess.Popen(command, env=env, start_new_session=True)
    try:
        return child.wait(timeout=WHOLE_RUN_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
        print("FAIL: the run did not end within %d s" % WHOLE_RUN_SECONDS)
        return 1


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


def wait_for(what, find, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    raise AssertionError("not found within %d s: %s" % (seconds, what))


def descendants(node, depth=0):
    # Bounded: the window is a few levels deep; a broken tree cannot loop.
    if node is None or depth > 25:
        return
    yield node
    for i in range(min(node.childCount, 500)):
        try:
            yield from descendants(node.getChildAtIndex(i), depth + 1)
        except Exception:
            continue


def find_app(pyatspi, name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def find(pyatspi, app, name, roles, showing=True):
    for node in descendants(app):
        try:
            if node.name != name or node.getRole() not in roles:
                continue
            if showing and not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            return node
        except Exception:
            continue
    return None


def stop(program):
    if program is None:
        return
    program.terminate()
    try:
        program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()


def start_program(pyatspi, command, env, log):
    """Starts the program and waits for it on the accessibility bus. A new
    display now and then refuses its first clients for a moment: a start
    that ends on that is tried again."""
    for attempt in range(3):
        log.seek(0)
        log.truncate()
        program = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and program.poll() is None:
            app = find_app(pyatspi, "Murmex PLUS")
            if app:
                return program, app
            time.sleep(0.2)
        if program.poll() is None:
            stop(program)
            raise AssertionError("the program did not appear on the accessibility bus within 30 s")
        log.seek(0)
        if "could not connect to display" not in log.read():
            raise AssertionError("the program ended with %d before it appeared" % program.returncode)
        print("the display refused the program; starting it again")
        time.sleep(1)
    raise AssertionError("the display refused the program three times")


def inner(args):
    def too_long(signum, frame):
        raise AssertionError("the run took longer than %d s" % INNER_SECONDS)
    signal.signal(signal.SIGALRM, too_long)
    signal.alarm(INNER_SECONDS)  # a call that never returns ends the run
    import pyatspi

    work = tempfile.mkdtemp(prefix="murmex-atspi-")
    card, expected = make_card(args, work)
    target = os.path.join(work, "topc")
    os.mkdir(target)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               XDG_CONFIG_HOME=os.path.join(work, "config"), LANG="C.UTF-8", LANGUAGE="")
    env.pop("LC_ALL", None)
    log = open(os.path.join(work, "program.log"), "w+")
    program = None
    try:
        program, app = start_program(pyatspi, [args.program, "--image", card, target], env, log)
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
    except AssertionError:
        log.seek(0)
        print("the program's output:\n" + log.read())
        raise
    finally:
        stop(program)
        log.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--murmex", required=True)
    parser.add_argument("--wav", required=True)
    args = parser.parse_args()
    args.program, args.murmex, args.wav = (os.path.abspath(p) for p in (args.program, args.murmex, args.wav))
    if os.environ.get(INNER) != "1":
        return outer(args)
    try:
        return inner(args)
    except AssertionError as e:
        print("FAIL: %s" % e)
        return 1


if __name__ == "__main__":
    sys.exit(main())
