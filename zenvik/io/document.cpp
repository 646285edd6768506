#include "io/document.h"

#include "qvcommon/bytes.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace zenvik::io {

namespace {

// ---- writing ----------------------------------------------------------------------------------------

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
concept Record = requires {
    T::kName;
    T::fields();
};

void writeString(qvcommon::SecureString& out, std::string_view s) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case 0x08:
            out += "\\b";
            break;
        case 0x09:
            out += "\\t";
            break;
        case 0x0a:
            out += "\\n";
            break;
        case 0x0c:
            out += "\\f";
            break;
        case 0x0d:
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(kDigits[c >> 4]);
                out.push_back(kDigits[c & 15]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

template <class T> void writeValue(qvcommon::SecureString& out, const T& v);

template <Record R> void writeRecord(qvcommon::SecureString& out, const R& r) {
    out.push_back('{');
    bool first = true;
    std::apply(
        [&](const auto&... f) {
            ((out += first ? "" : ",", first = false, writeString(out, f.key), out.push_back(':'),
              writeValue(out, r.*(f.member))),
             ...);
        },
        R::fields());
    out.push_back('}');
}

template <class T> void writeValue(qvcommon::SecureString& out, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, res.ptr);
    } else if constexpr (std::is_same_v<T, double>) {
        if (!std::isfinite(v)) {
            out += "null";
        } else {
            char buf[64];
            auto res = std::to_chars(buf, buf + sizeof buf, v); // shortest form that reads back the same
            out.append(buf, res.ptr);
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        writeString(out, v);
    } else if constexpr (std::is_same_v<T, HexBytes>) {
        static constexpr char kDigits[] = "0123456789abcdef";
        out.push_back('"');
        for (std::uint8_t b : v.bytes) {
            out.push_back(kDigits[b >> 4]);
            out.push_back(kDigits[b & 15]);
        }
        out.push_back('"');
    } else if constexpr (IsOptional<T>::value) {
        if (v)
            writeValue(out, *v);
        else
            out += "null";
    } else if constexpr (IsVector<T>::value) {
        out.push_back('[');
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i)
                out.push_back(',');
            writeValue(out, v[i]);
        }
        out.push_back(']');
    } else {
        static_assert(Record<T>);
        writeRecord(out, v);
    }
}

// ---- reading: straight from the text into the records -------------------------------------------------

// Reads the text once, front to back, into the records: no tree of the document is built. A fault is
// reported where it is met, so a wrong value is named before a syntax error further on.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    void readDocument(IOAccount& account) {
        try {
            read(account, false);
            endOfText();
        } catch (const DocumentError&) {
            // A text that is no JSON at all is reported as such, even where a value before the fault
            // already failed: the whole text is checked only on this way out.
            Reader syntax(m_text);
            syntax.skipValue();
            syntax.endOfText();
            throw;
        }
    }

