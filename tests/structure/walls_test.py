#!/usr/bin/env python3
"""The walls between the rooms hold in the build, for the pairs that once
compiled across a wall because a room saw everything its rooms link, and for
the ways round the text check: a header generated outside the tree, a room
changed after a good build, a function of another room declared by hand.

For each pair and each include form (`"..."` and `<...>`):
- the room's own compile command, from the build's compile_commands.json,
  does not find the other room's header (while a header of a room it may
  use is found, so a broken command cannot pass for a wall); the kit's
  rooms too, each a library of its own;
- the walls check the build runs before it compiles a room
  (room_edges.py) rejects the include, in a copy of the source tree.

The build itself refuses an include the compiler alone would take (a
relative path past the include roots, a browser header outside its port):
the project copied with such an include, configured afresh and built,
fails on the walls check before any object compiles. Every room's library
runs the compiled and the linked checks each time it is made (build.ninja).

And on a small project built with the same rooms (cmake/Rooms.cmake), each
escape fails the build: an include across a wall in a header generated
outside the tree, in a kit room or an app room, built alone after a good
build; a function of a room the line does not give, declared by hand.

  walls_test.py SOURCE_ROOT BUILD_DIR
"""

import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("room_edges.py")

# Each room, a room it may use, and the rooms it may not.
WALLS = [
    ("Editor", "Opening", ["Core", "Proposals"]),
    ("MenuBar", "Opening", ["Proposals"]),
    ("Browser", "Opening", ["Icons", "Proposals"]),
    ("Welcome", "Editor", ["Icons", "Proposals"]),
    ("AssistantLink", "Proposals", ["Icons", "UI"]),
    # Inside the kit: kit/Tools uses kit/Library, so the first is a cycle.
    ("kit/Library", "kit/Support", ["kit/Tools", "kit/Keys"]),
    ("kit/Keys", "kit/Support", ["kit/Library", "kit/Storage"]),
    ("kit/Proposal", "kit/Library", ["kit/Links", "kit/Blocking"]),
]
FORMS = {"quoted": '#include "{}"\n', "angled": "#include <{}>\n"}


def folder(room):
    """The room's folder, under the folder its includes name it from."""
    if room.startswith("kit/"):
        return "kit", room.removeprefix("kit/")
    return "app", room if room in ("Core", "UI", "Platform", "App") else f"Features/{room}"


def target(room):
    if room.startswith("kit/"):
        return f"vellquin_kit_{room.removeprefix('kit/').lower()}"
    return f"vellquin_{room.lower()}" if room in ("Core", "UI", "Platform", "App") \
        else f"vellquin_feature_{room.lower()}"


# What a root's source may not include though it compiles: a relative path
# reaches past the port's include root to the room's own folder.
PAST_THE_PORT = [
    ('#include "../Features/Browser/BrowserWindowPlacement.hpp"\n',
     'App climbs out of its room with "..": app/App/MainMenu.cpp includes '
     '"../Features/Browser/BrowserWindowPlacement.hpp"'),
    ('#include "Features/Browser/BrowserWindowPlacement.hpp"\n',
     "App -> Browser outside the port of Browser: app/App/MainMenu.cpp includes "
     '"Features/Browser/BrowserWindowPlacement.hpp"'),
]


def cache_value(build_dir, name):
    for line in (build_dir / "CMakeCache.txt").read_text(encoding="utf-8").splitlines():
        key, _, value = line.partition("=")
        if key.split(":", 1)[0] == name:
            return value
    return None


