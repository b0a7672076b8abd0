"""Reads the window of a running mokran through AT-SPI, as a screen reader
does, and checks what it is told: the lists and the number field by name in
the language in force, each drive's mount point as its description, and no
column title on the folder list. Exits 0 when all holds, 1 otherwise.
    accessibility.py <language: English|French> <mount point of the first drive>
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

NAMES = {
    "English": {"drives": "Drives", "folders": "Folders", "number": "Last F folder"},
    "French": {"drives": "Lecteurs", "folders": "Dossiers", "number": "Dernier dossier F"},
}


def application(name, wait=20.0):
    end = time.monotonic() + wait
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        time.sleep(0.2)
    return None


def nodes(node, skip_roles):
    """The node and its descendants, without going into nodes of skip_roles."""
    yield node
    if node.get_role() in skip_roles:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from nodes(child, skip_roles)


def main():
    language, first_mount = sys.argv[1], sys.argv[2]
    wanted = NAMES[language]
    app = application("mokran")
    if app is None:
        print("FAIL: no application named mokran on the accessibility bus")
        return 1
    # The number list's 255 entries are not looked into.
    found = list(nodes(app, {Atspi.Role.COMBO_BOX}))
    failures = []

    def by_name(name, roles):
        return [n for n in found if n.get_name() == name and n.get_role() in roles]

    drives = by_name(wanted["drives"], {Atspi.Role.LIST, Atspi.Role.LIST_BOX})
    if not drives:
        failures.append("no list named %r" % wanted["drives"])
    else:
        entries = [drives[0].get_child_at_index(i) for i in range(drives[0].get_child_count())]
        entries = [e for e in entries if e is not None and e.get_role() == Atspi.Role.LIST_ITEM]
        if not entries:
            failures.append("the drive list has no entries")
        elif not entries[0].get_name().startswith("c:"):
            failures.append("the first drive is %r, not c:" % entries[0].get_name())
        elif entries[0].get_description() != first_mount:
            failures.append("the first drive's description is %r, not its mount point %r"
                            % (entries[0].get_description(), first_mount))

    folders = by_name(wanted["folders"], {Atspi.Role.TREE, Atspi.Role.TREE_TABLE, Atspi.Role.TABLE, Atspi.Role.LIST})
    if not folders:
        failures.append("no folder tree named %r" % wanted["folders"])
    else:
        # The tree shows no column title, so none is read out.
        headers = [n.get_name() for n in nodes(folders[0], set())
                   if n.get_role() in (Atspi.Role.TABLE_COLUMN_HEADER, Atspi.Role.COLUMN_HEADER)]
        if any(headers):
            failures.append("the folder tree exposes column titles: %r" % headers)

    # The number list is read out by its field, which takes the focus (on
    # Linux Qt names a combo box by its text).
    fields = []
    for combo in [n for n in found if n.get_role() == Atspi.Role.COMBO_BOX]:
        for i in range(combo.get_child_count()):
            child = combo.get_child_at_index(i)
            if child is not None and child.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY):
                fields.append(child.get_name())
    if wanted["number"] not in fields:
        failures.append("no number field named %r (fields: %r)" % (wanted["number"], fields))

    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        print("What the tree holds (named nodes):")
        for n in found:
            if n.get_name():
                print("    %s %r %r" % (n.get_role_name(), n.get_name(), n.get_description()))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