private:
    // A value met where another kind was expected, described for the error.
    struct Found {
        enum class Type { Null, Bool, Unsigned, Signed, Float, String, Array, Object } type = Type::Null;
        bool boolean = false;
        std::uint64_t u = 0;
        std::int64_t i = 0;
        double d = 0;
        std::string_view text; // a string's value, or a float's digits as written
        std::size_t end = 0;   // just past the value (a container: past its opening bracket)
    };

    [[noreturn]] void fail(const std::string& message, std::size_t offset) const {
        offset = std::min(offset, m_text.size());
        std::size_t line = 1, lineStart = 0;
        for (std::size_t k = 0; k < offset; ++k)
            if (m_text[k] == '\n') {
                ++line;
                lineStart = k + 1;
            }
        std::size_t column = std::max<std::size_t>(offset - lineStart, 1);
        throw DocumentError(message + " at line " + std::to_string(line) + " column " +
                            std::to_string(column));
    }
    [[noreturn]] void syntaxError(const std::string& what) const {
        if (m_p >= m_text.size())
            fail("syntax error: unexpected end of input, expected " + what, m_text.size());
        fail("syntax error: unexpected character, expected " + what, m_p + 1);
    }

    void endOfText() {
        skipWhitespace();
        if (m_p < m_text.size())
            fail("trailing characters", m_p + 1);
    }

    void skipWhitespace() {
        while (m_p < m_text.size()) {
            const char c = m_text[m_p];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                return;
            ++m_p;
        }
    }
    // The next character after whitespace, or 0 at the end.
    char peek() {
        skipWhitespace();
        return m_p < m_text.size() ? m_text[m_p] : '\0';
    }
    void expect(char c, const char* what) {
        if (peek() != c)
            syntaxError(what);
        ++m_p;
    }

    void literal(std::string_view word) {
        if (m_text.substr(m_p, word.size()) != word) {
            std::size_t k = 0;
            while (m_p + k < m_text.size() && k < word.size() && m_text[m_p + k] == word[k])
                ++k;
            m_p += k;
            syntaxError(std::string("the literal ") + std::string(word));
        }
        m_p += word.size();
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Checks one UTF-8 sequence starting at m_p (a byte of 0x80 or more) and steps over it.
    void utf8Sequence() {
        const auto c = static_cast<unsigned char>(m_text[m_p]);
        std::size_t len;
        std::uint32_t cp, min;
        if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07, min = 0x10000;
        else
            syntaxError("valid UTF-8 in a string");
        if (m_text.size() - m_p < len)
            syntaxError("valid UTF-8 in a string");
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(m_text[m_p + k]);
            if ((b & 0xC0) != 0x80)
                syntaxError("valid UTF-8 in a string");
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            syntaxError("valid UTF-8 in a string");
        m_p += len;
    }

    std::uint32_t hex4() {
        if (m_text.size() - m_p < 4)
            syntaxError("four hex digits after \\u");
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = hexDigit(m_text[m_p]);
            if (d < 0)
                syntaxError("four hex digits after \\u");
            v = v * 16 + static_cast<std::uint32_t>(d);
            ++m_p;
        }
        return v;
    }

    void appendUtf8(std::uint32_t cp) {
        if (cp < 0x80) {
            m_scratch.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            m_scratch.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            m_scratch.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            m_scratch.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            m_scratch.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            m_scratch.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            m_scratch.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            m_scratch.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            m_scratch.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            m_scratch.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // A string at m_p (its opening quote). The value is a view of the text when it has no escapes, else
    // of the scratch buffer, which the next string reuses.
    std::string_view string() {
        ++m_p;
        const std::size_t start = m_p;
        bool escaped = false;
        for (;;) {
            if (m_p >= m_text.size())
                syntaxError("the end of the string");
            const auto c = static_cast<unsigned char>(m_text[m_p]);
            if (c == '"') {
                if (!escaped) {
                    ++m_p;
                    return m_text.substr(start, m_p - 1 - start);
                }
                m_scratch.append(m_text.data() + m_segment, m_p - m_segment);
                ++m_p;
                return std::string_view(m_scratch);
            }
            if (c < 0x20)
                syntaxError("no control character in a string");
            if (c >= 0x80) {
                utf8Sequence();
                continue;
            }
            if (c != '\\') {
                ++m_p;
                continue;
            }
            if (!escaped) {
                escaped = true;
                m_scratch.clear();
                m_segment = start;
            }
            m_scratch.append(m_text.data() + m_segment, m_p - m_segment);
            ++m_p;
            if (m_p >= m_text.size())
                syntaxError("an escape");
            const char e = m_text[m_p++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                m_scratch.push_back(e);
                break;
            case 'b':
                m_scratch.push_back('\b');
                break;
            case 'f':
                m_scratch.push_back('\f');
                break;
            case 'n':
                m_scratch.push_back('\n');
                break;
            case 'r':
                m_scratch.push_back('\r');
                break;
            case 't':
                m_scratch.push_back('\t');
                break;
            case 'u': {
                std::uint32_t cp = hex4();
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    syntaxError("a high surrogate before a low one");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (m_text.substr(m_p, 2) != "\\u")
                        syntaxError("a low surrogate after a high one");
                    m_p += 2;
                    const std::uint32_t low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        syntaxError("a low surrogate after a high one");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(cp);
                break;
            }
            default:
                --m_p;
                syntaxError("a valid escape");
            }
            m_segment = m_p;
        }
    }

    Found number() {
        Found f;
        const std::size_t start = m_p;
        const auto digits = [&] {
            const std::size_t from = m_p;
            while (m_p < m_text.size() && m_text[m_p] >= '0' && m_text[m_p] <= '9')
                ++m_p;
            return m_p > from;
        };
        const bool negative = m_text[m_p] == '-';
        if (negative)
            ++m_p;
        if (m_p < m_text.size() && m_text[m_p] == '0')
            ++m_p;
        else if (!digits())
            syntaxError("a digit");
        bool integer = true;
        if (m_p < m_text.size() && m_text[m_p] == '.') {
            ++m_p;
            integer = false;
            if (!digits())
                syntaxError("a digit after the decimal point");
        }
        if (m_p < m_text.size() && (m_text[m_p] == 'e' || m_text[m_p] == 'E')) {
            ++m_p;
            integer = false;
            if (m_p < m_text.size() && (m_text[m_p] == '+' || m_text[m_p] == '-'))
                ++m_p;
            if (!digits())
                syntaxError("a digit in the exponent");
        }
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_p;
        f.end = m_p;
        f.text = m_text.substr(start, m_p - start);
        if (integer) {
            // An integer too large for 64 bits is read as a floating-point number.
            if (negative) {
                if (std::from_chars(first, last, f.i).ec == std::errc{}) {
                    f.type = Found::Type::Signed;
                    return f;
                }
            } else if (std::from_chars(first, last, f.u).ec == std::errc{}) {
                f.type = Found::Type::Unsigned;
                return f;
            }
        }
        f.type = Found::Type::Float;
        const auto res = std::from_chars(first, last, f.d);
        if (res.ec == std::errc::result_out_of_range)
            f.d = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return f;
    }

    // The next value if it is a scalar; a container is only opened (its bracket taken).
    Found next() {
        Found f;
        switch (peek()) {
        case '"':
            f.type = Found::Type::String;
            f.text = string();
            break;
        case 't':
            literal("true");
            f.type = Found::Type::Bool;
            f.boolean = true;
            break;
        case 'f':
            literal("false");
            f.type = Found::Type::Bool;
            break;
        case 'n':
            literal("null");
            break;
        case '[':
            ++m_p;
            f.type = Found::Type::Array;
            break;
        case '{':
            ++m_p;
            f.type = Found::Type::Object;
            break;
        default:
            if (m_p < m_text.size() && (m_text[m_p] == '-' || (m_text[m_p] >= '0' && m_text[m_p] <= '9')))
                return number();
            syntaxError("a value");
        }
        f.end = m_p;
        return f;
    }

    // Steps over a value of any depth, checking its syntax; it costs no stack however deep it is.
    void skipValue() {
        std::string open; // the closing bracket of each container not yet closed
        for (;;) {
            const char c = peek();
            if (c == '{' || c == '[') {
                ++m_p;
                if (peek() == (c == '{' ? '}' : ']')) {
                    ++m_p;
                } else {
                    open.push_back(c == '{' ? '}' : ']');
                    if (c == '{') {
                        memberKey();
                        expect(':', "':'");
                    }
                    continue;
                }
            } else {
                next();
            }
            for (;;) {
                if (open.empty())
                    return;
                const char d = peek();
                if (d == open.back()) {
                    ++m_p;
                    open.pop_back();
                    continue;
                }
                if (d != ',')
                    syntaxError(open.back() == '}' ? "',' or '}'" : "',' or ']'");
                ++m_p;
                if (open.back() == '}') {
                    memberKey();
                    expect(':', "':'");
                }
                break;
            }
        }
    }
    // A member's key.
    std::string_view memberKey() {
        if (peek() != '"')
            syntaxError("a string as the key");
        return string();
    }

    std::string describe(const Found& f, bool positional) const {
        switch (f.type) {
        case Found::Type::Null:
            return "null";
        case Found::Type::Bool:
            return std::string("boolean `") + (f.boolean ? "true" : "false") + "`";
        case Found::Type::Unsigned:
            return "integer `" + std::to_string(f.u) + "`";
        case Found::Type::Signed:
            return "integer `" + std::to_string(f.i) + "`";
        case Found::Type::Float:
            return "floating point `" + std::string(f.text) + "`";
        case Found::Type::String:
            // A record written as an array names none of its values: a string out of place there may
            // be a seed or a key, and is not repeated.
            if (positional)
                return "string";
            return "string \"" + std::string(f.text) + "\"";
        case Found::Type::Array:
            return "sequence";
        case Found::Type::Object:
            return "map";
        }
        return "value";
    }
    [[noreturn]] void typeError(const Found& f, const std::string& expected, bool positional) const {
        fail("invalid type: " + describe(f, positional) + ", expected " + expected, f.end);
    }

    template <class T> static std::string expectation() {
        if constexpr (std::is_same_v<T, bool>)
            return "a boolean";
        else if constexpr (std::is_same_v<T, std::uint8_t>)
            return "u8";
        else if constexpr (std::is_same_v<T, std::uint16_t>)
            return "u16";
        else if constexpr (std::is_same_v<T, std::uint32_t>)
            return "u32";
        else if constexpr (std::is_same_v<T, std::uint64_t>)
            return "u64";
        else if constexpr (std::is_same_v<T, std::int64_t>)
            return "i64";
        else if constexpr (std::is_same_v<T, double>)
            return "f64";
        else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, HexBytes>)
            return "a string";
        else if constexpr (IsOptional<T>::value)
            return expectation<typename T::value_type>();
        else if constexpr (IsVector<T>::value)
            return "a sequence";
        else
            return std::string("struct ") + T::kName;
    }

    // `positional`: the value is one of an array-form record's, named by its place only.
    template <class T> void read(T& out, bool positional) {
        if constexpr (IsOptional<T>::value) {
            if (peek() == 'n') {
                literal("null");
                out.reset();
            } else {
                if (!out)
                    out.emplace();
                read(*out, positional);
            }
        } else if constexpr (std::is_same_v<T, bool>) {
            const Found f = next();
            if (f.type != Found::Type::Bool)
                typeError(f, "a boolean", positional);
            out = f.boolean;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            const Found f = next();
            if (f.type == Found::Type::Signed)
                out = f.i;
            else if (f.type == Found::Type::Unsigned) {
                if (f.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    fail("invalid value: integer `" + std::to_string(f.u) + "`, expected i64", f.end);
                out = static_cast<std::int64_t>(f.u);
            } else
                typeError(f, "i64", positional);
        } else if constexpr (std::is_integral_v<T>) {
            Found f = next();
            if (f.type == Found::Type::Signed) { // only a number written with a minus sign comes this way
                if (f.i < 0)
                    fail("invalid value: integer `" + std::to_string(f.i) + "`, expected " + expectation<T>(),
                         f.end);
                f.u = static_cast<std::uint64_t>(f.i);
            } else if (f.type != Found::Type::Unsigned) {
                typeError(f, expectation<T>(), positional);
            }
            if (f.u > std::numeric_limits<T>::max())
                fail("invalid value: integer `" + std::to_string(f.u) + "`, expected " + expectation<T>(),
                     f.end);
            out = static_cast<T>(f.u);
        } else if constexpr (std::is_same_v<T, double>) {
            const Found f = next();
            if (f.type == Found::Type::Float)
                out = f.d;
            else if (f.type == Found::Type::Unsigned)
                out = static_cast<double>(f.u);
            else if (f.type == Found::Type::Signed)
                out = static_cast<double>(f.i);
            else
                typeError(f, "f64", positional);
        } else if constexpr (std::is_same_v<T, std::string>) {
            const Found f = next();
            if (f.type != Found::Type::String)
                typeError(f, "a string", positional);
            out.assign(f.text.data(), f.text.size());
        } else if constexpr (std::is_same_v<T, HexBytes>) {
            const Found f = next();
            if (f.type != Found::Type::String)
                typeError(f, "a string", positional);
            readHex(f, out);
        } else if constexpr (IsVector<T>::value) {
            if (peek() != '[')
                typeError(next(), "a sequence", positional);
            ++m_p;
            out.clear();
            if (peek() == ']') {
                ++m_p;
                return;
            }
            for (;;) {
                read(out.emplace_back(), positional);
                const char c = peek();
                if (c == ']') {
                    ++m_p;
                    return;
                }
                if (c != ',')
                    syntaxError("',' or ']'");
                ++m_p;
            }
        } else {
            readRecord(out, positional);
        }
    }

    void readHex(const Found& f, HexBytes& out) const {
        const std::string_view s = f.text;
        for (std::size_t k = 0; k < s.size(); ++k)
            if (hexDigit(s[k]) < 0)
                fail(std::string("Invalid character '") + s[k] + "' at position " + std::to_string(k), f.end);
        if (s.size() % 2)
            fail("Odd number of digits", f.end);
        out.bytes.resize(s.size() / 2);
        for (std::size_t k = 0; k < out.bytes.size(); ++k)
            out.bytes[k] = static_cast<std::uint8_t>(hexDigit(s[2 * k]) * 16 + hexDigit(s[2 * k + 1]));
    }

    template <Record R, std::size_t... I> void readField(std::size_t k, R& out, std::index_sequence<I...>) {
        constexpr auto fields = R::fields();
        (void)((k == I ? (read(out.*(std::get<I>(fields).member), false), true) : false) || ...);
    }

    template <Record R> void readRecord(R& out, bool positional) {
        constexpr auto fields = R::fields();
        constexpr std::size_t count = std::tuple_size_v<decltype(fields)>;
        const char c = peek();
        if (c == '[') {
            ++m_p;
            std::size_t got = 0;
            bool closed = false;
            if (peek() == ']') {
                ++m_p;
                closed = true;
            }
            std::apply(
                [&](const auto&... f) {
                    (
                        [&] {
                            if (closed)
                                return;
                            read(out.*(f.member), true);
                            ++got;
                            const char d = peek();
                            if (d == ']') {
                                ++m_p;
                                closed = true;
                                return;
                            }
                            if (d != ',')
                                syntaxError("',' or ']'");
                            ++m_p;
                            if (got == count) {
                                skipWhitespace();
                                fail("trailing characters", m_p + 1);
                            }
                        }(),
                        ...);
                },
                fields);
            if (got < count)
                fail("invalid length " + std::to_string(got) + ", expected struct " + R::kName + " with " +
                         std::to_string(count) + " elements",
                     m_p);
            return;
        }
        if (c != '{')
            typeError(next(), std::string("struct ") + R::kName, positional);
        ++m_p;
        static constexpr auto keys = std::apply(
            [](const auto&... f) { return std::array<std::string_view, count>{std::string_view(f.key)...}; },
            fields);
        std::array<bool, count> seen{};
        if (peek() == '}') {
            ++m_p;
        } else {
            for (std::size_t m = 0;; ++m) {
                const std::string_view key = memberKey();
                // A written document has its keys in table order: the key at the same place is tried first.
                std::size_t k = m;
                if (k >= count || keys[k] != key) {
                    k = 0;
                    while (k < count && keys[k] != key)
                        ++k;
                }
                if (k < count && seen[k])
                    fail("duplicate field `" + std::string(keys[k]) + "`", m_p);
                expect(':', "':'");
                if (k == count) {
                    skipValue();
                } else {
                    seen[k] = true;
                    readField(k, out, std::make_index_sequence<count>{});
                }
                const char d = peek();
                if (d == '}') {
                    ++m_p;
                    break;
                }
                if (d != ',')
                    syntaxError("',' or '}'");
                ++m_p;
            }
        }
        std::size_t k = 0;
        std::apply(
            [&](const auto&... f) {
                (
                    [&] {
                        using M = std::remove_cvref_t<decltype(out.*(f.member))>;
                        if (!seen[k++]) {
                            if constexpr (IsOptional<M>::value)
                                (out.*(f.member)).reset();
                            else
                                fail(std::string("missing field `") + f.key + "`", m_p);
                        }
                    }(),
                    ...);
            },
            fields);
    }

    std::string_view m_text;
    std::size_t m_p = 0;
    // Strings with escapes are decoded here; it may hold a seed or a key, so it is wiped as it goes.
    qvcommon::SecureString m_scratch;
    std::size_t m_segment = 0; // start of the part of an escaped string not yet copied
};

} // namespace

