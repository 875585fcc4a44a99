#!/usr/bin/env python3
"""The checks a room's library gets each time it is made (--target), and
every room's before the program that holds them all links: what the room's
compiles read (compiled_walls.py) and what its code calls
(linked_walls.py), in one process, as the build runs them often.

  room_checks.py SOURCE_ROOT BUILD_DIR TARGETS [--target TARGET]
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import compiled_walls  # noqa: E402
import linked_walls  # noqa: E402


def main():
    given = compiled_walls.arguments(__doc__)
    found = compiled_walls.check(*given) + linked_walls.check(*given)
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
