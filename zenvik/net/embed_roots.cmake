# Writes the system's CA bundle as a C array: the public roots of the engine's HTTPS client, fixed at
# build time so that the engine trusts the same roots wherever it runs.
# Usage: cmake -DINPUT=<bundle.crt> -DOUTPUT=<file.cpp> -P embed_roots.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
    message(FATAL_ERROR "The CA bundle ${INPUT} is empty")
endif()
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Line breaks keep the generated file readable by editors and compilers alike.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${INPUT}; do not edit.
#include <cstddef>
extern \"C\" {
extern const unsigned char zenvik_public_roots[];
extern const unsigned long zenvik_public_roots_size;
const unsigned char zenvik_public_roots[] = {
${bytes}
};
const unsigned long zenvik_public_roots_size = ${size};
}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
