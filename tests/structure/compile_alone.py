#!/usr/bin/env python3
"""Checks that every source compiles on its own, outside its unity batch.

The build trees compile each target's sources in batches, where a file can
lean on a header an earlier file of its batch included. This pass reads the
trees' compile commands, takes every source out of its batch and checks it
alone with clang's syntax-only mode (no code is made, so it costs a fraction
of a build).

The standard library's, nlohmann-json's and GoogleTest's headers come from
one precompiled header made here, as they would from any header of the
project. Not gtkmm's or WebKit's: their headers declare many classes ahead
(gtkmm/widget.h names Gtk::Root), so a file that used one whole while
including only the header that names it passed here, with gtkmm.h
precompiled, and failed in a tree without unity batches. So the pass checks
that each file includes the project's headers it uses, and the toolkits'.

usage: compile_alone.py [--libraries a,b,...] BUILD_DIR [BUILD_DIR...]
       (JOBS=N sets the workers; --libraries replaces the precompiled list)
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

LIBRARY_HEADERS = [
    "algorithm", "array", "chrono", "cmath", "cstdint", "filesystem", "functional", "map", "memory",
    "optional", "set", "string", "string_view", "unordered_map", "unordered_set", "utility",
    "variant", "vector", "nlohmann/json.hpp", "gtest/gtest.h", "gmock/gmock.h",
]

# Flags that change code generation only, or that the precompiled header must
# share: the pass makes no code, so every source is checked without them.
DROPPED = {"-c", "-Werror", "-Winvalid-pch", "-msse", "-msse2", "-mfpmath=sse", "-pthread", "-fPIE",
           "-fPIC", "-fpie", "-fpic"}
DROPPED_PREFIXES = ("-O", "-g", "-fsanitize", "-fno-sanitize", "-std=")


def sources(build_dirs):
    """Maps each source to (directory, arguments) of the first tree naming it."""
    found = {}
    for build in build_dirs:
        with open(os.path.join(build, "compile_commands.json")) as commands:
            for entry in json.load(commands):
                arguments = entry.get("arguments") or shlex.split(entry["command"])
                path = entry["file"]
                if not path.endswith((".cpp", ".cxx", ".cc")) or "cmake_pch" in path:
                    continue
                inside = [path]
                if "/Unity/unity_" in path:
                    with open(path) as batch:
                        inside = re.findall(r'#include "([^"]+)"', batch.read())
                for source in inside:
                    found.setdefault(source, (entry["directory"], arguments))
    return found


def flags(arguments):
    kept = []
    words = iter(arguments[1:])
    for word in words:
        if word in ("-o", "-include"):
            next(words, None)
        elif word == "-Xclang":
            # Clang's form of a precompiled header: -Xclang -include-pch
            # -Xclang <file>, then the same for -include.
            option = next(words, None)
            if option in ("-include", "-include-pch"):
                next(words, None)
                next(words, None)
            else:
                kept += [word, option]
        elif word in DROPPED or word.startswith(DROPPED_PREFIXES) or word.endswith((".cpp", ".cxx", ".cc")):
            continue
        else:
            kept.append(word)
    return kept


def library_include_dirs(found):
    dirs = []
    for _, arguments in found.values():
        words = iter(flags(arguments))
        for word in words:
            if word == "-isystem":
                word += next(words, "")
            if word.startswith("-isystem") and word not in dirs:
                dirs.append(word)
    return dirs


def main():
    build_dirs = sys.argv[1:]
    libraries = LIBRARY_HEADERS
    if build_dirs[:1] == ["--libraries"] and len(build_dirs) > 1:
        libraries = build_dirs[1].split(",")
        build_dirs = build_dirs[2:]
    if not build_dirs:
        sys.exit(__doc__)
    found = sources(build_dirs)
    work = os.path.join(os.path.abspath(build_dirs[0]), "compile-alone")
    os.makedirs(work, exist_ok=True)
    header = os.path.join(work, "libraries.hpp")
    with open(header, "w") as out:
        out.writelines("#include <%s>\n" % name for name in libraries)
    common = ["clang++", "-std=c++20", "-w"]
    subprocess.run(common + library_include_dirs(found) + ["-x", "c++-header", header, "-o", header + ".pch"],
                   check=True)

    def check(item):
        source, (directory, arguments) = item
        command = common + ["-fsyntax-only", "-include-pch", header + ".pch"] + flags(arguments) + [source]
        done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return source, done.returncode, done.stderr

    failed = 0
    jobs = int(os.environ.get("JOBS") or len(os.sched_getaffinity(0)))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for source, code, errors in pool.map(check, sorted(found.items())):
            if code:
                failed += 1
                print("%s does not compile on its own:\n%s" % (source, errors), file=sys.stderr)
    print("%d sources checked one at a time, %d failed" % (len(found), failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