class WallsTest(unittest.TestCase):
    source_root = None
    build_dir = None

    @classmethod
    def setUpClass(cls):
        commands = json.loads((cls.build_dir / "compile_commands.json").read_text(encoding="utf-8"))
        cls.commands = {}
        for entry in commands:
            arguments = entry.get("arguments") or shlex.split(entry["command"])
            for room, _, _ in WALLS:
                if f"CMakeFiles/{target(room)}.dir/" in " ".join(arguments):
                    cls.commands.setdefault(room, (entry["directory"], arguments))

    def header(self, room):
        top, name = folder(room)
        headers = sorted((self.source_root / top / name).rglob("*.hpp"))
        self.assertTrue(headers, f"{room} has no header")
        return headers[0].relative_to(self.source_root / top).as_posix()

    def preprocess(self, room, text):
        """Runs the room's compile command, preprocessing only, on a source
        holding `text`; returns the exit code and the compiler's message."""
        directory, arguments = self.commands[room]
        with tempfile.TemporaryDirectory() as scratch:
            probe = pathlib.Path(scratch) / "probe.cpp"
            probe.write_text(text)
            kept = []
            skip = False
            for argument in arguments:
                if skip:
                    skip = False
                    continue
                if argument in ("-o", "-c"):
                    skip = True
                    continue
                kept.append(argument)
            run = subprocess.run(kept + ["-E", "-o", "/dev/null", str(probe)], cwd=directory,
                                 capture_output=True, text=True)
            return run.returncode, run.stderr

    def test_a_room_does_not_find_the_headers_of_a_room_it_may_not_use(self):
        for room, allowed, forbidden in WALLS:
            self.assertIn(room, self.commands, f"no compile command of {target(room)}")
            with self.subTest(room=room, allowed=allowed):
                code, message = self.preprocess(room, FORMS["angled"].format(self.header(allowed)))
                self.assertEqual(code, 0, message)
            for form, line in FORMS.items():
                for other in forbidden:
                    with self.subTest(room=room, forbidden=other, form=form):
                        header = self.header(other)
                        code, message = self.preprocess(room, line.format(header))
                        self.assertNotEqual(code, 0)
                        # GCC's words, or Clang's.
                        self.assertRegex(message, f"{re.escape(header)}(: No such file or directory|' file not found)")

    def test_the_walls_check_rejects_an_include_across_a_wall(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree = pathlib.Path(scratch)
            sources = shutil.ignore_patterns("*.png", "*.svg", "*.json", "*.txt")
            for top in ("app", "kit", "server"):
                shutil.copytree(self.source_root / top, tree / top, ignore=sources)
            (tree / "docs").mkdir()
            shutil.copy(self.source_root / "docs" / "ARCHITECTURE.md", tree / "docs")
            for form, line in FORMS.items():
                with self.subTest(form=form):
                    expected = []
                    probes = []
                    for room, _, forbidden in WALLS:
                        probe = tree.joinpath(*folder(room)) / "WallProbe.cpp"
                        probe.write_text("".join(line.format(self.header(other)) for other in forbidden))
                        probes.append(probe)
                        for other in forbidden:
                            written = line.format(self.header(other)).removeprefix("#include ").strip()
                            expected.append(f"{room} -> {other} is not allowed: "
                                            f"{probe.relative_to(tree)} includes {written}")
                    run = subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True, text=True)
                    for probe in probes:
                        probe.unlink()
                    # A kit room reaching back makes a cycle, said once.
                    said = [line for line in run.stdout.splitlines() if not line.startswith("a cycle between rooms")]
                    self.assertEqual(sorted(said), sorted(expected))
                    self.assertEqual(run.returncode, 1)

    def test_the_build_refuses_an_include_past_the_port_before_compiling(self):
        with tempfile.TemporaryDirectory() as scratch:
            source = pathlib.Path(scratch) / "source"
            build = pathlib.Path(scratch) / "build"
            source.mkdir()
            for top in ("app", "kit", "server", "tools", "data", "docs"):
                shutil.copytree(self.source_root / top, source / top)
            shutil.copytree(self.source_root / "tests" / "structure", source / "tests" / "structure")
            shutil.copytree(self.source_root / "cmake", source / "cmake")
            shutil.copy(self.source_root / "CMakeLists.txt", source)
            tools = [f"-D{name}={cache_value(self.build_dir, name)}"
                     for name in ("CMAKE_C_COMPILER", "CMAKE_CXX_COMPILER", "CMAKE_MAKE_PROGRAM")]
            configure = subprocess.run(
                ["cmake", "-S", str(source), "-B", str(build), "-G", cache_value(self.build_dir, "CMAKE_GENERATOR"),
                 "-Wno-dev", "-DVELLQUIN_TESTS=OFF", *tools], capture_output=True, text=True)
            self.assertEqual(configure.returncode, 0, configure.stdout + configure.stderr)

            # As it is, the check passes: what fails below is the include.
            clean = subprocess.run(["cmake", "--build", str(build), "--target", "vellquin_walls"],
                                   capture_output=True, text=True)
            self.assertEqual(clean.returncode, 0, clean.stdout + clean.stderr)

            including = source / "app" / "App" / "MainMenu.cpp"
            including.write_text("".join(line for line, _ in PAST_THE_PORT) + including.read_text(encoding="utf-8"))
            run = subprocess.run(["cmake", "--build", str(build), "-j", "2"], capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0, run.stdout)
            for _, fault in PAST_THE_PORT:
                self.assertIn(fault, run.stdout)
            compiled = [path.name for path in build.rglob("*") if path.suffix in (".o", ".gch")]
            self.assertEqual(compiled, [], run.stdout)

            # Every object waits for the check, not just the rooms': the
            # kit's, the server's and the tools' too.
            if cache_value(self.build_dir, "CMAKE_GENERATOR") == "Ninja":
                ninja = [cache_value(self.build_dir, "CMAKE_MAKE_PROGRAM"), "-C", str(build)]
                targets = subprocess.run(ninja + ["-t", "targets", "all"], capture_output=True, text=True,
                                         check=True).stdout.splitlines()
                objects = [line.split(":", 1)[0] for line in targets
                           if line.split(":", 1)[0].endswith((".o", ".gch"))]
                self.assertTrue(any("/vellquin_kit_support.dir/" in name for name in objects), objects)
                for name in objects:
                    with self.subTest(waits=name):
                        inputs = subprocess.run(ninja + ["-t", "inputs", name], capture_output=True, text=True,
                                                check=True).stdout
                        self.assertIn("tests/structure/room_edges.py", inputs)


    def test_every_room_is_checked_as_its_library_is_made(self):
        targets = [line.split("\t") for line in
                   (self.build_dir / "room-targets.txt").read_text(encoding="utf-8").splitlines()]
        rooms = {fields[1] for fields in targets}
        # Every folder with sources is a room's.
        for top, pattern in (("kit", "*/"), ("app", "*/"), ("app/Features", "*/")):
            for path in sorted((self.source_root / top).glob(pattern)):
                if path.name == "Features" or not any(path.rglob("*.cpp")):
                    continue
                room = f"kit/{path.name}" if top == "kit" else path.name
                with self.subTest(room=room):
                    self.assertIn(room, rooms)
        graph = (self.build_dir / "build.ninja").read_text(encoding="utf-8")
        for fields in targets:
            name, archive = fields[0], fields[2]
            if not archive:
                continue
            with self.subTest(target=name):
                edge = re.search(rf"^build {re.escape(os.path.relpath(archive, self.build_dir))}:.*?\n\n",
                                 graph, re.MULTILINE | re.DOTALL)
                self.assertIsNotNone(edge, f"no rule makes {archive}")
                post = re.search(r"^  POST_BUILD = (.*)$", edge.group(0), re.MULTILINE)
                self.assertIsNotNone(post, edge.group(0))
                self.assertRegex(post.group(1), rf"room_checks\.py .* --target {re.escape(name)}( |$)")