qvcommon::SecureString write_document(const IOAccount& account) {
    qvcommon::SecureString out;
    writeValue(out, account);
    return out;
}

IOAccount read_document(std::string_view text) {
    IOAccount account;
    try {
        Reader reader(text);
        reader.readDocument(account);
    } catch (...) {
        wipe_secrets(account);
        throw;
    }
    return account;
}

namespace {
void wipe(std::string& s) noexcept {
    qvcommon::secureWipe(s.data(), s.size());
    s.clear();
}
void wipe(HexBytes& h) noexcept {
    qvcommon::secureWipe(h.bytes.data(), h.bytes.size());
    h.bytes.clear();
}
void wipe(std::optional<HexBytes>& h) noexcept {
    if (h)
        wipe(*h);
}
void wipe(std::optional<std::string>& s) noexcept {
    if (s)
        wipe(*s);
}
void wipe(std::optional<IOKeys>& keys) noexcept {
    if (keys) {
        wipe(keys->xsk);
        wipe(keys->xvk);
    }
}
} // namespace

void wipe_secrets(IOAccount& account) noexcept {
    wipe(account.seed);
    wipe(account.passphrase);
    wipe(account.tkeys);
    wipe(account.skeys);
    wipe(account.okeys);
    for (TAddress& a : account.taddrs)
        wipe(a.sk);
    if (account.dkg_params)
        wipe(account.dkg_params->seed);
    for (DKGPackage& p : account.dkg_packages)
        wipe(p.data);
}

} // namespace zenvik::io
