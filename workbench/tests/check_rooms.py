#!/usr/bin/env python3
"""Fails when a room of vesk_sql includes a header of a room it may not use.

Rooms are ordered; a room may include rooms listed in its `uses`, plus common/,
db/ and server/. main.cpp, the composition root, may include every room.
"""
import pathlib
import re
import sys

ROOMS = {
    "shell": [],
    "shell/settings": ["shell"],
    "shell/hosting": ["shell"],
    "devtools/worksheet": ["shell"],
    "devtools/editor": ["shell", "devtools/worksheet"],
    "devtools/scripts": ["shell", "devtools/worksheet", "devtools/editor"],
    "admin/structure": ["shell", "devtools/scripts"],
    "admin/health": ["shell", "devtools/scripts", "admin/structure"],
    "admin/jobs": ["shell", "devtools/scripts", "admin/structure"],
    "admin/refresh": ["shell", "devtools/scripts", "admin/structure"],
    "admin/logs": ["shell", "devtools/scripts", "admin/structure"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(?:workbench/)?([^"]+)"', re.M)


def room_of(rel):
    """The most specific room a path (relative to workbench/) belongs to."""
    best = None
    for room in ROOMS:
        if rel == room or rel.startswith(room + "/"):
            if best is None or len(room) > len(best):
                best = room
    return best


def main():
    workbench = pathlib.Path(sys.argv[1])
    bad = []
    for f in sorted(workbench.rglob("*")):
        if f.suffix not in (".h", ".cpp") or f.name == "main.cpp" and f.parent == workbench:
            continue
        rel = f.relative_to(workbench).as_posix()
        room = room_of(rel)
        if room is None:
            continue
        for inc in INCLUDE.findall(f.read_text(encoding="utf-8", errors="replace")):
            target = room_of(inc)
            if target is None or target == room or target in ROOMS[room]:
                continue
            bad.append(f"{rel}: includes {inc} (room {target} is not below {room})")
    for line in bad:
        print(line)
    print(f"rooms: {len(bad)} include(s) against the room order")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
