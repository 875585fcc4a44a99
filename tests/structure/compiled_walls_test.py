#!/usr/bin/env python3
"""The check of what the compiler read, on small trees and deps logs written
as Ninja writes them: each case the files a room's compile read, and the
faults the check must report."""

import pathlib
import struct
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("compiled_walls.py")

TREE = [
    "kit/Support/Text.hpp", "kit/Library/Bar.hpp", "kit/Tools/Table.hpp", "app/Platform/Log.hpp", "app/Core/Preferences.hpp",
    "app/Features/Icons/Renderer.hpp", "app/Features/Icons/Drawing.hpp", "app/Features/Icons/Shapes.inl",
    "app/Features/Editor/Form.hpp", "app/Features/Welcome/Intro.cpp", "app/App/Root.cpp", "server/Loop.cpp",
]
LIST = """\
App:           Editor Platform
Core:          Platform kit
Editor:        Icons Platform kit
Icons:         Platform kit
Icons port:    Renderer.hpp
Platform:      kit
Welcome:       Editor kit
kit/Library:   kit/Support
kit/Support:
kit/Tools:     kit/Library kit/Support
server:        kit
"""
# The rooms' targets as the build lists them: tab-separated, with each
# library's objects (BUILD stands for the build folder).
TARGETS = [
    ("vellquin_kit_library", "kit/Library", "kit/libvellquin_kit_library.a",
     ["kit/CMakeFiles/vellquin_kit_library.dir/Unity/unity_0_cxx.cxx.o"]),
    ("vellquin_kit_tools", "kit/Tools", "kit/libvellquin_kit_tools.a", []),
    ("vellquin-mcp", "server", "", []),
    ("vellquin_feature_welcome", "Welcome", "app/libvellquin_feature_welcome.a",
     ["app/CMakeFiles/vellquin_feature_welcome.dir/Unity/unity_0_cxx.cxx.o"]),
    ("vellquin_feature_editor", "Editor", "app/libvellquin_feature_editor.a", []),
    ("vellquin_app", "App", "app/libvellquin_app.a", []),
]
LIBRARY_OBJECT = TARGETS[0][3][0]


def deps_log(records, cut=0):
    """A version 4 deps log of (output, inputs) records, as Ninja writes it;
    `cut` bytes taken off its end, as a record still being written."""
    data = bytearray(b"# ninjadeps\n" + struct.pack("<i", 4))
    ids = {}

    def path_id(path):
        if path not in ids:
            raw = path.encode()
            raw += b"\0" * (-len(raw) % 4)
            data.extend(struct.pack("<I", len(raw) + 4) + raw + struct.pack("<I", ~len(ids) & 0xFFFFFFFF))
            ids[path] = len(ids)
        return ids[path]
    for output, inputs in records:
        numbers = [path_id(output)] + [path_id(name) for name in inputs]
        data.extend(struct.pack("<I", (8 + 4 * len(numbers)) | 0x80000000))
        data.extend(struct.pack("<iII", numbers[0], 0, 0) + struct.pack(f"<{len(numbers) - 1}i", *numbers[1:]))
    return bytes(data[:len(data) - cut])


def welcome(*inputs):
    return ("app/CMakeFiles/vellquin_feature_welcome.dir/Unity/unity_0_cxx.cxx.o",
            ["/usr/include/c++/12/string", "SOURCE/app/Features/Welcome/Intro.cpp"] + list(inputs))