# A project of six tiny rooms built with the build's rooms (cmake/Rooms.cmake)
# and checks: three kit rooms, the platform, Core and the root, and a
# program that holds them.
FIXTURE = {
    "CMakeLists.txt": """\
cmake_minimum_required(VERSION 3.25)
project(Rooms CXX)
include(ROOMS_MODULE)
add_subdirectory(kit)
add_subdirectory(app)
vellquin_rooms_finish()
""",
    "kit/CMakeLists.txt": """\
vellquin_room(fixture_kit_support Support ROOM kit/Support GLOB)
vellquin_room(fixture_kit_library Library ROOM kit/Library GLOB LINKS fixture_kit_support)
target_include_directories(fixture_kit_library PRIVATE ${PROJECT_BINARY_DIR}/generated)
vellquin_room(fixture_kit_tools Tools ROOM kit/Tools GLOB LINKS fixture_kit_library fixture_kit_support)
add_library(vellquin_kit INTERFACE)
target_include_directories(vellquin_kit INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vellquin_kit INTERFACE fixture_kit_tools fixture_kit_library fixture_kit_support)
""",
    "app/CMakeLists.txt": """\
vellquin_room(fixture_platform Platform GLOB LINKS vellquin_kit)
target_include_directories(fixture_platform PRIVATE ${PROJECT_BINARY_DIR}/generated)
vellquin_room(fixture_core Core GLOB LINKS fixture_platform)
vellquin_room(fixture_app App GLOB LINKS fixture_platform fixture_core)
add_executable(program main.cpp)
target_link_libraries(program PRIVATE fixture_app)
vellquin_check_program(program App EVERY_ROOM)
""",
    "docs/ARCHITECTURE.md": """\
# Map

## Rooms and the edges between them

```
App:           Core Platform kit
Core:          Platform kit
Platform:      kit
kit/Library:   kit/Support
kit/Support:
kit/Tools:     kit/Library kit/Support
```
""",
    "kit/Support/Text.hpp": "#pragma once\nnamespace vellquin { int text(); }\n",
    "kit/Support/Text.cpp": '#include "Support/Text.hpp"\nint vellquin::text() { return 1; }\n',
    "kit/Library/Bar.hpp": '#pragma once\n#include "Support/Text.hpp"\nnamespace vellquin { int bar(); }\n',
    "kit/Library/Bar.cpp": '#include "Library/Bar.hpp"\nint vellquin::bar() { return text() + 1; }\n',
    "kit/Tools/Table.hpp": '#pragma once\n#include "Library/Bar.hpp"\nnamespace vellquin { int table(); }\n',
    "kit/Tools/Table.cpp": '#include "Tools/Table.hpp"\n#include "Support/Text.hpp"\n'
                           'int vellquin::table() { return bar() + text(); }\n',
    "app/Platform/Log.hpp": '#pragma once\n#include "Support/Text.hpp"\nnamespace vellquin { int log(); }\n',
    "app/Platform/Log.cpp": '#include "Platform/Log.hpp"\nint vellquin::log() { return text(); }\n',
    "app/Core/Settings.hpp": '#pragma once\n#include "Platform/Log.hpp"\nnamespace vellquin { int settings(); }\n',
    "app/Core/Settings.cpp": '#include "Core/Settings.hpp"\n#include "Support/Text.hpp"\n'
                             'int vellquin::settings() { return log() + text(); }\n'
                             'extern "C" int core_value() { return 2; }\n',
    "app/App/Root.hpp": '#pragma once\nnamespace vellquin { int root(); }\n',
    "app/App/Root.cpp": '#include "App/Root.hpp"\n#include "Core/Settings.hpp"\n#include "Platform/Log.hpp"\n'
                        '#include "Support/Text.hpp"\n'
                        'int vellquin::root() { return settings() + log() + text(); }\n',
    "app/main.cpp": '#include "App/Root.hpp"\nint main() { return vellquin::root() == 0; }\n',
}


