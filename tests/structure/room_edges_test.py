#!/usr/bin/env python3
"""The room check on small trees: each case a tree, a list, and the faults
the check must report (none for a tree that keeps to its list)."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("room_edges.py")

# A kit folder, the platform, a feature and the root, as a tree keeps them.
TREE = {
    "kit/Support/Text.hpp": "",
    "kit/Library/Bar.hpp": '#include "Support/Text.hpp"\n',
    "app/Platform/Log.hpp": '#include "Support/Text.hpp"\n',
    "app/Features/Icons/Renderer.hpp": '#include "Platform/Log.hpp"\n#include "Library/Bar.hpp"\n',
    "app/Features/Icons/Renderer.cpp": '#include "Features/Icons/Renderer.hpp"\n#include <string>\n',
    "app/App/Root.cpp": '#include "Features/Icons/Renderer.hpp"\n#include "generated-glue.h"\n',
    "app/main.cpp": '#include "Platform/Log.hpp"\n',
    "server/main.cpp": '#include "Local.hpp"\n#include "Library/Bar.hpp"\n',
    "server/Local.hpp": "",
}
LIST = """\
App:           Icons Platform
Icons:         Platform kit
Platform:      kit
kit/Library:   kit/Support
kit/Support:
server:        kit
"""


def architecture(listing):
    return f"# Map\n\n## Rooms and the edges between them\n\nText.\n\n```\n{listing}```\n\n## Next\n"


class RoomEdgesTest(unittest.TestCase):
    def check(self, tree, listing, links=None):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            for name, text in {**tree, "docs/ARCHITECTURE.md": architecture(listing)}.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text)
            arguments = [sys.executable, str(CHECK), str(root)]
            if links is not None:
                (root / "links.txt").write_text(links)
                arguments.append(str(root / "links.txt"))
            run = subprocess.run(arguments, capture_output=True, text=True)
            return run.returncode, run.stdout.splitlines()

    def test_cases(self):
        cases = [
            ("a tree that keeps to its list", TREE, LIST, []),
            ("an include across an undeclared wall",
             {**TREE, "app/Platform/Log.hpp": '#include "Features/Icons/Renderer.hpp"\n'},
             LIST.replace("Platform:      kit", "Platform:"),
             ["Platform -> Icons is not allowed: app/Platform/Log.hpp includes \"Features/Icons/Renderer.hpp\"",
              "a cycle between rooms: Icons -> Platform -> Icons"]),
            ("the same include written with angle brackets",
             {**TREE, "app/Platform/Log.hpp": '#include <Features/Icons/Renderer.hpp>\n'},
             LIST.replace("Platform:      kit", "Platform:"),
             ["Platform -> Icons is not allowed: app/Platform/Log.hpp includes <Features/Icons/Renderer.hpp>",
              "a cycle between rooms: Icons -> Platform -> Icons"]),
            ("a listed edge that no longer exists", TREE, LIST.replace("App:           Icons Platform",
                                                                      "App:           Icons Platform kit"),
             ["App -> kit is listed but no longer exists"]),
            ("a room the list does not know",
             {**TREE, "app/Core/Settings.hpp": '#include "Platform/Log.hpp"\n'}, LIST,
             ["room Core is not in the list"]),
            ("a room listed without sources", TREE, LIST + "Welcome:       Icons\n",
             ["the list names room Welcome, which has no sources"]),
            ("a room's file outside its port",
             {**TREE, "app/Features/Icons/Drawing.hpp": ""},
             LIST + "Icons port:    Renderer.hpp\n", []),
            ("an include of a room's file outside its port",
             {**TREE, "app/Features/Icons/Drawing.hpp": "",
              "app/App/Root.cpp": '#include "Features/Icons/Renderer.hpp"\n#include <Features/Icons/Drawing.hpp>\n'},
             LIST + "Icons port:    Renderer.hpp\n",
             ["App -> Icons outside the port of Icons: app/App/Root.cpp includes <Features/Icons/Drawing.hpp>"]),
            ("a port of a room without sources", TREE, LIST + "Welcome port:  Intro.hpp\n",
             ["the list names a port of room Welcome, which has no sources"]),
            ("a relative include out of the room, to a room it may use",
             {**TREE, "app/App/Root.cpp": '#include "../Features/Icons/Renderer.hpp"\n'}, LIST,
             ['App climbs out of its room with "..": app/App/Root.cpp includes "../Features/Icons/Renderer.hpp"']),
            ("a relative include that stays in its room",
             {**TREE, "app/Features/Icons/Parts/Shape.hpp": '#include "../Renderer.hpp"\n'}, LIST, []),
            # Includes read as the preprocessor reads them: each of these
            # once passed the check and compiled.
            ("an include with a comment before its name",
             {**TREE, "app/Platform/Log.hpp": '#include /* the icons */ "Features/Icons/Renderer.hpp"\n'},
             LIST.replace("Platform:      kit", "Platform:"),
             ['Platform -> Icons is not allowed: app/Platform/Log.hpp includes "Features/Icons/Renderer.hpp"',
              "a cycle between rooms: Icons -> Platform -> Icons"]),
            ("an include continued on the next line",
             {**TREE, "app/Platform/Log.hpp": '#include \\\n  "Features/Icons/Renderer.hpp"\n'},
             LIST.replace("Platform:      kit", "Platform:"),
             ['Platform -> Icons is not allowed: app/Platform/Log.hpp includes "Features/Icons/Renderer.hpp"',
              "a cycle between rooms: Icons -> Platform -> Icons"]),
            ("an include written with the digraph",
             {**TREE, "app/Platform/Log.hpp": '%:include <Features/Icons/Renderer.hpp>\n'},
             LIST.replace("Platform:      kit", "Platform:"),
             ["Platform -> Icons is not allowed: app/Platform/Log.hpp includes <Features/Icons/Renderer.hpp>",
              "a cycle between rooms: Icons -> Platform -> Icons"]),
            ("an include from a file of another suffix",
             {**TREE, "app/Platform/Log.inl": '#include "Features/Icons/Renderer.hpp"\n'}, LIST,
             ['Platform -> Icons is not allowed: app/Platform/Log.inl includes "Features/Icons/Renderer.hpp"',
              "a cycle between rooms: Icons -> Platform -> Icons"]),
            ("an include named by a macro",
             {**TREE, "app/Platform/Log.hpp": '#include "Support/Text.hpp"\n#define ICONS "Features/Icons/Renderer.hpp"\n#include ICONS\n'},
             LIST,
             ["Platform includes a file by a name the check cannot read (name it in quotes or angle brackets): "
              "app/Platform/Log.hpp: #include ICONS"]),
            ("includes in comments and raw strings, which are none",
             {**TREE, "app/Platform/Log.hpp": '#include "Support/Text.hpp"\n'
                                              '// #include "Features/Icons/Renderer.hpp"\n'
                                              '/*\n#include "Features/Icons/Renderer.hpp"\n*/\n'
                                              'auto text = R"(\n#include "Features/Icons/Renderer.hpp"\n)";\n'
                                              'auto wide = LR"x(\n#include "Features/Icons/Renderer.hpp"\n)x";\n'
                                              'auto utf8 = u8R"(\n#include "Features/Icons/Renderer.hpp"\n)";\n'
                                              "int many = 1'000; #include ignored\n"},
             LIST, []),
            ("an include between two strings that only look like a raw one",
             {**TREE, "app/Platform/Log.hpp": '#include "Support/Text.hpp"\n#define XR\nauto open = XR"(";\n'
                                              '#include "Features/Icons/Renderer.hpp"\nauto close = ")";\n'},
             LIST,
             ['Platform -> Icons is not allowed: app/Platform/Log.hpp includes "Features/Icons/Renderer.hpp"',
              "a cycle between rooms: Icons -> Platform -> Icons"]),
            # Each of these names ends before its R, so the string after it
            # is an ordinary one and the include is read: a `$` (a letter to
            # GCC), a letter outside ASCII, a number the R continues.
            *[("an include between two strings after a name or number ending in R: " + prefix,
               {**TREE, "app/Platform/Log.hpp": '#include "Support/Text.hpp"\n%sauto open = %s"(";\n'
                                                '#include "Features/Icons/Renderer.hpp"\nauto close = ")";\n'
                                                % ("" if prefix[0].isdigit() else "#define %s\n" % prefix, prefix)},
               LIST,
               ['Platform -> Icons is not allowed: app/Platform/Log.hpp includes "Features/Icons/Renderer.hpp"',
                "a cycle between rooms: Icons -> Platform -> Icons"])
              for prefix in ("a$R", "$R", "\u00e9R", "\u00e9u8R", "1R", "0x1.R", "1e+R", "1'R")],
            *[("an include after a %s" % what,
               {**TREE, "app/Platform/Log.hpp": '#include "Support/Text.hpp"\n%sinclude "Features/Icons/Renderer.hpp"\n'
                                                % space},
               LIST,
               ['Platform -> Icons is not allowed: app/Platform/Log.hpp includes "Features/Icons/Renderer.hpp"',
                "a cycle between rooms: Icons -> Platform -> Icons"])
              for what, space in (("form feed", "\f#"), ("vertical tab", "\v#"), ("form feed after the #", "#\f"))],
            ("an absolute include of a header outside the tree",
             {**TREE, "app/Platform/Log.hpp": '#include "Support/Text.hpp"\n#include "%s"\n' % sys.executable},
             LIST, []),
            ("a kit folder reaching another undeclared",
             {**TREE, "kit/Support/Text.hpp": '#include "Library/Bar.hpp"\n'}, LIST,
             ["kit/Support -> kit/Library is not allowed: kit/Support/Text.hpp includes \"Library/Bar.hpp\"",
              "a cycle between rooms: kit/Library -> kit/Support -> kit/Library"]),
        ]
        for name, tree, listing, faults in cases:
            with self.subTest(name):
                code, lines = self.check(tree, listing)
                self.assertEqual(lines, faults)
                self.assertEqual(code, 1 if faults else 0)

    def test_links(self):
        cases = [
            ("links that the list gives, a room's port too", "App: Icons:port\nIcons: Platform\nPlatform: kit\n", []),
            ("a link to a room the list does not give", "App: Icons:port\nIcons: Platform App\n",
             ["Icons links App, which the list does not give"]),
            ("a link to the whole of a room with a port", "App: Icons\nIcons: Platform\n",
             ["App links the whole of Icons, which others reach only through its port"]),
            ("a link to a port the list does not name", "App: Platform:port\n",
             ["App links Platform:port, a port the list does not name"]),
        ]
        for name, links, faults in cases:
            with self.subTest(name):
                code, lines = self.check(TREE, LIST + "Icons port:    Renderer.hpp\n", links)
                self.assertEqual(lines, faults)
                self.assertEqual(code, 1 if faults else 0)


if __name__ == "__main__":
    unittest.main()
