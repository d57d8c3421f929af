# SPDX-License-Identifier: MIT
"""Reads the desktop dialog through the accessibility bus as a screen reader does.

Run inside a session bus and an X display (read_dialog.sh sets them up):
    read_dialog.py PROGRAM IMAGE

PROGRAM runs with its simulated device and IMAGE chosen on its command line. Every control must
have a name and the role that says what it is. Browse is pressed through its accessibility
action and its file dialog cancelled through the bus; Start is pressed the same way, and the
end of the update is read from the status line and the bar, both as they stand and from the
change events the readers are sent. The focus is read before, during and after the update: on
Start before it, on the progress bar while it runs (never on the instructions), and back on Start
after it. The About box is opened, read and closed the same way.
"""

import os
import subprocess
import sys
import tempfile

import pyatspi

from atspi_tree import APP_NAME, app_window, descendants, find, wait_for
TITLE = "Brelmox Updater"
UPDATED = "Updated successfully."

# Every control of the main window: its role and its name. None: any name but an empty one.
MAIN_CONTROLS = [
    (pyatspi.ROLE_PUSH_BUTTON, "Browse"),
    (pyatspi.ROLE_PUSH_BUTTON, "Start"),
    (pyatspi.ROLE_PUSH_BUTTON, "About"),
    (pyatspi.ROLE_LABEL, "Device Infor:"),
    (pyatspi.ROLE_NOTIFICATION, "Device Infor"),  # readers are told of its changes
    (pyatspi.ROLE_LABEL, "Firmware Infor:"),
    (pyatspi.ROLE_LABEL, "Firmware Infor"),
    (pyatspi.ROLE_LABEL, "Firmware:"),
    (pyatspi.ROLE_TEXT, "Firmware"),
    (pyatspi.ROLE_PROGRESS_BAR, "Progress"),
    (pyatspi.ROLE_NOTIFICATION, "Status"),
    (pyatspi.ROLE_LABEL, None),  # the instructions
    (pyatspi.ROLE_LABEL, "Please get latest update at:"),
    (pyatspi.ROLE_LINK, None),  # the maker's web address
]
ABOUT_CONTROLS = [
    (pyatspi.ROLE_IMAGE, None),  # the maker's logo
    (pyatspi.ROLE_IMAGE, "Flash unit"),
    (pyatspi.ROLE_LABEL, None),  # the version
    (pyatspi.ROLE_LABEL, None),  # the company
    (pyatspi.ROLE_LINK, None),
    (pyatspi.ROLE_PUSH_BUTTON, "OK"),
]

failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)


class Events:
    """The change events the bus delivers, each as (source name, kind, the changed property as
    read when the event came). The event's own data carries no value from this toolkit."""

    KINDS = {
        "object:property-change:accessible-description": lambda event: event.source.description,
        # How a notification tells readers of a change.
        "object:state-changed:showing": lambda event: event.source.description,
        "object:property-change:accessible-value":
            lambda event: event.source.queryValue().currentValue,
        # Whether the object gained the focus (1) or lost it (0).
        "object:state-changed:focused": lambda event: event.detail1,
    }

    def __init__(self):
        self.seen = []
        for kind in self.KINDS:
            pyatspi.Registry.registerEventListener(self.on_event, kind)

    def on_event(self, event):
        try:
            self.seen.append((event.source.name, event.type, self.KINDS[event.type](event)))
        except Exception:  # the object went away before the event was read
            pass

    def saw(self, name, kind, value):
        return (name, kind, value) in self.seen


def check_controls(window, expected, where):
    """Each expected control is there once, and nothing in the window lacks a name."""
    nodes = list(descendants(window))
    for node in nodes:
        if not node.name:
            fail("%s: a %s has no name" % (where, node.getRoleName()))
    left = list(nodes)
    for role, name in expected:
        match = next((n for n in left if n.getRole() == role and (name is None or n.name == name)),
                     None)
        if match is None:
            fail("%s: no %s named %r" % (where, pyatspi.Role(role), name))
        else:
            left.remove(match)


def action_names(node):
    action = node.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def press(node, where):
    names = action_names(node)
    if "Press" not in names:
        fail("%s has no press action (it has %s)" % (where, names))
        return
    node.queryAction().doAction(names.index("Press"))


def labelled_by(node):
    return [relation.getTarget(i).name for relation in node.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for i in range(relation.getNTargets())]


def enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def read_about_box(main, program):
    press(find(main, pyatspi.ROLE_PUSH_BUTTON, "About"), "About")
    about = wait_for("the About box", lambda: app_window("ABOUT"), program)
    check_controls(about, ABOUT_CONTROLS, "About box")
    # The link is not pressed: that would open a browser.
    for link in (n for n in descendants(about) if n.getRole() == pyatspi.ROLE_LINK):
        if "Press" not in action_names(link):
            fail("the About box's link has no press action")
    press(find(about, pyatspi.ROLE_PUSH_BUTTON, "OK"), "OK")
    wait_for("the About box to close", lambda: app_window("ABOUT") is None, program)


