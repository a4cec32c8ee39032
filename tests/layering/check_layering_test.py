#!/usr/bin/env python3
"""The layering checker on fixture/, a tree configured here with the project's own CMake
helpers: every rule it breaks is found where it is broken, and nothing else is.

Usage: check_layering_test.py <cmake> <scratch folder>
"""

import json
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
FIXTURE = HERE / "fixture"
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(HERE))
import check_layering  # noqa: E402

CMAKE = None
SCRATCH = None


def line_of(rel, text):
    """Where `text` first appears in a fixture file, as the checker names it."""
    for n, line in enumerate((FIXTURE / rel).read_text().splitlines(), 1):
        if text in line:
            return f"{rel}:{n}"
    raise AssertionError(f"{text!r} not in {rel}")


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        build = Path(SCRATCH)
        subprocess.run([CMAKE, "-S", str(FIXTURE), "-B", str(build),
                        f"-DPELQ_CMAKE_DIR={HERE.parent.parent / 'cmake'}"],
                       check=True, stdout=subprocess.DEVNULL)
        cls.libraries = build / "layering" / "libraries.json"
        cls.data = json.loads(cls.libraries.read_text())

    def test_every_broken_rule_is_found_where_it_is_broken(self):
        findings, _ = check_layering.check(self.data, FIXTURE / "levels.txt")
        expected = [
            # A program includes a library it does not link.
            ("fixture_program", "unlinked", line_of("src/app/main.cpp", "panel/panel.h"), "pelq_panel"),
            # A header includes an outside library linked PRIVATE.
            ("pelq_base", "make-public", line_of("src/base/clock.h", "opencv2/core.hpp"), "opencv_core"),
            # Links to a higher level, and to its own level against the listed order.
            ("pelq_panel", "level", "src/panel/CMakeLists.txt", "pelq_app"),
            ("pelq_panel", "level", "src/panel/CMakeLists.txt", "pelq_tab"),
            # A module the table leaves out.
            ("pelq_stray", "no-level", "src/stray/CMakeLists.txt", "stray"),
            # A header includes a PRIVATE link; a PUBLIC link only a source includes.
            ("pelq_tab", "make-public", line_of("src/tab/tab.h", "panel/panel.h"), "pelq_panel"),
            ("pelq_tab", "make-private", "src/tab/CMakeLists.txt", "pelq_base_api"),
            # Behind a header-only header of its module; another library of its own module.
            ("pelq_tab_view", "unlinked", line_of("src/tab/detail.h", "base/clock.h"), "pelq_base"),
            ("pelq_tab_view", "unlinked", line_of("src/tab/view.cpp", "tab/tab.h"), "pelq_tab"),
        ]
        self.assertEqual(sorted(f[:4] for f in findings), sorted(expected))

    def test_the_program_fails_and_names_library_file_and_line(self):
        run = subprocess.run([sys.executable, str(HERE / "check_layering.py"), str(self.libraries),
                              str(FIXTURE / "levels.txt")], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn(f'{line_of("src/tab/view.cpp", "tab/tab.h")}: pelq_tab_view: includes '
                      '"tab/tab.h" but does not link pelq_tab', run.stdout.splitlines())


class Levels(unittest.TestCase):
    def test_a_table_that_cannot_mean_one_thing_is_refused(self):
        cases = [
            ("a module on two levels", "1 a\n2 a\n"),
            ("an order across levels", "1 a\n2 b\n  a > b\n"),
            ("an order before any level", "a > b\n1 a b\n"),
            ("a line of neither kind", "1 a\nb c\n"),
            ("no levels", "# nothing\n"),
        ]
        for name, text in cases:
            with self.subTest(name):
                path = Path(SCRATCH) / "levels.txt"
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
                with self.assertRaises(check_layering.InputError):
                    check_layering.read_levels(path)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    CMAKE, SCRATCH = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
