#!/usr/bin/python3
"""Loads the Nautilus extension as python3-nautilus would, against a stand-in for the Nautilus
module (the real one needs a running Nautilus): it offers "Lock with Tessel", in the user's
language, for local files only, and starts tessel with their paths as arguments.

Usage: check-nautilus-extension.py EXTENSION"""

import importlib.util
import sys
import types

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


class MenuItem:
    def __init__(self, name, label, icon):
        self.name, self.label, self.icon, self.handlers = name, label, icon, []

    def connect(self, signal, handler, *data):
        self.handlers.append((signal, handler, data))


class File:
    def __init__(self, path, directory=False):
        self.path, self.directory = path, directory

    def get_location(self):
        return types.SimpleNamespace(get_path=lambda: self.path)

    def is_directory(self):
        return self.directory


gi = types.ModuleType("gi")
gi.require_version = lambda name, version: check((name, version) == ("Nautilus", "4.0"), "asks for %s %s" %
                                                 (name, version))
repository = types.ModuleType("gi.repository")
repository.GObject = types.SimpleNamespace(GObject=type("GObject", (), {}))
repository.Nautilus = types.SimpleNamespace(MenuProvider=type("MenuProvider", (), {}), MenuItem=MenuItem)
gi.repository = repository
sys.modules.update({"gi": gi, "gi.repository": repository})

started = []
spec = importlib.util.spec_from_file_location("tessel_lock", sys.argv[1])
extension = importlib.util.module_from_spec(spec)
spec.loader.exec_module(extension)
extension.subprocess = types.SimpleNamespace(Popen=lambda args, **_: started.append(args))

provider = extension.TesselLock()
items = provider.get_file_items([File("/home/ann/a.txt"), File("/home/ann/-n b.txt")])
check(len(items) == 1 and items[0].label == "Lock with Tessel", "no 'Lock with Tessel' for two files")
if items:
    signal, handler, data = items[0].handlers[0]
    check(signal == "activate", "the item reacts to %r" % signal)
    handler(items[0], *data)
    check(started == [["tessel", "--", "/home/ann/a.txt", "/home/ann/-n b.txt"]], "started %r" % started)
check(provider.get_file_items([File("/home/ann", True)]) == [] and provider.get_file_items([]) == [] and
      provider.get_file_items([File(None)]) == [], "offered for a folder, nothing or a file without a local path")
for language, expected in (("de", "Mit Tessel verschließen"), ("fr_FR", "Verrouiller avec Tessel")):
    extension.os.environ["LANGUAGE"] = language
    check(extension.label() == expected, "under LANGUAGE=%s the label is %r" % (language, extension.label()))

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
print("%d checks failed" % len(failures) if failures else "the Nautilus extension offers Lock with Tessel")
sys.exit(1 if failures else 0)
