#!/usr/bin/env python3
"""Checks the include edges between the source rooms against the list in
docs/ARCHITECTURE.md ("Rooms and the edges between them").

Every file of the rooms is read as the preprocessor reads it: lines
continued with a backslash are joined, comments are taken out and "%:" is
"#", so an include written across lines, with a comment between the
directive and its name or with the digraph is found; an include whose name
is not written out (a macro) cannot be followed here and is refused. Files
of any name count (an ".inl" includes as a header does). What the compiler
itself read is checked after the rooms compile (compiled_walls.py).

A room is a folder of kit/ (seen from outside the kit, the kit is one room
"kit"), server/, or a folder of app/ (app/Features/<X> is the room <X>;
app/main.cpp belongs to App). Every include that names a file of the tree,
`#include "..."` or `#include <...>`, is an edge from the including file's
room to the included file's.
A line "<Room> port: <files>" in the list names the only files of that room
other rooms may include (its port). A name with ".." may not reach a file of
another room: the compiler finds it beside the including file, past the
include roots that hold the walls.
Fails on an edge the list does not give, on a listed edge that no longer
exists, on an include of a room's file outside its port, on a ".." out of
the room, on a room the list does not know and on a cycle between rooms.
Given the build's record of which room links which (LINKS, one
"Room: Linked Rooms" a line, a room's port written "<Room>:port"), also on
a link the list does not give, and on a link to the whole of a room that
has a port.

  room_edges.py SOURCE_ROOT [LINKS]   check
  room_edges.py SOURCE_ROOT --print   print the edges found, in the list's form
"""

import pathlib
import re
import sys

SECTION = "## Rooms and the edges between them"
# Space as the preprocessor takes it around a directive's "#": GCC takes a
# form feed or a vertical tab there as it takes a blank.
DIRECTIVE = re.compile(r"^[ \t\f\v]*(?:#|%:)[ \t\f\v]*(include|include_next|import)\b(.*)$", re.MULTILINE)
NAME = re.compile(r'^[ \t\f\v]*(?:"([^"]+)"|<([^>]+)>)[ \t\f\v]*$')
# What the preprocessor takes out or steps over before it reads a directive:
# comments, raw strings (their lines are no directives) and other literals.
# Names and numbers are read whole, as the preprocessor's tokens are, so a
# raw string starts only where its R is a token of its own or ends an
# encoding prefix: in `XR"(";`, `a$R"(";` or `1.R"(";` the R ends a
# name or a number and the string is an ordinary one, so a line after it
# may be a directive. GCC takes `$` and any letter outside ASCII for a
# letter of a name.
LETTER = r"A-Za-z_$\u0080-\U0010ffff"
LEXEMES = re.compile(r'//[^\n]*|/\*.*?\*/|(?:u8|[uUL])?R"([^()\\\s]{0,16})\((.*?)\)\1"'
                     r'|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
                     r"|\.?[0-9](?:[eEpP][+-]|'[0-9" + LETTER + r"]|[.0-9" + LETTER + r"])*"
                     r"|[" + LETTER + r"][0-9" + LETTER + r"]*",
                     re.DOTALL)
NOT_SOURCES = {"CMakeLists.txt"}


def as_preprocessed(text):
    """The text as the preprocessor reads its directives."""
    text = text.replace("\\\r\n", "").replace("\\\n", "")

    def lexeme(match):
        token = match.group(0)
        if token.startswith("/*") or token.startswith("//"):
            return " "
        if match.group(2) is not None:
            return "\n" * token.count("\n")
        return token
    return LEXEMES.sub(lexeme, text)


def includes(text):
    """(quoted name, angled name, None) for each include; (None, None,
    directive) for one whose name is not written out."""
    for match in DIRECTIVE.finditer(as_preprocessed(text)):
        name = NAME.match(match.group(2))
        if name:
            yield name.group(1), name.group(2), None
        else:
            yield None, None, match.group(0).strip()


def room_of(root, path):
    parts = path.relative_to(root).parts
    if parts[0] == "kit":
        return "kit/" + parts[1] if len(parts) > 2 else "kit"
    if parts[0] == "server":
        return "server"
    if parts[0] == "app":
        if len(parts) == 2:
            return "App"
        if parts[1] == "Features":
            return parts[2]
        return parts[1]
    return None


def resolve(root, including, name, quoted):
    # The quoted form looks beside the including file first.
    bases = (including.parent,) if quoted else ()
    for base in bases + (root / "app", root / "kit"):
        candidate = base / name
        if candidate.is_file():
            return candidate.resolve()
    return None


