#!/usr/bin/env python3
"""Checks what the compiler read against the rooms' list in
docs/ARCHITECTURE.md: every file of the tree a room's compile read belongs
to the room itself, to a room it reaches along the listed edges, and, of a
room with a port (a "<Room> port:" line), to that port. The files read are
the compiler's own record, the depfiles Ninja keeps in its deps log
(.ninja_deps), so an include the text check cannot see (a name made by a
macro, a file it does not scan) is held too.

The kit's objects mix its folders in unity batches: for them the check
holds only that the kit reads nothing of the app or the server (the text
check holds the kit's folders).

  compiled_walls.py SOURCE_ROOT BUILD_DIR TARGETS
TARGETS: one "<target> <room>" a line, the build's room targets. Outside a
Ninja build (no deps log) there is nothing to read and nothing fails.
"""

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
            if room == "kit":
                bad = not other.startswith("kit")
                why = "the kit reads nothing of the app or the server"
            else:
                other = "kit" if other.startswith("kit/") else other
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


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    root = pathlib.Path(sys.argv[1]).resolve()
    build = pathlib.Path(sys.argv[2]).resolve()
    log = build / ".ninja_deps"
    if not log.is_file():
        print(f"{log}: no deps log, nothing to check")
        return 0
    targets = {}
    for line in pathlib.Path(sys.argv[3]).read_text(encoding="utf-8").splitlines():
        target, _, room = line.strip().partition(" ")
        if target:
            targets[target] = room.strip()
    deps = read_deps_log(log)
    outputs = current_outputs(build)
    if outputs is not None:
        deps = {output: inputs for output, inputs in deps.items() if output in outputs}
    found = faults(root, build, targets, deps)
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
