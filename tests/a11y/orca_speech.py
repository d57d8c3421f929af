# SPDX-License-Identifier: MIT
"""What the Orca screen reader says while the desktop dialog is used by keys alone.

Run inside a session bus and an X display with a home of its own (orca_speech.sh sets them up):
    orca_speech.py PROGRAM IMAGE WORK

Orca runs with its debug log in WORK; every line it speaks appears there as SPEECH OUTPUT. Each
run starts PROGRAM with a simulated device, drives it with keys sent by xdotool, waits on the
accessibility bus for the end the run is about, and then reads what Orca said:

- a whole update: Orca says "Updating...." and then "Updated successfully.";
- a device that stops answering: Orca says "Time out.";
- a refused file given as FILE: Orca says the message box's text;
- a device unplugged during the update: Orca says "disconnect".

Orca's speech comes after the change it presents, so the end of a run is bounded by a marker:
once the window shows the end, a Tab moves the focus, and Orca's words for the newly focused
button come after its words for every change before. No wait has a time limit of its own: the
test's time-out ends a wait that never ends. (A window whose focus Orca has not said after a
while is given the focus again; see give_focus.)
"""

import os
import re
import subprocess
import sys

import pyatspi

from atspi_tree import APP_NAME, app_window, find, wait_for
TITLE = "Brelmox Updater"
ENDS = ("Updated successfully.", "Time out.", "Err-1")
# An utterance in Orca's log: SPEECH OUTPUT: 'words', maybe over several lines, maybe followed
# by the voice it was spoken in.
OPENING = "SPEECH OUTPUT: '"
CLOSING = re.compile(r"'\s*(?:\{[^{}]*\})?\s*$")

failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr, flush=True)


class Orca:
    """The screen reader and what it has said, line by line, from its debug log."""

    def __init__(self, work):
        self.log = os.path.join(work, "orca-debug.log")
        self.spoken = []
        self._read = 0
        self._open = None  # the lines of an utterance not yet ended
        self.output = os.path.join(work, "orca.out")
        # Not --replace: that would end any other Orca of this user, a blind developer's own.
        self.process = subprocess.Popen(
            ["orca", "--debug-file=" + self.log],
            stdout=open(self.output, "w"), stderr=subprocess.STDOUT)

    def said(self):
        """Reads what the log holds now; returns every utterance so far. An utterance may run
        over several lines of the log; its lines are joined with spaces."""
        try:
            with open(self.log, "rb") as log:
                log.seek(self._read)
                data = log.read()
        except FileNotFoundError:
            return self.spoken
        complete = data.rfind(b"\n") + 1  # a line still being written is read next time
        self._read += complete
        for line in data[:complete].decode("utf-8", "replace").splitlines():
            if self._open is None:
                start = line.find(OPENING)
                if start < 0:
                    continue
                self._open = []
                line = line[start + len(OPENING):]
            ending = CLOSING.search(line)
            self._open.append(line[:ending.start()] if ending else line)
            if ending:
                self.spoken.append(" ".join(self._open))
                self._open = None
                print("  Orca: " + self.spoken[-1], flush=True)
        return self.spoken

    def wait_to_say(self, what, test, since=0, give_up_after=None):
        """Waits until a line spoken after line `since` passes `test`; returns its index, or
        None once `give_up_after` seconds have passed (see wait_for)."""
        def probe():
            lines = self.said()
            return next((i + 1 for i in range(since, len(lines)) if test(lines[i])), None)
        found = wait_for("Orca to say " + what, probe, self.process, give_up_after)
        return None if found is None else found - 1

    def stop(self):
        # Orca may not end on SIGTERM.
        self.process.kill()
        self.process.wait()


def give_focus(orca, dialog, wid, window, focus, since):
    """Gives the X window `wid` (the accessible `window`) the input focus and waits for Orca to
    say `focus`: keys sent before would be lost. A window that took the focus before its toolkit
    was on the accessibility bus told no reader that it became active, and Orca ignores what a
    window says that it has not seen become active. So while Orca says nothing, the focus is
    taken away to the root window until the window is no longer active, and then given back.
    The pause before that decides nothing: what Orca says does."""
    root = subprocess.run(["xdotool", "search", "--maxdepth", "0", ""], check=True,
                          capture_output=True, text=True).stdout.split()[0]
    while True:
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
        if orca.wait_to_say("the focus on " + focus, lambda line: focus in line, since,
                            give_up_after=20) is not None:
            return
        print("Orca said nothing of the focus; giving it again", flush=True)
        subprocess.run(["xdotool", "windowfocus", "--sync", root], check=True)
        dialog.wait_to_show("the window to be inactive",
                            lambda: not window.getState().contains(pyatspi.STATE_ACTIVE))


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


class Dialog:
    """One run of the program with its main window, as the bus shows it."""

    def __init__(self, orca, program, arguments, work, focus="Browse", window=TITLE):
        since = len(orca.said())
        self.process = subprocess.Popen(
            [program, *arguments],
            env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb"),
            stderr=open(os.path.join(work, "program.err"), "a"))
        pid = self.process.pid
        self.window = wait_for("the main window", lambda: app_window(TITLE, pid), self.process)
        self.status = find(self.window, pyatspi.ROLE_NOTIFICATION, "Status")
        self.device = find(self.window, pyatspi.ROLE_NOTIFICATION, "Device Infor")
        self.start = find(self.window, pyatspi.ROLE_PUSH_BUTTON, "Start")
        self.browse = find(self.window, pyatspi.ROLE_PUSH_BUTTON, "Browse")
        # Keys go to the window that has the input focus; without a window manager the
        # window is given it by hand.
        wid = subprocess.run(["xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid",
                              str(pid), "--name", "^%s$" % window], check=True,
                             capture_output=True, text=True).stdout.split()[0]
        focused = wait_for("the window on the bus", lambda: app_window(window, pid),
                           self.process)
        give_focus(orca, self, wid, focused, focus, since)

    def wait_to_show(self, what, probe):
        return wait_for(what, probe, self.process)

    def end(self):
        self.process.terminate()
        self.process.wait()


