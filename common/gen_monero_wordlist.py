#!/usr/bin/env python3
"""Embeds one 1626-word list of the 25-word Monero mnemonic as a C++ array.

The lists are read, as data only, from the word-list headers of the Monero source that install-deps
unpacks. Each file is checked against its known SHA-256 first, so a changed source never changes a list
silently; the list's English name and unique-prefix length are checked against what the build expects.
"""
import hashlib
import re
import sys

src, digest, english_name, prefix_length, name, out = sys.argv[1:7]
data = open(src, "rb").read()
actual = hashlib.sha256(data).hexdigest()
if actual != digest:
    sys.exit(f"{src}: SHA-256 {actual} does not match the known {digest}")
text = data.decode("utf-8")
header = re.search(r'Base\(\s*"[^"]*"\s*,\s*"([^"]*)"\s*,\s*\{\s*\}\s*,\s*(\d+)\s*\)', text)
if not header or header.group(1) != english_name or header.group(2) != prefix_length:
    sys.exit(f"{src}: the list is not {english_name} with prefixes of {prefix_length}")
words = re.findall(r'^\s*"([^"\\]*)",?\s*$', text, re.MULTILINE)
if len(words) != 1626 or len(set(words)) != 1626:
    sys.exit(f"{src}: {len(words)} words ({len(set(words))} distinct), expected 1626")
with open(out, "w", encoding="utf-8") as f:
    f.write("// Generated at build time from a checked word list; do not edit.\n")
    f.write("#include <array>\n#include <string_view>\n\nnamespace qvcommon::monero_mnemonic::wordlists {\n")
    f.write(f"extern const std::array<std::string_view, 1626> {name};\n")
    f.write(f"const std::array<std::string_view, 1626> {name} = {{\n")
    for w in words:
        f.write(f'    "{w}",\n')
    f.write("};\n}\n")
