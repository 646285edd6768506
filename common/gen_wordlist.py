#!/usr/bin/env python3
"""Embeds a standard word list as a C++ array after checking the file against its known SHA-256."""
import hashlib
import sys

src, digest, name, out = sys.argv[1:5]
count = int(sys.argv[5]) if len(sys.argv) > 5 else 2048
namespace = sys.argv[6] if len(sys.argv) > 6 else "qvcommon::wordlists"
data = open(src, "rb").read()
actual = hashlib.sha256(data).hexdigest()
if actual != digest:
    sys.exit(f"{src}: SHA-256 {actual} does not match the known {digest}")
words = data.decode("utf-8").split()
if len(words) != count:
    sys.exit(f"{src}: {len(words)} words, expected {count}")
with open(out, "w", encoding="utf-8") as f:
    f.write("// Generated at build time from a checked word list; do not edit.\n")
    f.write(f"#include <array>\n#include <string_view>\n\nnamespace {namespace} {{\n")
    f.write(f"extern const std::array<std::string_view, {count}> {name};\n")
    f.write(f"const std::array<std::string_view, {count}> {name} = {{\n")
    for w in words:
        f.write(f'    "{w}",\n')
    f.write("};\n}\n")
