#pragma once
// UTF-8 helpers of the interpreter: strings are UTF-8 bytes, lengths and indices count characters.

#include <cstdint>
#include <string>

namespace rhai::utf8 {

inline void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline std::size_t count(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The byte offset of character i; the string's size when i is at or past its end.
inline std::size_t offset(const std::string& s, std::size_t i) {
    std::size_t n = 0;
    for (std::size_t b = 0; b < s.size(); ++b) {
        if ((static_cast<unsigned char>(s[b]) & 0xC0) != 0x80) {
            if (n == i)
                return b;
            ++n;
        }
    }
    return s.size();
}

// The character starting at byte b (the text is valid UTF-8).
inline char32_t decode_at(const std::string& s, std::size_t b) {
    unsigned char c = static_cast<unsigned char>(s[b]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && b + static_cast<std::size_t>(k) < s.size(); ++k)
        v = (v << 6) | (static_cast<unsigned char>(s[b + static_cast<std::size_t>(k)]) & 0x3F);
    return v;
}

} // namespace rhai::utf8
