#!/usr/bin/env python3
"""The walls between the app's rooms hold in the build, for the pairs that
once compiled across a wall because a room saw everything its rooms link.

For each pair and each include form (`"..."` and `<...>`):
- the room's own compile command, from the build's compile_commands.json,
  does not find the other room's header (while a header of a room it may
  use is found, so a broken command cannot pass for a wall);
- the walls check the build runs before it compiles a room
  (room_edges.py) rejects the include, in a copy of the source tree.

And the build itself refuses an include the compiler alone would take (a
relative path past the include roots, a browser header outside its port):
the project copied with such an include, configured afresh and built,
fails on the walls check before any object compiles.

  walls_test.py SOURCE_ROOT BUILD_DIR
"""

import json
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
]
FORMS = {"quoted": '#include "{}"\n', "angled": "#include <{}>\n"}


def folder(room):
    return f"{room}" if room in ("Core", "UI", "Platform", "App") else f"Features/{room}"


def target(room):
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
        headers = sorted((self.source_root / "app" / folder(room)).glob("*.hpp"))
        self.assertTrue(headers, f"{room} has no header")
        return f"{folder(room)}/{headers[0].name}"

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
                        probe = tree / "app" / folder(room) / "WallProbe.cpp"
                        probe.write_text("".join(line.format(self.header(other)) for other in forbidden))
                        probes.append(probe)
                        for other in forbidden:
                            written = line.format(self.header(other)).removeprefix("#include ").strip()
                            expected.append(f"{room} -> {other} is not allowed: "
                                            f"{probe.relative_to(tree)} includes {written}")
                    run = subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True, text=True)
                    for probe in probes:
                        probe.unlink()
                    self.assertEqual(sorted(run.stdout.splitlines()), sorted(expected))
                    self.assertEqual(run.returncode, 1)

    def test_the_build_refuses_an_include_past_the_port_before_compiling(self):
        with tempfile.TemporaryDirectory() as scratch:
            source = pathlib.Path(scratch) / "source"
            build = pathlib.Path(scratch) / "build"
            source.mkdir()
            for top in ("app", "kit", "server", "tools", "data", "docs"):
                shutil.copytree(self.source_root / top, source / top)
            shutil.copytree(self.source_root / "tests" / "structure", source / "tests" / "structure")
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
                self.assertTrue(any("/vellquin_kit.dir/" in name for name in objects), objects)
                for name in objects:
                    with self.subTest(waits=name):
                        inputs = subprocess.run(ninja + ["-t", "inputs", name], capture_output=True, text=True,
                                                check=True).stdout
                        self.assertIn("tests/structure/room_edges.py", inputs)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    WallsTest.source_root = pathlib.Path(sys.argv[1]).resolve()
    WallsTest.build_dir = pathlib.Path(sys.argv[2]).resolve()
    unittest.main(argv=sys.argv[:1])
