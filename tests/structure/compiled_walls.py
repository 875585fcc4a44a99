#!/usr/bin/env python3
"""Checks what the compiler read against the rooms' list in
docs/ARCHITECTURE.md: every file of the tree a room's compile read belongs
to the room itself, to a room it reaches along the listed edges, and, of a
room with a port (a "<Room> port:" line), to that port. The files read are
the compiler's own record, the depfiles Ninja keeps in its deps log
(.ninja_deps), so an include the text check cannot see (a name made by a
macro, a header generated outside the tree) is held too. The kit's rooms
are its folders, each a library of its own; from outside, the kit is one
room.

  compiled_walls.py SOURCE_ROOT BUILD_DIR TARGETS [--target TARGET]
TARGETS: the build's room targets, one "<target> TAB <room> TAB <archive>
TAB <objects, ;-separated>" a line ("<target> <room>" will do). With
--target, only that target's objects, as its library is made; without,
every room's object that build.ninja makes now. Outside a Ninja build (no
deps log) there is nothing to read and nothing fails.
"""

import os
import pathlib
import re
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import room_edges  # noqa: E402

OBJECT = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/")
BUILD_LINE = re.compile(r"^build ([^:\s]+\.(?:o|gch)):", re.MULTILINE)
DEPS_MAGIC = b"# ninjadeps\n"
DEPS_VERSION = 4


def read_deps_log(path):
    """{output: [inputs]} from Ninja's deps log, the last record of each
    output; read only, so a log a running build is writing is left as it is
    and a record it has not finished is left out."""
    data = path.read_bytes()
    if not data.startswith(DEPS_MAGIC) or len(data) < len(DEPS_MAGIC) + 4:
        return {}
    (version,) = struct.unpack_from("<i", data, len(DEPS_MAGIC))
    if version != DEPS_VERSION:
        sys.exit(f"{path}: a deps log of version {version}, not {DEPS_VERSION}")
    position = len(DEPS_MAGIC) + 4
    paths = []
    records = {}
    while position + 4 <= len(data):
        (head,) = struct.unpack_from("<I", data, position)
        position += 4
        size = head & 0x7FFFFFFF
        if size < 4 or position + size > len(data):
            break
        if head & 0x80000000:
            # The output's id, its 64-bit mtime, then the inputs' ids.
            (output,) = struct.unpack_from("<i", data, position)
            count = (size - 12) // 4
            records[output] = struct.unpack_from(f"<{count}i", data, position + 12)
        else:
            (checksum,) = struct.unpack_from("<I", data, position + size - 4)
            if checksum != ~len(paths) & 0xFFFFFFFF:
                break
            paths.append(data[position:position + size - 4].rstrip(b"\0").decode("utf-8", "replace"))
        position += size
    return {paths[output]: [paths[i] for i in inputs if 0 <= i < len(paths)]
            for output, inputs in records.items() if 0 <= output < len(paths)}


def current_outputs(build):
    """The objects the build makes now (build.ninja's build lines), or None
    without it: the deps log keeps records of objects a later configure no
    longer makes until Ninja compacts it."""
    graph = build / "build.ninja"
    if not graph.is_file():
        return None
    return set(BUILD_LINE.findall(graph.read_text(encoding="utf-8", errors="replace")))


def reach(listed):
    """Each room's rooms reachable along the listed edges (the kit's folders
    as "kit" for the rooms outside it)."""
    def step(room):
        targets = set(listed.get(room, ()))
        if not room.startswith("kit/"):
            targets = {"kit" if target.startswith("kit/") else target for target in targets}
        return targets
    reached = {}
    for room in listed:
        seen = set()
        todo = list(step(room))
        while todo:
            target = todo.pop()
            if target not in seen:
                seen.add(target)
                todo.extend(step(target))
        reached[room] = seen
    return reached


def faults(root, build, targets, deps):
    listed, ports = room_edges.listed_edges(root / "docs" / "ARCHITECTURE.md")
    reached = reach(listed)
    tops = [root / "app", root / "kit", root / "server"]
    found = []
    said = set()
    # Each name's file of the tree, once: the objects share most headers.
    files = {}

    def file_of(name):
        if name not in files:
            path = (build / name).resolve()
            files[name] = path if any(path.is_relative_to(top) for top in tops) else None
        return files[name]
    for output, inputs in sorted(deps.items()):
        match = OBJECT.search(output)
        room = targets.get(match.group(1)) if match else None
        if room is None:
            continue
        for name in inputs:
            path = file_of(name)
            if path is None or path.name in room_edges.NOT_SOURCES:
                continue
            other = room_edges.room_of(root, path)
            # Outside the kit, the kit is one room.
            if not room.startswith("kit/") and other.startswith("kit/"):
                other = "kit"
            if other == room:
                continue
            if other not in reached.get(room, set()):
                bad, why = True, f"{room} does not reach {other} along the list"
            else:
                bad = other in ports and path.name not in ports[other]
                why = f"outside the port of {other}"
            if bad and (room, path) not in said:
                said.add((room, path))
                found.append(f"{room} read {path.relative_to(root)} ({why}), compiling {output}")
    return found


def read_targets(path, build):
    """{target: room} and {target: [its objects, relative to the build]}."""
    rooms = {}
    objects = {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        fields = line.split("\t") if "\t" in line else line.split()
        if len(fields) < 2:
            continue
        target, room = fields[0].strip(), fields[1].strip()
        rooms[target] = room
        listed = fields[3].split(";") if len(fields) > 3 else []
        objects[target] = [os.path.relpath(name, build) for name in listed if name]
    return rooms, objects


def arguments(usage):
    """SOURCE_ROOT BUILD_DIR TARGETS [--target TARGET [--after FILE]] from
    the command line: the two folders, the targets' file, the one target or
    None, and the file whose making runs the check (ninja's output) or
    None."""
    given = sys.argv[1:]
    options = {}
    for option in ("--target", "--after"):
        if option in given:
            at = given.index(option)
            if at + 1 >= len(given):
                sys.exit(usage)
            options[option] = given[at + 1]
            del given[at:at + 2]
    if len(given) != 3:
        sys.exit(usage)
    after = pathlib.Path(options["--after"]) if "--after" in options else None
    return (pathlib.Path(given[0]).resolve(), pathlib.Path(given[1]).resolve(), pathlib.Path(given[2]),
            options.get("--target"), after)


def check(root, build, targets_file, only=None, after=None):
    """The faults of every room's objects, or of `only`'s."""
    log = build / ".ninja_deps"
    if not log.is_file():
        print(f"{log}: no deps log, nothing to check")
        return []
    targets, objects = read_targets(targets_file, build)
    deps = read_deps_log(log)
    if only is not None:
        # The target's objects as its library is made, and its own
        # precompiled header.
        if only not in targets:
            sys.exit(f"{only} is not a room's target in {targets_file}")
        mine = set(objects.get(only, []))
        deps = {output: inputs for output, inputs in deps.items()
                if output in mine or (output.endswith(".gch") and f"/{only}.dir/" in f"/{output}")}
        targets = {only: targets[only]}
    else:
        outputs = current_outputs(build)
        if outputs is not None:
            deps = {output: inputs for output, inputs in deps.items() if output in outputs}
    return faults(root, build, targets, deps)


def main():
    found = check(*arguments(__doc__))
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
