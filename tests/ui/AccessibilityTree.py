#!/usr/bin/python3
"""The window as a screen reader sees it: every field, box and list in the AT-SPI tree has a name,
the eye of the key words and the backup folder's button take the keyboard, and the footer is a
status line whose every new text is announced.

Usage: AccessibilityTree.py PATH_TO_TESSEL WORK_FOLDER. Run on a display with the accessibility
bus up (AccessibilityTree.sh does that)."""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

program, work = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def find_application(seconds=60):
    desktop = pyatspi.Registry.getDesktop(0)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            # The window is in the tree once it has been shown: wait for its controls too.
            if app is not None and app.name == "Tessel" and app.childCount > 0:
                return app
        time.sleep(0.1)
    return None


def controls(node):
    """Every object under node, without the rows and cells of the lists."""
    yield node
    if node.getRole() in (pyatspi.ROLE_TREE, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE,
                          pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_PUSH_BUTTON):
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from controls(child)


def pump(until, seconds=30):
    """Runs the event loop until until() holds; False when it didn't within seconds."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        time.sleep(0.02)
    return False


with open(os.path.join(work, "plan.txt"), "w") as plan:
    plan.write("a plan\n")
window = subprocess.Popen([program, os.path.join(work, "plan.txt")],
                          env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
try:
    app = find_application()
    if app is None:
        print("FAIL: Tessel did not appear in the accessibility tree", file=sys.stderr)
        sys.exit(1)
    everything = list(controls(app))
    by_role = {}
    for node in everything:
        by_role.setdefault(node.getRole(), []).append(node)

    # Every control a user works is named; a list or field without a name is read as "blank".
    for role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PUSH_BUTTON,
                 pyatspi.ROLE_TREE, pyatspi.ROLE_LIST, pyatspi.ROLE_TREE_TABLE):
        for node in by_role.get(role, []):
            check(node.name.strip(), "a %s without a name" % node.getRoleName())
    # Qt names a combo box by its value here; what it is for is its description.
    for node in by_role.get(pyatspi.ROLE_COMBO_BOX, []):
        check(node.description.strip(), "a combo box without a description: %r" % node.name)

    def names(*roles):
        return [node.name for role in roles for node in by_role.get(role, [])]

    fields = names(pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT)
    for name in ("Outer File", "Owner", "Directory", "File Name", "First Part", "Second Part", "SOffSet Number",
                 "OffSet Number"):
        check(name in fields, "no field named %r (fields: %r)" % (name, fields))
    keys = [n for n in by_role.get(pyatspi.ROLE_PASSWORD_TEXT, [])]
    check([n.name for n in keys] == ["First Part", "Second Part", "SOffSet Number", "OffSet Number"],
          "the key fields in another order: %r" % [n.name for n in keys])
    boxes = names(pyatspi.ROLE_CHECK_BOX)
    for name in ("Backup", "Security", "Strong"):
        check(name in boxes, "no check box named %r (boxes: %r)" % (name, boxes))
    for role, name in ((pyatspi.ROLE_TREE, "Folders"), (pyatspi.ROLE_LIST, "Files")):
        check(name in names(role, pyatspi.ROLE_TREE_TABLE), "no %s named %r" % (pyatspi.Atspi.Role(role), name))
    buttons = {}
    for node in everything:
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON:
            buttons.setdefault(node.name, []).append(node)
    for name in ("Encode", "Decode", "Choose the backup folder", "Show the key words"):
        check(name in buttons, "no button named %r (buttons: %r)" % (name, sorted(buttons)))
    # One of the four eyes is in the Tab chain, and the folder button is too.
    focusable = [b for b in buttons.get("Show the key words", []) if b.getState().contains(pyatspi.STATE_FOCUSABLE)]
    check(len(focusable) == 1, "%d eyes take the keyboard, not one" % len(focusable))
    for button in buttons.get("Choose the backup folder", []):
        check(button.getState().contains(pyatspi.STATE_FOCUSABLE), "the folder button does not take the keyboard")

    bars = by_role.get(pyatspi.ROLE_STATUS_BAR, [])
    check(len(bars) == 1 and bars[0].name.startswith("Tessel "), "no status line with the banner: %r" %
          [b.name for b in bars])

    # A new text in the footer is announced: the strong lock's warning about weak key words.
    heard = []

    def listen(event):
        if event.source is not None and event.source.getRole() == pyatspi.ROLE_STATUS_BAR:
            heard.append(event.source.name)

    # The strength meter's value changes are announced too, while the strong lock is chosen.
    values = []

    def listen_value(event):
        if event.source is not None and event.source.getRole() == pyatspi.ROLE_PROGRESS_BAR:
            values.append(event.source.name)

    pyatspi.Registry.registerEventListener(listen, "object:property-change:accessible-name")
    pyatspi.Registry.registerEventListener(listen_value, "object:property-change:accessible-value")
    strong = [n for n in by_role.get(pyatspi.ROLE_CHECK_BOX, []) if n.name == "Strong"]
    if strong and keys and bars:
        if not strong[0].getState().contains(pyatspi.STATE_CHECKED):
            action = strong[0].queryAction()
            action.doAction(0)
        check(pump(lambda: strong[0].getState().contains(pyatspi.STATE_CHECKED)), "Strong could not be ticked")
        keys[0].queryEditableText().setTextContents("a")
        check(pump(lambda: any(h.startswith("Strong lock:") for h in heard)),
              "the weak-word warning was not announced (heard: %r, footer: %r)" % (heard, bars[0].name))
        check(bars[0].name.startswith("Strong lock:"), "the footer reads %r" % bars[0].name)
        meters = [n for n in controls(app) if n.getRole() == pyatspi.ROLE_PROGRESS_BAR
                  and n.name == "Key word strength"]
        check(len(meters) == 1, "no strength meter named 'Key word strength' beside the key words")
        if meters:
            check(meters[0].description.startswith("These key words "),
                  "the meter's description reads %r" % meters[0].description)
            first = meters[0].queryValue().currentValue
            keys[1].queryEditableText().setTextContents("Zr9!vw")
            check(pump(lambda: meters[0].queryValue().currentValue > first and "Key word strength" in values),
                  "the meter's new value was not announced (heard: %r)" % values)
finally:
    window.terminate()
    window.wait(timeout=10)

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
print("%d checks failed" % len(failures) if failures else "PASS: the window as a screen reader sees it")
sys.exit(1 if failures else 0)
