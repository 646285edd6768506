#include "net/text.h"

#include "bridge/dispatch.h"

namespace zenvik::net {

using bridge::EngineError;

std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::vector<std::uint8_t> from_hex(std::string_view text) {
    auto nibble = [&](std::size_t i) -> std::uint8_t {
        const char ch = text[i];
        if (ch >= '0' && ch <= '9')
            return static_cast<std::uint8_t>(ch - '0');
        if (ch >= 'a' && ch <= 'f')
            return static_cast<std::uint8_t>(ch - 'a' + 10);
        if (ch >= 'A' && ch <= 'F')
            return static_cast<std::uint8_t>(ch - 'A' + 10);
        const auto c = static_cast<unsigned char>(ch);
        std::string shown = c >= 0x20 && c < 0x7f ? std::string(1, ch) : "\\x" + to_hex({&c, 1});
        throw EngineError("Invalid character '" + shown + "' at position " + std::to_string(i));
    };
    // A bad character is named before an odd length, as it is met first.
    for (std::size_t i = 0; i < text.size(); ++i)
        nibble(i);
    if (text.size() % 2 != 0)
        throw EngineError("Odd number of digits");
    std::vector<std::uint8_t> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(nibble(2 * i) << 4 | nibble(2 * i + 1));
    return out;
}

std::string utf8_lossy(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < n) {
        const unsigned char c = at(i);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        std::size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            out.append(replacement);
            ++i;
            continue;
        }
        // The longest valid beginning of a sequence is replaced as one; the byte that breaks it starts anew.
        std::size_t k = 1;
        for (; k <= need && i + k < n; ++k) {
            const unsigned char b = at(i + k);
            const unsigned char low = k == 1 ? lo : 0x80;
            const unsigned char high = k == 1 ? hi : 0xBF;
            if (b < low || b > high)
                break;
        }
        if (k == need + 1) {
            out.append(bytes.substr(i, k));
        } else {
            out.append(replacement);
        }
        i += k;
    }
    return out;
}

std::string utf8_lossy_each_byte(std::string_view in) {
    std::string out;
    std::size_t i = 0;
    const auto bad = [&] {
        out += "\xEF\xBF\xBD";
        ++i;
    };
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        std::size_t len = 0;
        unsigned min = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            min = 0x10000;
        } else {
            bad();
            continue;
        }
        if (i + len > in.size()) {
            bad();
            continue;
        }
        unsigned cp = c & (0xFF >> (len + 1));
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            bad();
            continue;
        }
        out.append(in.substr(i, len));
        i += len;
    }
    return out;
}

std::string percent_encode(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unreserved characters are ASCII ranges: std::isalnum follows the locale, and under a Latin-1 one
    // would let bytes such as 0xE9 through unescaped.
    auto unreserved = [](unsigned char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
               ch == '-' || ch == '.' || ch == '_' || ch == '~';
    };
    for (const unsigned char ch : text) {
        if (unreserved(ch)) {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += digits[ch >> 4];
            out += digits[ch & 15];
        }
    }
    return out;
}

} // namespace zenvik::net
