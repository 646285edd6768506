#!/usr/bin/env python3
"""Counts, per locale table, what kind of text each key shows, and keeps docs/l10n-coverage.md equal to it.

    coverage.py TABLES_DIR FIXED_DIR COVERAGE_MD [--write] [--stamp FILE]

A key of a locale is one of four kinds:
  fixed          its text is given word for word and kept byte for byte: FIXED_DIR/<code>.tsv holds it in
                 the table format, and the locale's table must hold exactly that text;
  toolkit label  its text is the toolkit's own label of that control (FIXED_DIR/toolkit_labels.txt);
  written        any other text the locale's table holds, written here in that language;
  English        the table has no line for it, so the English text shows.
Message templates are fixed, written or English the same way. Without --write the file is checked: any
difference, a fixed text the table does not hold exactly, an unknown key, or a toolkit label the table
leaves English fails, naming what differs. Every locale file in TABLES_DIR is counted; nothing is listed
by name here.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_texts as gen  # noqa: E402

TOOLKIT_FILE = "toolkit_labels.txt"


def read_toolkit(path):
    labels = {}
    if not os.path.exists(path):
        return labels
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f.read().split("\n"), 1):
            if line == "" or line.startswith("#"):
                continue
            code, _, keys = line.partition("\t")
            if code in labels:
                raise gen.TableError(f"{TOOLKIT_FILE}:{number}: {code} is given twice")
            labels[code] = (number, keys.split())
    return labels


def count(tables_dir, fixed_dir):
    """[(code, counts)] in the loader's order of codes, or a TableError naming the first fault."""
    english = gen.read_table(os.path.join(tables_dir, "en.tsv"))
    toolkit = read_toolkit(os.path.join(fixed_dir, TOOLKIT_FILE))
    rows = []
    present = {n[:-4] for n in os.listdir(tables_dir) if n.endswith(".tsv")} - {"en"}
    for code in sorted(present - set(gen.CODES)):
        raise gen.TableError(f"{code}.tsv: {code} is not one of the application's locales")
    for code in toolkit:
        if code not in gen.CODES:
            raise gen.TableError(f"{TOOLKIT_FILE}:{toolkit[code][0]}: {code} is not one of the application's locales")
    for name in sorted(os.listdir(fixed_dir)):
        if name.endswith(".tsv") and name[:-4] not in present:
            raise gen.TableError(f"{name}: fixed texts for a locale that has no table")
    for code in gen.CODES:
        if code not in present:
            continue
        texts, templates, _ = gen.read_table(os.path.join(tables_dir, f"{code}.tsv"), english)
        fixed_path = os.path.join(fixed_dir, f"{code}.tsv")
        fixed_texts, fixed_templates = {}, {}
        if os.path.exists(fixed_path):
            fixed_texts, fixed_templates, _ = gen.read_table(fixed_path, english)
        for key, text in fixed_texts.items():
            if texts.get(key) != text:
                raise gen.TableError(f"{code}.tsv: {key} is not the fixed text {text!r} but {texts.get(key)!r}")
        for key, pieces in fixed_templates.items():
            if templates.get(key) != pieces:
                raise gen.TableError(f"{code}.tsv: the template {key} is not the fixed one")
        labels = set(toolkit.get(code, (0, []))[1])
        for key in sorted(labels):
            if key not in english[0]:
                raise gen.TableError(f"{TOOLKIT_FILE}: {key} is not a text key of the English table")
            if key not in texts:
                raise gen.TableError(f"{code}.tsv: the toolkit label {key} has no text")
        toolkit_keys = labels
        fixed = set(fixed_texts) - toolkit_keys
        written = set(texts) - toolkit_keys - fixed
        rows.append((code, {
            "fixed": len(fixed),
            "written": len(written),
            "toolkit": len(toolkit_keys),
            "english": len(english[0]) - len(texts),
            "fixed_templates": len(fixed_templates),
            "written_templates": len(templates) - len(fixed_templates),
            "english_templates": len(english[1]) - len(templates),
        }))
    return len(english[0]), len(english[1]), rows


COLUMNS = ["fixed", "written", "toolkit", "english", "fixed_templates", "written_templates", "english_templates"]


def render(text_keys, template_keys, rows):
    lines = [
        "# Text coverage of the locale tables",
        "",
        "Made by `app/l10n/coverage.py` from `app/l10n/tables/` and `app/l10n/tests/fixed/`, and checked",
        "against them at every build: a table or fixed text that changes without this file fails the build.",
        "After changing a table run",
        "`python3 app/l10n/coverage.py app/l10n/tables app/l10n/tests/fixed docs/l10n-coverage.md --write`.",
        "",
        f"English defines {text_keys} text keys and {template_keys} message templates. For each locale,"
        " every key is one of:",
        "",
        "- **fixed**: a text given to us word for word, kept byte for byte (`app/l10n/tests/fixed/<code>.tsv`,",
        "  which the tests also compare through `S`);",
        "- **written**: a text written here in that language, following the locale's glossary",
        "  (`app/l10n/tables/<code>.glossary.md`);",
        "- **toolkit label**: the toolkit's own label of the control, Qt's translation where Qt ships the",
        "  language (`app/l10n/tests/fixed/toolkit_labels.txt`);",
        "- **English**: no line in the table, so the English text shows.",
        "",
        "No text written here has been reviewed by a native speaker.",
        "",
        "| locale | texts: fixed | written | toolkit label | English | templates: fixed | written | English |",
        "|---|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for code, c in rows:
        lines.append(f"| `{code}` | " + " | ".join(str(c[k]) for k in COLUMNS) + " |")
    lines.append("")
    return "\n".join(lines)


def main(argv):
    args = [a for a in argv[1:]]
    write = "--write" in args
    stamp = None
    if "--stamp" in args:
        i = args.index("--stamp")
        stamp = args[i + 1]
        del args[i:i + 2]
    args = [a for a in args if a != "--write"]
    if len(args) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    tables_dir, fixed_dir, doc = args
    try:
        content = render(*count(tables_dir, fixed_dir))
    except gen.TableError as e:
        print(f"text coverage: {e}", file=sys.stderr)
        return 1
    if write:
        with open(doc, "w", encoding="utf-8") as f:
            f.write(content)
    else:
        current = ""
        if os.path.exists(doc):
            with open(doc, encoding="utf-8") as f:
                current = f.read()
        if current != content:
            old = current.split("\n")
            new = content.split("\n")
            diff = [f"  now:   {n}" + (f"\n  file:  {o}" if o is not None else "")
                    for o, n in zip(old + [None] * len(new), new) if o != n]
            print(f"text coverage: {doc} does not match the tables; differing lines:\n" + "\n".join(diff[:10])
                  + "\nrun app/l10n/coverage.py with --write and commit the file", file=sys.stderr)
            return 1
    if stamp:
        with open(stamp, "w", encoding="utf-8") as f:
            f.write("checked\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