def browse_and_cancel(main, program):
    """Browse, and the file dialog's Cancel button, both through the bus."""
    press(find(main, pyatspi.ROLE_PUSH_BUTTON, "Browse"), "Browse")
    dialog = wait_for("the file dialog", lambda: app_window("open"), program)
    press(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Cancel"), "Cancel")
    wait_for("the file dialog to close", lambda: app_window("open") is None, program)


def main():
    program_path, image = sys.argv[1:3]
    events = Events()
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    with tempfile.TemporaryFile("w+") as stderr:
        image = os.path.abspath(image)
        program = subprocess.Popen([program_path, "--simulate", image], env=env, stderr=stderr)
        try:
            run(program, events, image)
        finally:
            program.terminate()
            program.wait()
            stderr.seek(0)
            sys.stderr.write(stderr.read())
    if failures:
        print("%d failure(s)" % len(failures), file=sys.stderr)
        return 1
    print("the dialog reads as it should through the accessibility bus")
    return 0


def give_input_focus(program):
    """Keys and the keyboard focus go to the window with the input focus; without a window
    manager the window is given it by hand."""
    wid = subprocess.run(["xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid",
                          str(program.pid), "--name", "^%s$" % TITLE], check=True,
                         capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)


def run(program, events, image):
    window = wait_for("the main window", lambda: app_window(TITLE), program)
    check_controls(window, MAIN_CONTROLS, "main window")
    status = find(window, pyatspi.ROLE_NOTIFICATION, "Status")
    bar = find(window, pyatspi.ROLE_PROGRESS_BAR, "Progress")
    device = find(window, pyatspi.ROLE_NOTIFICATION, "Device Infor")
    firmware = find(window, pyatspi.ROLE_LABEL, "Firmware Infor")
    path = find(window, pyatspi.ROLE_TEXT, "Firmware")
    start = find(window, pyatspi.ROLE_PUSH_BUTTON, "Start")
    if None in (status, bar, device, firmware, path, start):
        return
    for node, caption in ((device, "Device Infor:"), (firmware, "Firmware Infor:"),
                          (path, "Firmware:")):
        if caption not in labelled_by(node):
            fail("%s is not labelled by %r" % (node.name, caption))

    read_about_box(window, program)

    # The device is found and the image chosen: their texts are read; a cancelled Browse
    # changes nothing.
    wait_for("the device", lambda: device.description not in ("", "disconnect"), program)
    wait_for("the image", lambda: path.queryText().getText(0, -1) == image, program)
    browse_and_cancel(window, program)
    if path.queryText().getText(0, -1) != image:
        fail("the path box reads %r" % path.queryText().getText(0, -1))
    if not firmware.description.startswith("KV874C\t"):
        fail("the firmware text reads %r" % firmware.description)

    wait_for("Start to be enabled", lambda: enabled(start), program)
    # The boxes above have closed; the window is given the input focus again.
    give_input_focus(program)
    browse = find(window, pyatspi.ROLE_PUSH_BUTTON, "Browse")
    wait_for("the focus on Browse", lambda: focused(browse), program)
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    wait_for("the focus on Start", lambda: focused(start), program)
    focus_since = len(events.seen)
    press(start, "Start")
    wait_for("the end of the update",
             lambda: status.description in (UPDATED, "Time out.", "Err-1"), program)
    if status.description != UPDATED:
        fail("the status line reads %r" % status.description)
    # The focus went from Start to the bar as the update began, and to nothing else until the
    # buttons came back after it.
    wait_for("the focus back on Start", lambda: focused(start), program)
    gained = [name for name, kind, value in events.seen[focus_since:]
              if kind == "object:state-changed:focused" and value == 1]
    if gained != ["Progress", "Start"]:
        fail("the focus went to %r during the update, not to the bar and back to Start" % gained)
    wait_for("the full bar", lambda: bar.queryValue().currentValue == 100, program)
    # A reader is told of each change as it comes, not only when it asks.
    described = "object:property-change:accessible-description"
    valued = "object:property-change:accessible-value"
    wait_for("the status line's change event", lambda: events.saw("Status", described, UPDATED),
             program)
    wait_for("the bar's change event", lambda: events.saw("Progress", valued, 100), program)
    # A notification is shown once for each change worth saying: the update's start (not each
    # of its percentages), the reset and the end. The text is read when the event arrives, so
    # the reset's may already read as the end's.
    shown = "object:state-changed:showing"
    wait_for("the status line shown", lambda: events.saw("Status", shown, UPDATED), program)
    statuses = [value for name, kind, value in events.seen
                if name == "Status" and kind == shown and value]
    if len(statuses) != 3 or not statuses[0].startswith("Updating....") or \
            statuses[-1] != UPDATED:
        fail("the status line was shown to readers as %r" % statuses)
    # Nor is a reader told of each percentage as a new description: a busy reader flooded with
    # them drops the notification that says how the update ended.
    descriptions = [value for name, kind, value in events.seen
                    if name == "Status" and kind == described]
    if len(descriptions) != len(statuses):
        fail("the status line was described anew %d times for %d changes worth saying: %r"
             % (len(descriptions), len(statuses), descriptions))


if __name__ == "__main__":
    sys.exit(main())
