"""Nautilus (Files): "Lock with Tessel" in the context menu of any local file. Opens the window
with the files chosen; the user types the key words and presses Encode there. Loaded by
python3-nautilus from share/nautilus-python/extensions."""

import locale
import os
import subprocess

import gi

gi.require_version("Nautilus", "4.0")
from gi.repository import GObject, Nautilus  # noqa: E402

# As the desktop entry's action says it.
LABELS = {"de": "Mit Tessel verschließen", "fr": "Verrouiller avec Tessel"}
LABEL = "Lock with Tessel"


def label():
    """The label in the first of the user's languages that has one; English otherwise."""
    wanted = os.environ.get("LANGUAGE", "").split(":")
    wanted.append(locale.getlocale(locale.LC_MESSAGES)[0] or "")
    for language in wanted:
        if language[:2] in LABELS:
            return LABELS[language[:2]]
    return LABEL


class TesselLock(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, files):
        # Files only, and only those with a local path Tessel can open.
        paths = [f.get_location().get_path() for f in files if not f.is_directory()]
        if not files or len(paths) != len(files) or None in paths:
            return []
        item = Nautilus.MenuItem(name="TesselLock::lock", label=label(), icon="tessel")
        item.connect("activate", self.lock, paths)
        return [item]

    def lock(self, _item, paths):
        # The paths are arguments, never a command line: no name can change what runs.
        subprocess.Popen(["tessel", "--", *paths], start_new_session=True)
