#!/usr/bin/env python3
"""Checks what each room's code calls against the rooms' list in
docs/ARCHITECTURE.md: every symbol a room's objects use and the room does
not define is a library's or is defined by a room on the room's line, never
by another room. A program holds every room, so a function of a room the
line does not give, declared by hand, compiles and links there; this check
refuses it.

The symbols are nm's: what each room's library (or objects) defines and
uses, read once per file and kept beside the build (rooms/symbols/) until
the file changes. A room with a port ("<Room> port:") lends others its
headers, never its code (it is loaded at run time), so no room may call it.
A use of the project's own names ("vellquin::", or a C name "vellquin_...")
that no room on the line defines is refused too, so the check holds while
the room that defines it is not built yet.

  linked_walls.py SOURCE_ROOT BUILD_DIR TARGETS [--target TARGET [--after FILE]]
TARGETS: the build's room targets, one "<target> TAB <room> TAB <archive>
TAB <objects, ;-separated>" a line (a target with no archive is read from
its objects). With --target, only that target's uses, as its library is
made; without, every room's. With --after, the file whose making runs the
check: only the libraries ninja makes before it are read (any other may be
half written beside it), and a use of another room's is left to the pass
over every room before the program links, unless it is of the project's
own names, which none of the rooms read may define.
"""

import json
import os
import pathlib
import re
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import compiled_walls  # noqa: E402
import room_edges  # noqa: E402

# Itanium names of the project's namespace (functions, their const forms,
# vtables, typeinfo, guards, thunks) and the C names of generated glue.
PROJECT = re.compile(r"_Z[A-Za-z0-9_]*?N[KVRO]*8vellquin|vellquin_")
UNDEFINED = {"U"}
# Weak references that may stay unresolved, and debugging symbols.
IGNORED = {"w", "v", "N", "n", "-", "?"}


class Unreadable(Exception):
    pass


def read_symbols(path):
    """(defined, {used: file it is used in}) of an archive or an object."""
    run = subprocess.run(["nm", "-g", "-P", "--no-sort", str(path)], capture_output=True, text=True)
    if run.returncode != 0:
        raise Unreadable(f"nm {path}: {run.stderr.strip() or 'failed'}")
    defined = set()
    used = {}
    member = path.name
    for line in run.stdout.splitlines():
        if line.endswith(":"):
            # An archive's member: "lib.a[name.o]:".
            member = line[:-1]
            continue
        fields = line.split()
        if len(fields) < 2 or fields[1] in IGNORED:
            continue
        if fields[1] in UNDEFINED:
            used.setdefault(fields[0], member)
        else:
            defined.add(fields[0])
    return defined, used


def symbols(path, cache):
    """read_symbols(path), kept in `cache` until the file changes."""
    stat = path.stat()
    stamp = f"{stat.st_mtime_ns} {stat.st_size}"
    kept = cache / (re.sub(r"[^A-Za-z0-9_.-]", "_", str(path)) + ".json")
    try:
        held = json.loads(kept.read_text(encoding="utf-8"))
        if held["stamp"] == stamp:
            return set(held["defined"]), held["used"]
    except (OSError, ValueError, KeyError):
        pass
    defined, used = read_symbols(path)
    cache.mkdir(parents=True, exist_ok=True)
    # Written aside and renamed: rooms made side by side share the cache.
    temporary = kept.with_name(f"{kept.name}.{os.getpid()}")
    temporary.write_text(json.dumps({"stamp": stamp, "defined": sorted(defined), "used": used}), encoding="utf-8")
    os.replace(temporary, kept)
    return defined, used


def made_before(build, after):
    """The files ninja makes before `after`, which runs the check: every
    input of its edge, and theirs (ninja -t inputs)."""
    ninja = os.environ.get("VELLQUIN_NINJA") or "ninja"
    run = subprocess.run([ninja, "-C", str(build), "-t", "inputs", os.path.relpath(after, build)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"ninja -t inputs {after}: {run.stderr.strip() or 'failed'}")
    return {(build / line).resolve() for line in run.stdout.splitlines() if line}


def files_read(build, targets, only=None, after=None):
    """[(target, room, [files])] the check reads: every target's, or, run
    as `after` is made, only `only`'s and the libraries made before it."""
    if after is None:
        return targets
    ordered = made_before(build, after) | {(build / after).resolve()}
    read = []
    for target, room, files in targets:
        if target != only:
            files = [path for path in files if (build / path).resolve() in ordered]
        read.append((target, room, files))
    return read


def read_targets(path):
    """[(target, room, [files])]: each target's archive, or its objects."""
    targets = []
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        fields = line.split("\t")
        if len(fields) < 3:
            continue
        objects = fields[3].split(";") if len(fields) > 3 else []
        # A target's objects, less its precompiled header.
        files = [fields[2]] if fields[2] else [name for name in objects if name.endswith(".o")]
        targets.append((fields[0], fields[1], [pathlib.Path(name) for name in files]))
    return targets


def allowed_rooms(room, listed, ports, rooms):
    """The rooms whose code `room` may call: its own, its line's (the kit's
    rooms for "kit"), none with a port."""
    allowed = {room}
    for target in listed.get(room, ()):
        if target == "kit":
            allowed |= {other for other in rooms if other.startswith("kit/")}
        else:
            allowed.add(target)
    return {other for other in allowed if other == room or other not in ports}


def demangled(names):
    if not names:
        return {}
    run = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
    lines = run.stdout.splitlines() if run.returncode == 0 else []
    return dict(zip(names, lines)) if len(lines) == len(names) else {name: name for name in names}


def faults(root, build, targets, only=None, after=None):
    listed, ports = room_edges.listed_edges(root / "docs" / "ARCHITECTURE.md")
    cache = build / "rooms" / "symbols"
    rooms = {room for _, room, _ in targets}
    defined = {}  # room: its symbols
    used = {}  # target: {symbol: where}
    room_of_target = {}
    for target, room, files in files_read(build, targets, only, after):
        room_of_target[target] = room
        for path in files:
            if not path.is_file():
                continue  # not made yet
            try:
                mine, uses = symbols(path, cache)
            except Unreadable as error:
                sys.exit(str(error))
            defined.setdefault(room, set()).update(mine)
            used.setdefault(target, {}).update(uses)
    owners = {}
    for room, names in defined.items():
        for name in names:
            owners.setdefault(name, set()).add(room)
    found = []
    for target in sorted(used):
        if only is not None and target != only:
            continue
        room = room_of_target[target]
        allowed = allowed_rooms(room, listed, ports, rooms)
        for name, where in sorted(used[target].items()):
            by = owners.get(name, set())
            if by & allowed:
                continue
            if by:
                found.append((name, f"{room} calls {{}}, of {', '.join(sorted(by))}, which its line does not give "
                                    f"(in {where})"))
            elif PROJECT.match(name):
                found.append((name, f"{room} calls {{}}, which none of the rooms its line gives defines "
                                    f"(in {where})"))
    names = demangled([name for name, _ in found])
    return [text.format(names[name]) for name, text in found]


def check(root, build, targets_file, only=None, after=None):
    """The faults of every room's uses, or of `only`'s."""
    targets = read_targets(targets_file)
    if only is not None and only not in {target for target, _, _ in targets}:
        sys.exit(f"{only} is not a room's target in {targets_file}")
    return faults(root, build, targets, only, after if only is not None else None)


def main():
    found = check(*compiled_walls.arguments(__doc__))
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