class CompiledWallsTest(unittest.TestCase):
    def check(self, records, cut=0, graph=None, target=None):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder) / "source"
            build = pathlib.Path(folder) / "build"
            for name in TREE:
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text("")
            (root / "docs").mkdir()
            (root / "docs/ARCHITECTURE.md").write_text(
                f"# Map\n\n## Rooms and the edges between them\n\n```\n{LIST}```\n")
            build.mkdir()
            # The rooms' include roots link to their folders, as the build's do.
            (build / "rooms").mkdir()
            (build / "rooms/Features").symlink_to(root / "app/Features")
            named = [(output, [name.replace("SOURCE", str(root)) for name in inputs]) for output, inputs in records]
            (build / ".ninja_deps").write_bytes(deps_log(named, cut))
            (build / "targets.txt").write_text("".join(
                f"{target}\t{room}\t{build / archive if archive else ''}\t"
                f"{';'.join(str(build / name) for name in objects)}\n"
                for target, room, archive, objects in TARGETS))
            if graph is not None:
                (build / "build.ninja").write_text("".join(f"build {output}: CXX_COMPILER {output}.cxx\n"
                                                           for output in graph))
            arguments = [sys.executable, str(CHECK), str(root), str(build), str(build / "targets.txt")]
            if target is not None:
                arguments += ["--target", target]
            run = subprocess.run(arguments, capture_output=True, text=True)
            return run.returncode, run.stdout.splitlines()

    def test_cases(self):
        welcome_object = welcome()[0]
        cases = [
            ("what the line reaches, through another room's headers too",
             [welcome("SOURCE/app/Features/Editor/Form.hpp", "SOURCE/app/Features/Icons/Renderer.hpp",
                      "SOURCE/app/Platform/Log.hpp", "SOURCE/kit/Support/Text.hpp")], []),
            ("a file of a room the line does not reach (an include made by a macro)",
             [welcome("SOURCE/app/Core/Preferences.hpp")],
             [f"Welcome read app/Core/Preferences.hpp (Welcome does not reach Core along the list), "
              f"compiling {welcome_object}"]),
            ("a file outside a room's port, through an include root's link",
             [welcome("rooms/Features/Icons/Shapes.inl")],
             [f"Welcome read app/Features/Icons/Shapes.inl (outside the port of Icons), compiling {welcome_object}"]),
            ("the room's own files past its port",
             [("app/CMakeFiles/vellquin_feature_icons.dir/a.o", ["SOURCE/app/Features/Icons/Shapes.inl"])], []),
            ("a kit room reading the rooms its line gives",
             [(LIBRARY_OBJECT, ["SOURCE/kit/Library/Bar.hpp", "SOURCE/kit/Support/Text.hpp"])], []),
            ("a kit room reading a kit room its line does not give: a cycle between the kit's rooms",
             [(LIBRARY_OBJECT, ["SOURCE/kit/Library/Bar.hpp", "SOURCE/kit/Tools/Table.hpp"])],
             [f"kit/Library read kit/Tools/Table.hpp (kit/Library does not reach kit/Tools along the list), "
              f"compiling {LIBRARY_OBJECT}"]),
            ("a kit room reading the app",
             [(LIBRARY_OBJECT, ["SOURCE/app/Platform/Log.hpp"])],
             [f"kit/Library read app/Platform/Log.hpp (kit/Library does not reach Platform along the list), "
              f"compiling {LIBRARY_OBJECT}"]),
            ("the server reading any of the kit, one room from outside",
             [("server/CMakeFiles/vellquin-mcp.dir/Loop.cpp.o", ["SOURCE/server/Loop.cpp",
                                                                 "SOURCE/kit/Tools/Table.hpp"])], []),
            ("the server reaching past the kit",
             [("server/CMakeFiles/vellquin-mcp.dir/Loop.cpp.o", ["SOURCE/server/Loop.cpp",
                                                                 "SOURCE/app/Platform/Log.hpp"])],
             ["server read app/Platform/Log.hpp (server does not reach Platform along the list), "
              "compiling server/CMakeFiles/vellquin-mcp.dir/Loop.cpp.o"]),
            ("a later record of the same object in place of the first",
             [welcome("SOURCE/app/Core/Preferences.hpp"), welcome("SOURCE/app/Features/Editor/Form.hpp")], []),
        ]
        for name, records, faults in cases:
            with self.subTest(name):
                code, lines = self.check(records)
                self.assertEqual(lines, faults)
                self.assertEqual(code, 1 if faults else 0)

    def test_a_record_being_written_is_left_out(self):
        records = [welcome("SOURCE/app/Features/Editor/Form.hpp"), welcome("SOURCE/app/Core/Preferences.hpp")]
        self.assertEqual(self.check(records, cut=4), (0, []))
        self.assertEqual(self.check(records)[0], 1)

    def test_an_object_the_build_no_longer_makes_is_left_out(self):
        stale = ("app/CMakeFiles/vellquin_feature_welcome.dir/Unity/unity_1_cxx.cxx.o",
                 ["SOURCE/app/Core/Preferences.hpp"])
        records = [welcome("SOURCE/app/Features/Editor/Form.hpp"), stale]
        self.assertEqual(self.check(records, graph=[welcome()[0]]), (0, []))
        self.assertEqual(self.check(records, graph=[welcome()[0], stale[0]])[0], 1)


    def test_one_room_as_its_library_is_made(self):
        # Only the target's own objects, and of those only the ones it makes
        # now: another room's fault waits for its own library, or for the
        # check before a program links.
        welcome_fault = welcome("SOURCE/app/Core/Preferences.hpp")
        library_fault = (LIBRARY_OBJECT, ["SOURCE/kit/Tools/Table.hpp"])
        stale = ("kit/CMakeFiles/vellquin_kit_library.dir/Unity/unity_1_cxx.cxx.o", ["SOURCE/kit/Tools/Table.hpp"])
        self.assertEqual(self.check([welcome_fault, stale], target="vellquin_kit_library"), (0, []))
        self.assertEqual(self.check([welcome_fault, library_fault], target="vellquin_kit_library"),
                         (1, [f"kit/Library read kit/Tools/Table.hpp (kit/Library does not reach kit/Tools along "
                              f"the list), compiling {LIBRARY_OBJECT}"]))
        self.assertEqual(self.check([welcome_fault, library_fault], target="vellquin_feature_welcome")[0], 1)


if __name__ == "__main__":
    unittest.main()
