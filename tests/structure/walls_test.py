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
  (room_edges.py) rejects the include, in a copy of the source tree, and so
  an include the compiler alone would take (a relative path past the
  include roots, a browser header outside its port).

In this build every object waits for that check (build.ninja), and every
room's library runs the compiled and the linked checks each time it is made.

And on a small project built with the same rooms (cmake/Rooms.cmake), each
escape fails the build: an include past the include roots, before anything
compiles; an include across a wall in a header generated outside the tree,
in a kit room or an app room, built alone after a good build; a function of
a room the line does not give, declared by hand.

  walls_test.py SOURCE_ROOT BUILD_DIR [WallsTest | RoomFixtureTest]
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


def ninja_inputs(path):
    """{output: [every input, explicit, implicit and order-only]} of a
    build.ninja's build lines, read as Ninja reads them."""
    text = path.read_text(encoding="utf-8").replace("$\n", "")
    graph = {}
    for line in text.splitlines():
        if not line.startswith("build "):
            continue
        # "$ " and "$:" are a space and a colon within a path.
        line = line.removeprefix("build ").replace("$ ", "\0").replace("$:", "\1")
        outputs, _, inputs = line.partition(":")
        words = [word.replace("\0", " ").replace("\1", ":") for word in inputs.split()[1:]]
        words = [word for word in words if word not in ("|", "||", "|@")]
        for output in outputs.split():
            if output != "|":
                graph[output.replace("\0", " ").replace("\1", ":")] = words
    return graph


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

    def found(self, room, names):
        """Which of `names` ("..." or <...>) the room's own compile command
        finds: one preprocessing run of a probe that asks __has_include of
        each, which searches as #include does and reads none of them."""
        directory, arguments = self.commands[room]
        # Less the output, the source and the precompiled header (GCC's
        # -include, Clang's -Xclang pairs), each with its value.
        kept = []
        at = 0
        while at < len(arguments):
            argument = arguments[at]
            if argument in ("-o", "-c", "-include"):
                at += 2
            elif argument == "-Xclang" and arguments[at + 1:at + 2] in (["-include"], ["-include-pch"]):
                at += 4
            else:
                kept.append(argument)
                at += 1
        probe = "".join(f"#if __has_include({name})\nprobe {index} found\n#else\nprobe {index} missing\n#endif\n"
                        for index, name in enumerate(names))
        with tempfile.TemporaryDirectory() as scratch:
            source = pathlib.Path(scratch) / "probe.cpp"
            source.write_text(probe)
            run = subprocess.run(kept + ["-E", "-P", str(source)], cwd=directory, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        answers = dict(re.findall(r"^probe (\d+) (found|missing)$", run.stdout, re.MULTILINE))
        self.assertEqual(len(answers), len(names), run.stdout)
        return {name: answers[str(index)] == "found" for index, name in enumerate(names)}

    def test_a_room_does_not_find_the_headers_of_a_room_it_may_not_use(self):
        for room, allowed, forbidden in WALLS:
            self.assertIn(room, self.commands, f"no compile command of {target(room)}")
            # A header of a room it may use is found, so a broken command
            # cannot pass for a wall.
            usable = f"<{self.header(allowed)}>"
            unusable = [line.format(self.header(other)).removeprefix("#include ").strip()
                        for other in forbidden for line in FORMS.values()]
            found = self.found(room, [usable, *unusable])
            with self.subTest(room=room, allowed=allowed):
                self.assertTrue(found[usable], usable)
            for name in unusable:
                with self.subTest(room=room, forbidden=name):
                    self.assertFalse(found[name], name)

    def test_the_walls_check_rejects_an_include_across_a_wall(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree = pathlib.Path(scratch)
            sources = shutil.ignore_patterns("*.png", "*.svg", "*.json", "*.txt")
            for top in ("app", "kit", "server"):
                shutil.copytree(self.source_root / top, tree / top, ignore=sources)
            (tree / "docs").mkdir()
            shutil.copy(self.source_root / "docs" / "ARCHITECTURE.md", tree / "docs")
            # Includes the compiler alone would take: the root's source
            # climbing to the browser's folder, or naming a file of it
            # outside its port.
            including = tree / "app" / "App" / "MainMenu.cpp"
            including.write_text("".join(line for line, _ in PAST_THE_PORT) + including.read_text(encoding="utf-8"))
            for form, line in FORMS.items():
                with self.subTest(form=form):
                    expected = [fault for _, fault in PAST_THE_PORT]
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

    def test_every_object_waits_for_the_walls_check(self):
        # The kit's, the server's, the tools' and the tests' too, not just
        # the rooms': each compile's inputs, followed through build.ninja,
        # reach the check's stamp.
        if cache_value(self.build_dir, "CMAKE_GENERATOR") != "Ninja":
            self.skipTest("reads build.ninja")
        inputs = ninja_inputs(self.build_dir / "build.ninja")
        objects = sorted(output for output in inputs if output.endswith((".o", ".gch")))
        self.assertTrue(any("/vellquin_kit_support.dir/" in name for name in objects), objects)
        self.assertTrue(any("/vellquin-mcp.dir/" in name for name in objects), objects)
        waits = {}

        def reaches_the_check(node, trail=()):
            if node not in waits:
                if node in trail:
                    return False
                waits[node] = node == "walls.stamp" or any(reaches_the_check(other, trail + (node,))
                                                          for other in inputs.get(node, ()))
            return waits[node]
        for name in objects:
            with self.subTest(waits=name):
                self.assertTrue(reaches_the_check(name))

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
                # Reading only what ninja made before it.
                self.assertRegex(post.group(1), rf"room_checks\.py .* --target {re.escape(name)} --after "
                                                rf"{re.escape(archive)}( |$)")
        # A program's or a module's own objects, each time what holds them
        # links: by themselves, or in the pass over every room.
        edges = graph.split("\nbuild ")
        for fields in targets:
            name, archive, objects = fields[0], fields[2], fields[3].split(";") if len(fields) > 3 else []
            if archive:
                continue
            with self.subTest(target=name):
                first = os.path.relpath(next(path for path in objects if path.endswith(".o")), self.build_dir)
                checks = [re.search(r"^  PRE_LINK = .*room_checks\.py ([^&]*)", edge, re.MULTILINE)
                          for edge in edges if re.match(rf"[^\n]*: \S+ [^\n]*{re.escape(first)}( |$)", edge)]
                checks = [check.group(1) for check in checks if check]
                self.assertTrue(checks, f"nothing that links {first} checks it")
                for check in checks:
                    self.assertRegex(check, rf"--target {re.escape(name)}( |$)|^(?!.*--target)")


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
# As vellquin-mcp: a room whose line gives the whole kit, linking one
# part of it.
add_library(fixture_kit_part INTERFACE)
target_link_libraries(fixture_kit_part INTERFACE fixture_kit_support)
add_library(fixture_server STATIC server/Main.cpp)
target_link_libraries(fixture_server PUBLIC fixture_kit_part)
vellquin_room_library(fixture_server server)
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
server:        kit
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
    "server/Main.cpp": '#include "Support/Text.hpp"\nint serve() { return vellquin::text(); }\n',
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
                if re.match(r"^(\S+ read |\S+ calls |\S+ -> |\S+ links |\S+ climbs )", line)]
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

    def test_the_build_refuses_an_include_the_compiler_would_take_before_compiling(self):
        # A relative path past the include roots finds Core's header beside
        # the platform's folder: only the walls check stands in the way, and
        # it runs before any object compiles.
        objects = {path: path.stat().st_mtime_ns for path in self.build.rglob("*.o")}
        self.assertTrue(objects)
        self.write("app/Platform/Log.cpp", '#include "Platform/Log.hpp"\n#include "../Core/Settings.hpp"\n'
                                           "int vellquin::log() { return text(); }\n")
        code, said = self.built()
        self.assertNotEqual(code, 0)
        self.assertIn('Platform climbs out of its room with "..": app/Platform/Log.cpp includes "../Core/Settings.hpp"',
                      said)
        compiled = [path.name for path, made in objects.items() if path.stat().st_mtime_ns != made]
        self.assertEqual(compiled, [], said)

    def test_a_kit_room_is_refused_an_include_before_it_compiles(self):
        objects = {path: path.stat().st_mtime_ns for path in self.build.rglob("*.o")}
        self.write("kit/Library/Bar.cpp", '#include "Library/Bar.hpp"\n#include "Tools/Table.hpp"\n'
                                          "int vellquin::bar() { return text() + 1; }\n")
        code, said = self.built()
        self.assertNotEqual(code, 0)
        self.assertIn('kit/Library -> kit/Tools is not allowed: kit/Library/Bar.cpp includes "Tools/Table.hpp"', said)
        compiled = [path.name for path, made in objects.items() if path.stat().st_mtime_ns != made]
        self.assertEqual(compiled, [], said)

    def test_a_rooms_check_reads_no_library_ninja_makes_beside_it(self):
        # kit/Tools is on the server's line but not among what it links, so
        # ninja may be writing it while the server's library is made: a
        # half-written archive. The server's check leaves it to the pass
        # over every room.
        tools = self.build / "kit" / "libfixture_kit_tools.a"
        self.addCleanup(tools.unlink)
        tools.write_bytes(b"!<arch>\n/               0           0     0     644     4096      `\n\x7fELF")
        self.write("server/Main.cpp", '#include "Support/Text.hpp"\nint serve() { return vellquin::text() + 1; }\n')
        self.assertEqual(self.built("fixture_server"), (0, ""))

    def test_another_generator_is_refused(self):
        run = subprocess.run(["cmake", "-S", str(self.source), "-B", str(self.build.with_name("make")),
                              "-G", "Unix Makefiles", "-Wno-dev",
                              f"-DCMAKE_CXX_COMPILER={cache_value(self.build_dir, 'CMAKE_CXX_COMPILER')}"],
                             capture_output=True, text=True)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("configure with -G Ninja", run.stderr.replace("\n", " "))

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
            # The platform's own check reads only what ninja made before it,
            # where Core is not: the project's name alone is refused.
            ("in the project's namespace", settings, False,
             "Platform calls vellquin::settings(), which none of the rooms its line gives defines (in "),
            # Any other name is known as Core's in the pass over every room
            # before the program links.
            ("with a C name", 'extern "C" int core_value();\nint vellquin::log() { return text() + core_value(); }\n',
             False, "Platform calls core_value, of Core, which its line does not give (in "),
            ("before the room that defines it is made", settings, True,
             "Platform calls vellquin::settings(), which none of the rooms its line gives defines (in "),
        ]
        for name, text, fresh, fault in cases:
            with self.subTest(name):
                self.write("app/Platform/Log.cpp", '#include "Platform/Log.hpp"\n' + text)
                if fresh:
                    (self.build / "app" / "libfixture_core.a").unlink()
                code, said = self.built("fixture_platform" if fresh else None)
                self.assertNotEqual(code, 0)
                self.assertIn(fault, said)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    for case in (WallsTest, RoomFixtureTest):
        case.source_root = pathlib.Path(sys.argv[1]).resolve()
        case.build_dir = pathlib.Path(sys.argv[2]).resolve()
    # One group of cases (WallsTest, RoomFixtureTest), or both.
    unittest.main(argv=sys.argv[:1] + sys.argv[3:4])
