#!/usr/bin/env python3
"""Checks that nothing of the tests is in the programs that are installed:
no code of the tests' support library (the fake clock, the executor on a
thread of its own: anything it defines under the project's namespace) and
no switch only tests set (an environment variable's name with TEST in it,
VELLQUIN_..._TEST_...).

  shipped_programs.py TEST_SUPPORT_ARCHIVE PROGRAM...
"""

import pathlib
import re
import subprocess
import sys

# What a library defines under the project's namespace (not the standard
# library's templates it instantiates with the project's types), and only
# its own: strong definitions, not the inline functions, vtables and
# typeinfo every user of a header emits again.
OWN = re.compile(r"^_Z(?:TV|TI|TS|GV|T[hv][n0-9_]*_)?NK?8vellquin")
DEFINED = set("TDBR")
SWITCH = re.compile(rb"VELLQUIN_[A-Z0-9_]*TEST[A-Z0-9_]*")


def own_definitions(path):
    run = subprocess.run(["nm", "-g", "-P", "--defined-only", "--no-sort", str(path)], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"nm {path}: {run.stderr.strip()}")
    names = set()
    for line in run.stdout.splitlines():
        fields = line.split()
        if len(fields) >= 2 and not line.endswith(":") and fields[1] in DEFINED and OWN.match(fields[0]):
            names.add(fields[0])
    return names


def demangled(names):
    run = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
    lines = run.stdout.splitlines()
    return lines if run.returncode == 0 and len(lines) == len(names) else list(names)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    test_code = own_definitions(pathlib.Path(sys.argv[1]))
    if not test_code:
        sys.exit(f"{sys.argv[1]} defines nothing under the project's namespace: is it the tests' support library?")
    faults = []
    for program in map(pathlib.Path, sys.argv[2:]):
        held = sorted(test_code & own_definitions(program))
        for name in demangled(held):
            faults.append(f"{program.name} holds the tests' {name}")
        for switch in sorted(set(SWITCH.findall(program.read_bytes()))):
            faults.append(f"{program.name} reads the tests' switch {switch.decode()}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
