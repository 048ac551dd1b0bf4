#!/usr/bin/env python3
"""The layer check on small planted trees: it passes a clean stack and names the file and line
of each include that goes up, leaves the stack or closes a cycle."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                     "check_layers.py")
STACK = ["engine", "common", "hazards", "player"]


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.fresh_tree()

    def fresh_tree(self):
        tree = tempfile.TemporaryDirectory()
        self.addCleanup(tree.cleanup)
        self.root = tree.name
        # A clean stack: each folder includes its own files and those below.
        self.write("engine/core/Scene.h", "#pragma once\n#include <vector>\n")
        self.write("common/Tags.h", '#pragma once\n#include "engine/core/Scene.h"\n')
        self.write("hazards/Trap.h", '#pragma once\n#include "common/Tags.h"\n')
        self.write("hazards/Trap.cpp", '#include "hazards/Trap.h"\n#include "engine/core/Scene.h"\n')
        self.write("player/Runner.cpp", '#include "hazards/Trap.h"\n#include "common/Tags.h"\n')

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def run_check(self, *options):
        done = subprocess.run([sys.executable, CHECK, *options, self.root] + STACK,
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout

    def test_a_clean_stack_passes(self):
        code, out = self.run_check()
        self.assertEqual(code, 0, out)
        self.assertIn("layers ok: 5 files", out)

    def test_an_upward_include_fails_naming_file_and_line(self):
        cases = [
            ("hazards/Trap.cpp", "player/Runner.cpp", "player/ is above hazards/"),
            ("common/Tags.h", "hazards/Trap.h", "hazards/ is above common/"),
            ("engine/core/Scene.h", "common/Tags.h", "common/ is above engine/"),
        ]
        for planted_in, target, why in cases:
            with self.subTest(planted_in=planted_in):
                self.fresh_tree()
                with open(os.path.join(self.root, planted_in), encoding="utf-8") as f:
                    lines = f.read().splitlines()
                lines.insert(1, f'#include "{target}"')
                self.write(planted_in, "\n".join(lines) + "\n")
                code, out = self.run_check()
                self.assertEqual(code, 1, out)
                self.assertIn(f'{self.root}/{planted_in}:2: includes "{target}": {why}', out)

    def test_an_include_cycle_inside_a_folder_fails(self):
        self.write("hazards/Push.h", '#pragma once\n#include "hazards/Trap.h"\n')
        self.write("hazards/Trap.h",
                   '#pragma once\n#include "common/Tags.h"\n#include "hazards/Push.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        self.assertIn("include cycle: hazards/Push.h -> hazards/Trap.h -> hazards/Push.h", out)
        self.assertIn(f"{self.root}/hazards/Push.h:2:", out)

    def test_a_folder_missing_from_the_stack_fails_and_so_do_its_includers(self):
        self.write("dressing/Wardrobe.h", "#pragma once\n")
        self.write("player/Runner.cpp", '#include "common/Tags.h"\n#include "dressing/Wardrobe.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        self.assertIn(f"{self.root}/dressing/: folder is not in the stack", out)
        self.assertIn(f'{self.root}/player/Runner.cpp:2: includes "dressing/Wardrobe.h" from '
                      "dressing/, which is not in the stack", out)

    def test_a_header_above_the_line_may_not_reach_a_forbidden_file(self):
        self.write("engine/data/Json.h", "#pragma once\n")
        self.write("engine/data/Registry.h", '#pragma once\n#include "engine/data/Json.h"\n')
        forbid = ("--header-must-not-reach", "engine/data/Json.h", "--above", "engine")
        self.assertEqual(self.run_check(*forbid)[0], 0)
        # Engine headers and game .cpp files may; a game header, even through another, may not.
        self.write("hazards/Trap.cpp", '#include "hazards/Trap.h"\n#include "engine/data/Registry.h"\n')
        self.assertEqual(self.run_check(*forbid)[0], 0)
        self.write("hazards/Push.h", '#pragma once\n#include "engine/data/Registry.h"\n')
        self.write("player/Runner.h", '#pragma once\n#include "common/Tags.h"\n#include "hazards/Push.h"\n')
        code, out = self.run_check(*forbid)
        self.assertEqual(code, 1, out)
        self.assertIn(f'{self.root}/hazards/Push.h:2: includes "engine/data/Registry.h", which '
                      "brings in engine/data/Json.h", out)
        self.assertIn(f'{self.root}/player/Runner.h:3: includes "hazards/Push.h"', out)
        self.assertNotIn("Trap.cpp", out)

    def test_system_includes_and_missing_files_are_not_layers(self):
        self.write("common/Tags.h", '#pragma once\n#include "gtest/gtest.h"\n#include <player>\n')
        code, out = self.run_check()
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
