#!/usr/bin/env python3
"""Builds the text table `S` from the locale files in tables/ (format: tables/README.md).

    generate_texts.py TABLES_DIR OUT_HEADER OUT_SOURCE [--pseudo OUT_PSEUDO_SOURCE]

The header declares `S` with one accessor per key; the source holds one constant array per locale in
which an untranslated key is empty, so that the lookup falls back to English key by key. --pseudo also
writes a table for tests only in which every English text is wrapped in "⟦" and "⟧".
"""

import os
import re
import sys

# Locales the application has texts for, in the order the loader compares them.
CODES = ["ar", "bg", "cs", "de", "en", "es", "fa", "fr", "gn", "ha", "hi", "hr", "hy", "id", "it", "ja",
         "ko", "my", "nl", "pl", "pt", "pt_BR", "ru", "th", "tl", "tr", "uk", "ur", "vi", "yo", "zh"]

# Names that cannot be a member function as they stand: the accessor gets a trailing underscore.
RESERVED = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await co_return
co_yield decltype default delete do double dynamic_cast else enum explicit export extern false float for
friend goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private
protected public register reinterpret_cast requires return short signed sizeof static static_assert
static_cast struct switch template this thread_local throw true try typedef typeid typename union unsigned
using virtual void volatile wchar_t while xor xor_eq signals slots emit foreach forever linux unix major
minor""".split())

# Members of the table itself, which no key may shadow.
TABLE_MEMBERS = {"textAt", "messageAt", "localeCode", "textDirection", "translatesText", "translatesMessage",
                 "setCurrent", "currentTable", "current", "base", "forCode", "textKeyName", "messageKeyName",
                 "messageArgumentCount", "textKeyCount", "messageKeyCount"}

KEY_RE = re.compile(r"^[A-Za-z][A-Za-z0-9_]*$")
DECL_RE = re.compile(r"^([A-Za-z][A-Za-z0-9_]*)\(([A-Za-z][A-Za-z0-9]*(?:,[A-Za-z][A-Za-z0-9]*)?)\)$")


class TableError(Exception):
    pass


def unescape(raw, where, template):
    """The text of a line, or a TableError naming the line."""
    if raw == "":
        raise TableError(f"{where}: empty text")
    if raw[0] == " " or raw[-1] == " ":
        raise TableError(f"{where}: a blank at the start or end must be written as \\s")
    if "\t" in raw:
        raise TableError(f"{where}: a tab inside the text must be written as \\t")
    out = []
    i = 0
    while i < len(raw):
        c = raw[i]
        if c == "\\":
            if i + 1 >= len(raw):
                raise TableError(f"{where}: a lone backslash at the end")
            n = raw[i + 1]
            mapped = {"n": "\n", "t": "\t", "s": " ", "\\": "\\"}.get(n)
            if n == "{":
                out.append(("lit", "{"))
            elif mapped is not None:
                out.append(("lit", mapped))
            else:
                raise TableError(f"{where}: unknown escape \\{n}")
            i += 2
            continue
        if template and c == "{":
            m = re.match(r"\{([12])\}", raw[i:])
            if not m:
                raise TableError(f"{where}: a {{ that is no argument must be written as \\{{")
            out.append(("arg", int(m.group(1))))
            i += 3
            continue
        out.append(("lit", c))
        i += 1
    return out


def pieces_of(tokens):
    """Joins literal characters: [(text, 0), ("", 1), ...] with 1 and 2 for the arguments."""
    pieces = []
    buf = ""
    for kind, value in tokens:
        if kind == "lit":
            buf += value
        else:
            if buf:
                pieces.append((buf, 0))
                buf = ""
            pieces.append(("", value))
    if buf:
        pieces.append((buf, 0))
    return pieces


def read_table(path, english=None):
    """(texts, templates, declarations) of one file; english is the base for a locale file."""
    texts, templates, decls = {}, {}, {}
    name = os.path.basename(path)
    with open(path, encoding="utf-8", newline="") as f:
        content = f.read()
    if "\r" in content:
        raise TableError(f"{name}: carriage returns; lines end with a line feed only")
    for number, line in enumerate(content.split("\n"), 1):
        if line == "" or line.startswith("#"):
            continue
        where = f"{name}:{number}"
        key, sep, raw = line.partition("\t")
        if not sep:
            raise TableError(f"{where}: no tab between key and text")
        args = None
        if english is None:
            m = DECL_RE.match(key)
            if m:
                key, args = m.group(1), m.group(2).split(",")
        if not KEY_RE.match(key):
            raise TableError(f"{where}: {key!r} is no key")
        if key in texts or key in templates:
            raise TableError(f"{where}: {key} is given twice")
        if english is not None:
            if key in english[1]:
                args = english[2][key]
            elif key not in english[0]:
                raise TableError(f"{where}: {key} is not a key of the English table")
        tokens = unescape(raw, where, template=args is not None)
        if args is None:
            texts[key] = "".join(v for _, v in tokens)
            continue
        used = {v for k, v in tokens if k == "arg"}
        if used != set(range(1, len(args) + 1)):
            raise TableError(f"{where}: {key} takes {len(args)} argument(s) and must use each: "
                             + " ".join("{%d}" % a for a in range(1, len(args) + 1)))
        templates[key] = pieces_of(tokens)
        decls[key] = args
    return texts, templates, decls


def cpp_literal(text):
    out = []
    for c in text:
        o = ord(c)
        if c == "\\":
            out.append("\\\\")
        elif c == '"':
            out.append('\\"')
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif o < 0x20 or o == 0x7F:
            out.append("\\%03o" % o)
        else:
            out.append(c)
    return 'u"' + "".join(out) + '"'


def utf16_size(text):
    return sum(2 if ord(c) > 0xFFFF else 1 for c in text)


def member(key):
    return key + "_" if key in RESERVED else key


def write_if_changed(path, content):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def header(text_keys, template_keys, decls):
    lines = [
        "#pragma once",
        "// Generated by app/l10n/generate_texts.py from app/l10n/tables; edit the tables, not this file.",
        "",
        "#include \"l10n/text_table.h\"",
        "",
        "namespace qv {",
        "",
        "// The text table: one accessor per key, answering the current locale's text or, where the locale",
        "// has none, the English one. Texts are constant; reading one allocates nothing.",
        "class S : public l10n::TextTable {",
        "public:",
        "    using l10n::TextTable::TextTable;",
        f"    static constexpr int textKeyCount = {len(text_keys)};",
        f"    static constexpr int messageKeyCount = {len(template_keys)};",
        "    // Key names by index, for walks over every text.",
        "    static const char* textKeyName(int index);",
        "    static const char* messageKeyName(int index);",
        "    static int messageArgumentCount(int index);",
        "",
        "    // The table the last load chose; English before the first load. Reading it inside an autorun",
        "    // makes the autorun follow a change of language.",
        "    static const S& current();",
        "    // The English base table, which is also the answer for a locale without a table.",
        "    static const S& base();",
        "    // The constant table of a locale code (\"de\", \"pt_BR\"), or null.",
        "    static const S* forCode(QStringView code);",
        "",
    ]
    for i, key in enumerate(text_keys):
        lines.append(f"    QString {member(key)}() const {{ return textAt({i}); }}")
    lines.append("")
    for i, key in enumerate(template_keys):
        args = decls[key]
        params = ", ".join(f"const QString& {a}" for a in args)
        call = ", ".join(f"&{a}" for a in args)
        lines.append(f"    QString {member(key)}({params}) const {{ return messageAt({i}, {{{call}}}); }}")
    lines += ["};", "", "} // namespace qv", ""]
    return "\n".join(lines)


def table_arrays(code, ident, texts, templates, text_keys, template_keys):
    lines = [f"const TextEntry texts_{ident}[] = {{"]
    for key in text_keys:
        if key in texts:
            t = texts[key]
            lines.append(f"    {{{cpp_literal(t)}, {utf16_size(t)}}},")
        else:
            lines.append("    {nullptr, 0},")
    lines.append("};")
    for i, key in enumerate(template_keys):
        if key in templates:
            lines.append(f"const TemplatePiece pieces_{ident}_{i}[] = {{")
            for text, arg in templates[key]:
                lines.append(f"    {{{cpp_literal(text)}, {utf16_size(text)}, {arg}}},")
            lines.append("};")
    lines.append(f"const Template templates_{ident}[] = {{")
    for i, key in enumerate(template_keys):
        if key in templates:
            lines.append(f"    {{pieces_{ident}_{i}, {len(templates[key])}}},")
        else:
            lines.append("    {nullptr, 0},")
    lines.append("};")
    lines.append(f"const LocaleTable table_{ident}{{u\"{code}\", texts_{ident}, templates_{ident}}};")
    return lines


def source(tables, text_keys, template_keys, decls):
    lines = [
        "// Generated by app/l10n/generate_texts.py from app/l10n/tables; edit the tables, not this file.",
        "#include \"l10n/texts.h\"",
        "",
        "namespace qv {",
        "namespace {",
        "using l10n::LocaleTable;",
        "using l10n::Template;",
        "using l10n::TemplatePiece;",
        "using l10n::TextEntry;",
        "",
    ]
    english_texts, english_templates, _ = tables["en"]
    lines += table_arrays("", "base", english_texts, english_templates, text_keys, template_keys)
    for code in CODES:
        if code == "en":
            # English overrides nothing: every lookup goes to the base arrays.
            lines += table_arrays(code, code, {}, {}, text_keys, template_keys)
            continue
        texts, templates, _ = tables.get(code, ({}, {}, {}))
        lines += table_arrays(code, code, texts, templates, text_keys, template_keys)
    lines.append("")
    lines.append("const char* const textNames[] = {")
    lines += [f'    "{k}",' for k in text_keys]
    lines.append("};")
    lines.append("const char* const messageNames[] = {")
    lines += [f'    "{k}",' for k in template_keys]
    lines.append("};")
    lines.append("const int messageArguments[] = {")
    lines += [f"    {len(decls[k])}," for k in template_keys]
    lines.append("};")
    lines.append("")
    lines.append("const S baseTable{table_base, table_base};")
    for code in CODES:
        lines.append(f"const S table{code}{{table_{code}, table_base}};")
    lines.append("const S* const tablesInOrder[] = {")
    lines += [f"    &table{code}," for code in CODES]
    lines.append("};")
    lines += [
        "} // namespace",
        "",
        "const char* S::textKeyName(int index) { return textNames[index]; }",
        "const char* S::messageKeyName(int index) { return messageNames[index]; }",
        "int S::messageArgumentCount(int index) { return messageArguments[index]; }",
        "const S& S::base() { return baseTable; }",
        "const S* S::forCode(QStringView code) {",
        "    for (const S* table : tablesInOrder)",
        "        if (table->localeCode() == code)",
        "            return table;",
        "    return nullptr;",
        "}",
        "const S& S::current() { return static_cast<const S&>(l10n::TextTable::currentTable(baseTable)); }",
        "",
        "} // namespace qv",
        "",
    ]
    return "\n".join(lines)


def pseudo_source(tables, text_keys, template_keys):
    english_texts, english_templates, _ = tables["en"]
    texts = {k: "⟦" + v + "⟧" for k, v in english_texts.items()}
    templates = {}
    for key, pieces in english_templates.items():
        templates[key] = [("⟦", 0)] + pieces + [("⟧", 0)]
    lines = [
        "// Generated by app/l10n/generate_texts.py: the pseudo-locale of the tests, never shipped.",
        "#include \"l10n_pseudo_table.h\"",
        "",
        "namespace qv::l10n {",
        "namespace {",
        "",
    ]
    lines += table_arrays("qps", "pseudo", texts, templates, text_keys, template_keys)
    lines += [
        "} // namespace",
        "",
        "const S& pseudoTable() {",
        "    static const S table{table_pseudo, table_pseudo};",
        "    return table;",
        "}",
        "",
        "} // namespace qv::l10n",
        "",
    ]
    return "\n".join(lines)


def main(argv):
    if len(argv) not in (4, 6) or (len(argv) == 6 and argv[4] != "--pseudo"):
        print(__doc__, file=sys.stderr)
        return 2
    tables_dir, out_header, out_source = argv[1:4]
    try:
        english = read_table(os.path.join(tables_dir, "en.tsv"))
        tables = {"en": english}
        for name in sorted(os.listdir(tables_dir)):
            if not name.endswith(".tsv") or name == "en.tsv":
                continue
            code = name[:-4]
            if code not in CODES:
                raise TableError(f"{name}: {code} is not one of the application's locales")
            tables[code] = read_table(os.path.join(tables_dir, name), english)
    except TableError as e:
        print(f"text tables: {e}", file=sys.stderr)
        return 1
    text_keys = sorted(english[0])
    template_keys = sorted(english[1])
    names = [member(k) for k in text_keys + template_keys]
    clash = {n for n in names if names.count(n) > 1} | (set(names) & TABLE_MEMBERS)
    if clash:
        print(f"text tables: keys clash with each other or with the table: {sorted(clash)}", file=sys.stderr)
        return 1
    write_if_changed(out_header, header(text_keys, template_keys, english[2]))
    write_if_changed(out_source, source(tables, text_keys, template_keys, english[2]))
    if len(argv) == 6:
        write_if_changed(argv[5], pseudo_source(tables, text_keys, template_keys))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