class RoomFixtureTest(unittest.TestCase):
    """Each escape on the small project: the build fails, and names it. One
    project for the cases, built once; each case puts back what it changed."""
    source_root = None
    build_dir = None

    @classmethod
    def setUpClass(cls):
        if cache_value(cls.build_dir, "CMAKE_GENERATOR") != "Ninja":
            raise unittest.SkipTest("the compiled and linked checks read Ninja's deps log")
        cls.scratch = tempfile.TemporaryDirectory()
        cls.source = pathlib.Path(cls.scratch.name) / "source"
        cls.build = pathlib.Path(cls.scratch.name) / "build"
        for name, text in FIXTURE.items():
            path = cls.source / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text.replace("ROOMS_MODULE", str(cls.source_root / "cmake" / "Rooms.cmake")))
        cls.configure = subprocess.run(
            ["cmake", "-S", str(cls.source), "-B", str(cls.build), "-G", "Ninja", "-Wno-dev",
             f"-DCMAKE_CXX_COMPILER={cache_value(cls.build_dir, 'CMAKE_CXX_COMPILER')}",
             f"-DCMAKE_MAKE_PROGRAM={cache_value(cls.build_dir, 'CMAKE_MAKE_PROGRAM')}"],
            capture_output=True, text=True)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def setUp(self):
        self.assertEqual(self.configure.returncode, 0, self.configure.stdout + self.configure.stderr)
        # As it is, it builds: what fails below is the change.
        self.assertEqual(self.built(), (0, ""))

    def built(self, target=None):
        """The build's exit code and what its checks said."""
        run = subprocess.run(["cmake", "--build", str(self.build), "-j", "2"] + (["--target", target] if target else []),
                             capture_output=True, text=True)
        said = [line for line in run.stdout.splitlines()
                if re.match(r"^(\S+ read |\S+ calls |\S+ -> |\S+ links )", line)]
        if run.returncode != 0 and not said:
            said = [run.stdout + run.stderr]
        return run.returncode, "\n".join(said)

    def write(self, name, text):
        path = self.source / name
        self.addCleanup(path.write_text, path.read_text())
        path.write_text(text)

    def generated(self, text):
        """A header generated outside the tree, on the include path of the
        platform and of kit/Library."""
        path = self.build / "generated" / "Glue.hpp"
        path.parent.mkdir(exist_ok=True)
        path.write_text(text)
        self.addCleanup(path.unlink)

    def test_an_include_in_a_header_generated_outside_the_tree_fails_its_room_built_alone(self):
        # The text check cannot see the header; the room's compile read
        # Core's file, and the room's library is checked as it is made,
        # the second time too.
        self.generated(f'#pragma once\n#include "{self.source / "app/Core/Settings.hpp"}"\n')
        self.write("app/Platform/Log.cpp", '#include "Platform/Log.hpp"\n#include "Glue.hpp"\n'
                                           "int vellquin::log() { return text(); }\n")
        fault = "Platform read app/Core/Settings.hpp (Platform does not reach Core along the list), compiling "
        for attempt in (1, 2):
            with self.subTest(attempt=attempt):
                code, said = self.built("fixture_platform")
                self.assertNotEqual(code, 0)
                self.assertIn(fault, said)

    def test_a_kit_room_that_reads_a_kit_room_its_line_does_not_give_fails(self):
        # kit/Tools uses kit/Library: kit/Library reading kit/Tools is a cycle.
        self.generated(f'#pragma once\n#include "{self.source / "kit/Tools/Table.hpp"}"\n')
        self.write("kit/Library/Bar.cpp", '#include "Library/Bar.hpp"\n#include "Glue.hpp"\n'
                                          "int vellquin::bar() { return text() + 1; }\n")
        code, said = self.built("fixture_kit_library")
        self.assertNotEqual(code, 0)
        self.assertIn("kit/Library read kit/Tools/Table.hpp (kit/Library does not reach kit/Tools along the list)",
                      said)

    def test_a_function_of_a_room_the_line_does_not_give_declared_by_hand_fails(self):
        settings = "namespace vellquin { int settings(); }\nint vellquin::log() { return text() + settings(); }\n"
        cases = [
            # Core's library is made: its function is known as Core's.
            ("in the project's namespace", settings, False,
             "Platform calls vellquin::settings(), of Core, which its line does not give (in "),
            ("with a C name", 'extern "C" int core_value();\nint vellquin::log() { return text() + core_value(); }\n',
             False, "Platform calls core_value, of Core, which its line does not give (in "),
            # Not made yet (a fresh build makes the platform first): the
            # project's name alone is refused.
            ("before the room that defines it is made", settings, True,
             "Platform calls vellquin::settings(), which none of the rooms its line gives defines (in "),
        ]
        for name, text, fresh, fault in cases:
            with self.subTest(name):
                self.write("app/Platform/Log.cpp", '#include "Platform/Log.hpp"\n' + text)
                if fresh:
                    (self.build / "app" / "libfixture_core.a").unlink()
                code, said = self.built("fixture_platform")
                self.assertNotEqual(code, 0)
                self.assertIn(fault, said)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    for case in (WallsTest, RoomFixtureTest):
        case.source_root = pathlib.Path(sys.argv[1]).resolve()
        case.build_dir = pathlib.Path(sys.argv[2]).resolve()
    unittest.main(argv=sys.argv[:1])