def found_edges(root):
    edges = {}
    rooms = set()
    crossings = []  # (room, other room, file name, climbs, where) of every include across rooms
    unreadable = []  # (room, where) of every include whose name is not written out
    for top in ("app", "kit", "server"):
        for path in sorted((root / top).rglob("*")):
            if path.name in NOT_SOURCES or not path.is_file():
                continue
            source = room_of(root, path)
            rooms.add(source)
            for quoted, angled, directive in includes(path.read_text(encoding="utf-8", errors="replace")):
                if directive:
                    unreadable.append((source, f"{path.relative_to(root)}: {directive}"))
                    continue
                name = quoted or angled
                target_path = resolve(root, path, name, bool(quoted))
                # A header outside the tree (named by an absolute path) is
                # no room's.
                if target_path is None or not target_path.is_relative_to(root.resolve()):
                    continue
                target = room_of(root, target_path)
                # Outside the kit, the kit is one room.
                if target.startswith("kit/") and not source.startswith("kit/"):
                    target = "kit"
                if target != source:
                    written = f'"{name}"' if quoted else f"<{name}>"
                    where = f"{path.relative_to(root)} includes {written}"
                    edges.setdefault(source, {}).setdefault(target, where)
                    crossings.append((source, target, target_path.name, ".." in pathlib.PurePath(name).parts, where))
    return rooms, edges, crossings, unreadable


def listed_edges(architecture):
    text = architecture.read_text(encoding="utf-8")
    start = text.find(SECTION)
    if start < 0:
        sys.exit(f"{architecture}: no section \"{SECTION}\"")
    block = re.search(r"```\n(.*?)```", text[start:], re.DOTALL)
    if not block:
        sys.exit(f"{architecture}: the section \"{SECTION}\" has no list")
    listed = {}
    ports = {}
    for line in block.group(1).splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        room, _, targets = line.partition(":")
        room = room.strip()
        if room.endswith(" port"):
            ports[room.removesuffix(" port").strip()] = set(targets.split())
        else:
            listed[room] = set(targets.split())
    return listed, ports


def cycle_in(edges):
    state = {}

    def visit(room, trail):
        state[room] = "open"
        for target in sorted(edges.get(room, ())):
            if state.get(target) == "open":
                return trail[trail.index(target):] + [target] if target in trail else trail + [target]
            if target not in state:
                found = visit(target, trail + [target])
                if found:
                    return found
        state[room] = "done"
        return None

    for room in sorted(edges):
        if room not in state:
            found = visit(room, [room])
            if found:
                return found
    return None


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    root = pathlib.Path(sys.argv[1]).resolve()
    rooms, edges, crossings, unreadable = found_edges(root)
    if "--print" in sys.argv[2:]:
        for room in sorted(rooms):
            print(f"{room + ':':<18} {' '.join(sorted(edges.get(room, {})))}".rstrip())
        return 0

    listed, ports = listed_edges(root / "docs" / "ARCHITECTURE.md")
    faults = []
    for room in sorted(rooms - listed.keys()):
        faults.append(f"room {room} is not in the list")
    for room in sorted(ports.keys() - rooms):
        faults.append(f"the list names a port of room {room}, which has no sources")
    for source, where in unreadable:
        faults.append(f"{source} includes a file by a name the check cannot read (name it in quotes or "
                      f"angle brackets): {where}")
    for source, target, name, climbs, where in crossings:
        if climbs:
            faults.append(f"{source} climbs out of its room with \"..\": {where}")
        elif target in ports and name not in ports[target]:
            faults.append(f"{source} -> {target} outside the port of {target}: {where}")
    for room in sorted(listed.keys() - rooms):
        faults.append(f"the list names room {room}, which has no sources")
    for room in sorted(rooms & listed.keys()):
        found = edges.get(room, {})
        for target in sorted(found.keys() - listed[room]):
            faults.append(f"{room} -> {target} is not allowed: {found[target]}")
        for target in sorted(listed[room] - found.keys()):
            faults.append(f"{room} -> {target} is listed but no longer exists")
    for links in sys.argv[2:3]:
        for line in pathlib.Path(links).read_text(encoding="utf-8").splitlines():
            room, _, linked = line.partition(":")
            room = room.strip()
            for target in sorted(set(linked.split())):
                linked_room, _, port = target.partition(":")
                if linked_room not in listed.get(room, set()):
                    faults.append(f"{room} links {target}, which the list does not give")
                elif port and linked_room not in ports:
                    faults.append(f"{room} links {target}, a port the list does not name")
                elif not port and linked_room in ports:
                    faults.append(f"{room} links the whole of {linked_room}, which others reach only "
                                  f"through its port")
    cycle = cycle_in({room: set(targets) for room, targets in edges.items()})
    if cycle:
        faults.append("a cycle between rooms: " + " -> ".join(cycle))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
