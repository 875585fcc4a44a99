#!/usr/bin/env python3
"""The one-file-at-a-time check on a small tree: a unity batch whose second
file leans on a header only the first includes, as a build tree lists it."""

import json
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("compile_alone.py")

HEADER = "#pragma once\nstruct Palette { int colours = 3; };\n"
FIRST = '#include "Palette.hpp"\nint first() { return Palette{}.colours; }\n'
SECOND_LEANING = "#include <string>\nint second() { return Palette{}.colours + int(std::string().size()); }\n"
SECOND_WHOLE = '#include "Palette.hpp"\n' + SECOND_LEANING


class CompileAloneTest(unittest.TestCase):
    def run_check(self, second, precompiled=None):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / "src").mkdir()
            (root / "src/Palette.hpp").write_text(HEADER)
            (root / "src/first.cpp").write_text(FIRST)
            (root / "src/second.cpp").write_text(second)
            batch = root / "build/CMakeFiles/colours.dir/Unity/unity_0_cxx.cxx"
            batch.parent.mkdir(parents=True)
            batch.write_text("".join(f'#include "{root}/src/{name}"\n' for name in ("first.cpp", "second.cpp")))
            command = f"/usr/bin/c++ -I{root}/src -O2 -g1 -Werror -std=c++20 -o unity_0.o -c {batch}"
            if precompiled:
                # The target's precompiled header, as CMake writes it for
                # GCC or for Clang, holds the header the second file leans on.
                header = batch.parent.parent / "cmake_pch.hxx"
                header.write_text('#pragma GCC system_header\n#include "Palette.hpp"\n')
                included = {"gcc": f"-include {header}",
                            "clang": f"-Xclang -include-pch -Xclang {header}.pch -Xclang -include -Xclang {header}"}
                command = command.replace(" -o ", f" -Winvalid-pch {included[precompiled]} -o ")
            (root / "build/compile_commands.json").write_text(
                json.dumps([{"directory": str(root / "build"), "command": command, "file": str(batch)}]))
            # The batch itself compiles: the unity build cannot see the fault.
            unity = subprocess.run(["clang++", "-std=c++20", f"-I{root}/src", "-fsyntax-only", str(batch)],
                                   capture_output=True, text=True)
            self.assertEqual(unity.returncode, 0, unity.stderr)
            return subprocess.run([sys.executable, str(CHECK), "--libraries", "string", str(root / "build")],
                                  capture_output=True, text=True)

    def test_a_file_leaning_on_its_batch_fails_by_name(self):
        done = self.run_check(SECOND_LEANING)
        self.assertEqual(done.returncode, 1)
        self.assertIn("second.cpp does not compile on its own", done.stderr)
        self.assertNotIn("first.cpp does not compile", done.stderr)
        self.assertIn("2 sources checked one at a time, 1 failed", done.stdout)

    def test_a_file_leaning_on_the_targets_precompiled_header_fails_by_name(self):
        for compiler in ("gcc", "clang"):
            with self.subTest(compiler=compiler):
                done = self.run_check(SECOND_LEANING, precompiled=compiler)
                self.assertEqual(done.returncode, 1)
                self.assertIn("second.cpp does not compile on its own", done.stderr)
                self.assertIn("2 sources checked one at a time, 1 failed", done.stdout)

    def test_a_toolkit_class_named_ahead_by_the_header_included_fails(self):
        # gtkmm/widget.h names Gtk::Root ahead; its whole class is in
        # gtkmm/root.h, which the file does not include.
        flags = subprocess.run(["pkg-config", "--cflags", "gtkmm-4.0"], capture_output=True, text=True)
        if flags.returncode != 0:
            self.skipTest("gtkmm-4.0 is not installed")
        source = ("#include <gtkmm/widget.h>\n"
                  "bool rooted(Gtk::Widget& w) { return dynamic_cast<Gtk::Widget*>(w.get_root()) != nullptr; }\n")
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / "src").mkdir()
            (root / "src/rooted.cpp").write_text(source)
            (root / "build").mkdir()
            command = f"/usr/bin/c++ {flags.stdout.strip()} -std=c++20 -o rooted.o -c {root}/src/rooted.cpp"
            (root / "build/compile_commands.json").write_text(
                json.dumps([{"directory": str(root / "build"), "command": command, "file": f"{root}/src/rooted.cpp"}]))
            done = subprocess.run([sys.executable, str(CHECK), str(root / "build")], capture_output=True, text=True)
        self.assertEqual(done.returncode, 1, done.stdout)
        self.assertIn("rooted.cpp does not compile on its own", done.stderr)

    def test_a_file_that_includes_what_it_uses_passes(self):
        done = self.run_check(SECOND_WHOLE)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("2 sources checked one at a time, 0 failed", done.stdout)


if __name__ == "__main__":
    if not shutil.which("clang++"):
        print("skipped: clang++ is not installed")
        sys.exit(77)
    unittest.main()
