#!/usr/bin/env python3
"""The text-table generator refuses malformed locale files, naming the line, and takes good ones."""
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "generate_texts.py")
ENGLISH = "greeting\tHello\npending\t\\s(pending)\nloading(walletName,errorText)\tLoading {1}: {2}\n"


def run(files):
    with tempfile.TemporaryDirectory() as tmp:
        tables = os.path.join(tmp, "tables")
        os.mkdir(tables)
        for name, content in files.items():
            with open(os.path.join(tables, name), "w", encoding="utf-8") as f:
                f.write(content)
        out = os.path.join(tmp, "out")
        result = subprocess.run([sys.executable, GENERATOR, tables, os.path.join(out, "l10n", "texts.h"),
                                 os.path.join(out, "texts.cpp")], capture_output=True, text=True)
        source = ""
        if result.returncode == 0:
            with open(os.path.join(out, "texts.cpp"), encoding="utf-8") as f:
                source = f.read()
        return result.returncode, result.stderr, source


class GeneratorTest(unittest.TestCase):
    def test_malformed_lines_are_refused_with_their_place(self):
        cases = [
            ("de.tsv", "greeting\t Hallo\n", "de.tsv:1: a blank at the start or end"),
            ("de.tsv", "greeting\tHallo \n", "de.tsv:1: a blank at the start or end"),
            ("de.tsv", "# note\ngreeting\tHal\\xlo\n", "de.tsv:2: unknown escape"),
            ("de.tsv", "farewell\tTschüss\n", "farewell is not a key of the English table"),
            ("de.tsv", "greeting\tHallo\ngreeting\tServus\n", "de.tsv:2: greeting is given twice"),
            ("de.tsv", "loading\tLade {1}\n", "takes 2 argument(s) and must use each"),
            ("de.tsv", "loading\tLade {1} {3} {2}\n", "a { that is no argument"),
            ("de.tsv", "greeting\t\n", "de.tsv:1: empty text"),
            ("xx.tsv", "greeting\tHallo\n", "xx is not one of the application's locales"),
        ]
        for name, content, message in cases:
            with self.subTest(content=content):
                rc, err, _ = run({"en.tsv": ENGLISH, name: content})
                self.assertEqual(rc, 1)
                self.assertIn(message, err)

    def test_a_locale_may_reorder_and_repeat_arguments_and_leave_keys_out(self):
        rc, err, source = run({"en.tsv": ENGLISH, "de.tsv": "loading\t{2} \\{lädt} {1}, {1}\n"})
        self.assertEqual(rc, 0, err)
        self.assertIn('{u"", 0, 2},\n    {u" {lädt} ", 8, 0},\n    {u"", 0, 1},', source)
        # greeting and pending have no German line: the German array leaves them empty.
        german = source.split("const TextEntry texts_de[] = {")[1].split("};")[0]
        self.assertEqual(german.count("{nullptr, 0}"), 2)
        self.assertIn('{u" (pending)", 10}', source)


if __name__ == "__main__":
    unittest.main()
