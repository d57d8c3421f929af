# SPDX-License-Identifier: MIT
"""What the accessibility tests share: waiting on the bus, and finding the program's windows and
controls in the tree a screen reader reads."""

import time

import pyatspi
from gi.repository import GLib

APP_NAME = "brelmox-updater"


def pump():
    """Lets the bus deliver what has arrived; waits a little when nothing has."""
    context = GLib.MainContext.default()
    if not context.iteration(False):
        GLib.usleep(20000)
        context.iteration(False)


def wait_for(what, probe, process, give_up_after=None):
    """Polls `probe` until it gives something; fails once `process` (a Popen) has ended. No
    time limit of its own: the test's own time-out ends a wait that never ends. A caller that
    would rather try again gives `give_up_after` (seconds), and gets None once they have
    passed."""
    print("waiting for " + what, flush=True)
    until = None if give_up_after is None else time.monotonic() + give_up_after
    while True:
        try:
            found = probe()
        except Exception:  # an object can go away while it is read
            found = None
        if found:
            return found
        if process.poll() is not None:
            raise SystemExit("%s ended while waiting for %s" % (process.args[0], what))
        if until is not None and time.monotonic() > until:
            return None
        pump()


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def app_window(title, pid=None):
    """The program's top-level window with this title: its main window, a dialog, a message
    box; with `pid`, only that process's (the bus may still list a run that has just
    ended)."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != APP_NAME:
            continue
        if pid is not None and app.get_process_id() != pid:
            continue
        for window in app:
            if window is not None and window.name == title and window.getRole() in (
                    pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW,
                    pyatspi.ROLE_ALERT):
                return window
    return None


def find(window, role, name):
    return next((n for n in descendants(window) if n.getRole() == role and n.name == name), None)
