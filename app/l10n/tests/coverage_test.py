#!/usr/bin/env python3
"""The coverage check counts each kind of text per locale and fails on a stale file or a broken fixture."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "coverage.py")
ENGLISH = ("cancel\tCancel\ngreeting\tHello\npending\t\\s(pending)\nwallet\tWallet\n"
           "loading(walletName,errorText)\tLoading {1}: {2}\nsent(amount)\tSent {1}\n")
GERMAN = "cancel\tAbbrechen\ngreeting\tHallo\npending\t\\s(ausstehend)\nloading\t{2} lädt {1}\n"
GERMAN_FIXED = "pending\t\\s(ausstehend)\nloading\t{2} lädt {1}\n"


def run(tables, fixed, doc=None, write=False):
    with tempfile.TemporaryDirectory() as tmp:
        for folder, files in (("tables", tables), ("fixed", fixed)):
            os.mkdir(os.path.join(tmp, folder))
            for name, content in files.items():
                with open(os.path.join(tmp, folder, name), "w", encoding="utf-8") as f:
                    f.write(content)
        path = os.path.join(tmp, "coverage.md")
        if doc is not None:
            with open(path, "w", encoding="utf-8") as f:
                f.write(doc)
        command = [sys.executable, CHECK, os.path.join(tmp, "tables"), os.path.join(tmp, "fixed"), path]
        result = subprocess.run(command + (["--write"] if write else []), capture_output=True, text=True)
        written = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                written = f.read()
        return result.returncode, result.stderr, written


GOOD_TABLES = {"en.tsv": ENGLISH, "de.tsv": GERMAN}
GOOD_FIXED = {"de.tsv": GERMAN_FIXED, "toolkit_labels.txt": "de\tcancel\n"}


class CoverageTest(unittest.TestCase):
    def test_each_key_counts_as_exactly_one_kind(self):
        rc, err, doc = run(GOOD_TABLES, GOOD_FIXED, write=True)
        self.assertEqual(rc, 0, err)
        # texts: pending fixed, greeting written, cancel a toolkit label, wallet English;
        # templates: loading fixed, sent English.
        self.assertIn("| `de` | 1 | 1 | 1 | 1 | 1 | 0 | 1 |", doc)
        self.assertEqual(run(GOOD_TABLES, GOOD_FIXED, doc)[0], 0)

    def test_a_new_table_is_counted_without_being_named(self):
        _, _, doc = run(GOOD_TABLES, GOOD_FIXED, write=True)
        tables = dict(GOOD_TABLES, **{"vi.tsv": "greeting\tXin chào\n"})
        rc, err, _ = run(tables, GOOD_FIXED, doc)
        self.assertEqual(rc, 1)
        self.assertIn("| `vi` | 0 | 1 | 0 | 3 | 0 | 0 | 2 |", err)

    def test_faults_fail_the_check_naming_them(self):
        _, _, doc = run(GOOD_TABLES, GOOD_FIXED, write=True)
        cases = [
            ("a table changed without the file",
             dict(GOOD_TABLES, **{"de.tsv": GERMAN + "wallet\tWallet-Konto\n"}), GOOD_FIXED, "does not match"),
            ("a fixed text the table does not hold",
             GOOD_TABLES, dict(GOOD_FIXED, **{"de.tsv": "pending\t(ausstehend)\n"}), "is not the fixed text"),
            ("a fixed template the table does not hold",
             GOOD_TABLES, dict(GOOD_FIXED, **{"de.tsv": "loading\t{1} lädt {2}\n"}), "is not the fixed one"),
            ("an unknown key among the fixed texts",
             GOOD_TABLES, dict(GOOD_FIXED, **{"de.tsv": "farewell\tTschüss\n"}), "farewell is not a key"),
            ("a wrong placeholder in a table",
             dict(GOOD_TABLES, **{"de.tsv": "loading\t{1} lädt {1}\n"}), GOOD_FIXED, "must use each"),
            ("an unknown key in a table",
             dict(GOOD_TABLES, **{"de.tsv": "farewell\tTschüss\n"}), {}, "farewell is not a key"),
            ("a toolkit label left English",
             GOOD_TABLES, dict(GOOD_FIXED, **{"toolkit_labels.txt": "de\twallet\n"}), "toolkit label wallet"),
            ("fixed texts of a locale without a table",
             GOOD_TABLES, dict(GOOD_FIXED, **{"fr.tsv": "greeting\tBonjour\n"}), "has no table"),
        ]
        for what, tables, fixed, message in cases:
            with self.subTest(what):
                rc, err, _ = run(tables, fixed, doc)
                self.assertEqual(rc, 1)
                self.assertIn(message, err)


if __name__ == "__main__":
    unittest.main()
