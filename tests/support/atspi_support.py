"""What the tests that drive a program only through the accessibility bus
(AT-SPI) share: running the test again on a display and a session bus of
its own (xvfb-run, dbus-run-session), starting the program and finding it
and its controls on the bus, and waiting for what should happen.

A test script hands main() its own work (Run gives it a time limit, a
scratch folder and the program's log); main() runs the script again on
the new display when INNER is not set and does the work when it is. Exit status 77 (SKIP) when pyatspi, the
accessibility bus, xvfb-run or dbus-run-session is not installed.
"""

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


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


def has_pyatspi(python):
    try:
        return subprocess.run([python, "-c", "import pyatspi"], capture_output=True, timeout=30).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def outer(script, seconds):
    """Finds what the test needs and runs `script` again with the same
    arguments on a display and buses of its own, within `seconds`."""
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
               python, os.path.abspath(script)] + sys.argv[1:]
    # A group of its own, so that a run that hangs goes with everything it started.
    child = subprocess.Popen(command, env=env, start_new_session=True)
    try:
        return child.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
        print("FAIL: the run did not end within %d s" % seconds)
        return 1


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


def start_program(pyatspi, command, env, log, name):
    """Starts the program and waits for it on the accessibility bus, where it
    is the application `name`. A new
    display now and then refuses its first clients for a moment: a start
    that ends on that is tried again."""
    for attempt in range(3):
        log.seek(0)
        log.truncate()
        program = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and program.poll() is None:
            app = find_app(pyatspi, name)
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


class Run:
    """One run on the inner side: a time limit (a call that never returns
    ends the run), a scratch folder, the program's log, and on the way out
    the program stopped, its output shown when the run failed, the folder
    removed. Use: with Run(seconds, prefix) as run: app = run.start(...)."""

    def __init__(self, seconds, prefix):
        self.seconds, self.prefix = seconds, prefix
        self.program = None

    def __enter__(self):
        def too_long(signum, frame):
            raise AssertionError("the run took longer than %d s" % self.seconds)
        signal.signal(signal.SIGALRM, too_long)
        signal.alarm(self.seconds)
        import pyatspi
        self.pyatspi = pyatspi
        self.work = tempfile.mkdtemp(prefix=self.prefix)
        self.log = open(os.path.join(self.work, "program.log"), "w+")
        return self

    def start(self, command, env, name):
        self.program, app = start_program(self.pyatspi, command, env, self.log, name)
        return app

    def __exit__(self, kind, value, trace):
        if isinstance(value, AssertionError):
            self.log.seek(0)
            print("the program's output:\n" + self.log.read())
        stop(self.program)
        self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)
        return False


def main(script, whole_seconds, inner, args):
    """The outer side runs `script` again on its own display and buses; the
    inner side runs inner(args), a failed assertion ending it with 1."""
    if os.environ.get(INNER) != "1":
        return outer(script, whole_seconds)
    try:
        return inner(args)
    except AssertionError as e:
        print("FAIL: %s" % e)
        return 1