def marker(orca, dialog):
    """Moves the focus and waits for Orca to say so: every change before is said by then. The
    buttons come back at the refresh after the end, and Tab needs one to go to."""
    dialog.wait_to_show("Browse to be enabled",
                        lambda: dialog.browse.getState().contains(pyatspi.STATE_ENABLED))
    since = len(orca.said())
    keys("Tab")
    orca.wait_to_say("the newly focused button", lambda line: "push button" in line, since)


def start_update(orca, dialog):
    """Tab to Start once it is enabled, and press it; returns the line count before."""
    dialog.wait_to_show("Start to be enabled",
                        lambda: dialog.start.getState().contains(pyatspi.STATE_ENABLED))
    since = len(orca.said())
    keys("Tab")
    orca.wait_to_say("Start", lambda line: line.startswith("Start"), since)
    since = len(orca.said())
    keys("space")
    return since


def spoken_after(orca, since):
    return orca.said()[since:]


def says(line, text):
    """Whether an utterance says `text` (a status or device text, maybe with a percentage after
    it, or the end of a sentence)."""
    return any(part.startswith(text.rstrip(". ")) for part in line.split("\t"))


def expect_in_order(lines, wanted, run):
    """Each of `wanted` is said in `lines`, in that order, and once only."""
    at = 0
    for text in wanted:
        found = [i for i in range(len(lines)) if says(lines[i], text)]
        after = [i for i in found if i >= at]
        if not after:
            fail("%s: Orca did not say %r (after what it said before); it said %r"
                 % (run, text, lines))
            return
        if len(found) > 1:
            fail("%s: Orca said %r %d times; it said %r" % (run, text, len(found), lines))
        at = after[0] + 1


def run_update(orca, program, image, work, model, what, ended, heard=None):
    """Runs an update on the simulated MODEL until `ended(dialog)`, then waits for Orca to have
    said all it says of it: until the marker, or until it says what `heard` looks for where no
    button is left for the marker. Returns what Orca said before Start was pressed and after."""
    first = len(orca.said())
    dialog = Dialog(orca, program, ["--simulate=" + model, image], work)
    try:
        dialog.wait_to_show("the device", lambda: dialog.device.description not in (
            "", "disconnect"))
        since = start_update(orca, dialog)
        dialog.wait_to_show(what, lambda: ended(dialog))
        if heard:
            orca.wait_to_say(what, heard, since)
        else:
            marker(orca, dialog)
        return orca.said()[first:since], spoken_after(orca, since)
    finally:
        dialog.end()


def run_refused_file(orca, program, work):
    refused = os.path.join(work, "short.dfu")
    with open(refused, "wb") as out:
        out.write(b"\x01\x02\x03\x04\x05")  # not a whole number of 4-byte words
    since = len(orca.said())
    # The box opens over the window and takes the focus.
    dialog = Dialog(orca, program, ["--simulate", refused], work, focus="OK",
                    window=APP_NAME)
    try:
        keys("Return")
        dialog.wait_to_show("the box to close", lambda: app_window(APP_NAME) is None)
        return spoken_after(orca, since)
    finally:
        dialog.end()


def main():
    program, image, work = sys.argv[1:4]
    image = os.path.abspath(image)
    orca = Orca(work)
    try:
        try:
            orca.wait_to_say("that it is on", lambda line: "Screen reader on" in line)
        except SystemExit:
            with open(orca.output) as output:
                said = output.read()
            print(said, file=sys.stderr)
            if "already running" in said:
                print("SKIPPED: another Orca runs for this user", file=sys.stderr)
                return 77
            raise
        report = []

        before, during = run_update(orca, program, image, work, "KV874C", "the end",
                                    lambda d: d.status.description in ENDS)
        report.append(("whole update", before + during))
        expect_in_order(before, ["KV874C DFU"], "device found")
        expect_in_order(during, ["Updating....", "Updated successfully."], "whole update")
        if not any(line.endswith(" percent.") for line in during):
            fail("whole update: Orca said no percentage of the bar; it said %r" % during)

        _, during = run_update(orca, program, image, work, "KV874C:stall", "the end",
                               lambda d: d.status.description in ENDS)
        report.append(("device stops answering", during))
        expect_in_order(during, ["Updating....", "Time out."], "device stops answering")

        spoken = run_refused_file(orca, program, work)
        report.append(("refused file", spoken))
        expect_in_order(spoken, ["unsupport file-3."], "refused file")

        # After an unplug during an update every button stays disabled: the watchdog ends the
        # update and finds no device to open again.
        _, during = run_update(orca, program, image, work, "KV874C:unplug", "the unplug",
                               lambda d: d.device.description == "disconnect",
                               lambda line: says(line, "disconnect") or says(line, "Time out."))
        report.append(("device unplugged", during))
        expect_in_order(during, ["Updating....", "disconnect"], "device unplugged")
    finally:
        orca.stop()
    for run, lines in report:
        print("%s: Orca said %r" % (run, lines))
    if failures:
        print("%d failure(s)" % len(failures), file=sys.stderr)
        return 1
    print("Orca said every change of the dialog")
    return 0


if __name__ == "__main__":
    sys.exit(main())
