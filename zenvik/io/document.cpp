#include "io/document.h"

#include "qvcommon/bytes.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <type_traits>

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

void writeString(std::string& out, std::string_view s) {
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

template <class T> void writeValue(std::string& out, const T& v);

template <Record R> void writeRecord(std::string& out, const R& r) {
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

template <class T> void writeValue(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        out += std::to_string(v);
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

// ---- reading: a tree with positions, built from the parser's events -----------------------------------

// The tree of a large document has hundreds of thousands of values: its nodes sit in one array and link
// to their children by index, and every string's bytes sit in one shared pool, so that building and
// dropping the tree costs a few large allocations rather than several per value.
struct Node {
    enum class Type { Null, Bool, Unsigned, Signed, Float, String, Array, Object } type = Type::Null;
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    bool boolean = false;
    union { // by type: Unsigned, Signed, Float
        std::uint64_t u = 0;
        std::int64_t i;
        double d;
    };
    // A string's value, or a float's digits as written; an object member's key (all in the pool).
    std::size_t textAt = 0, textSize = 0;
    std::size_t keyAt = 0, keySize = 0;
    std::size_t keyEnd = 0;  // where the member's key ended
    std::size_t end = 0;     // offset just past the value (a container: its closing bracket)
    std::uint32_t count = 0; // a container's children
    std::uint32_t first = kNone, last = kNone, next = kNone; // children in order, then the next sibling
};

struct Tree {
    std::vector<Node> nodes;
    // Holds the seed and the keys while the document is read: wiped when it goes.
    qvcommon::SecureString pool;
    std::string_view text(const Node& n) const { return std::string_view(pool).substr(n.textAt, n.textSize); }
    std::string_view key(const Node& n) const { return std::string_view(pool).substr(n.keyAt, n.keySize); }
    const Node& child(const Node& n, std::uint32_t index) const {
        std::uint32_t at = n.first;
        while (index-- > 0)
            at = nodes[at].next;
        return nodes[at];
    }
};

// No field of the document lies deeper than this; below it only the kind of a container is kept, so a
// skipped value of any depth costs neither memory nor stack.
constexpr std::size_t kKeptDepth = 8;

struct Builder {
    const std::size_t* consumed;
    Tree tree;
    std::vector<std::uint32_t> stack;
    std::size_t dropped = 0; // open containers below kKeptDepth
    bool rootDone = false;
    std::size_t pendingKeyAt = 0, pendingKeySize = 0;
    std::size_t pendingKeyEnd = 0;
    std::string error;
    std::size_t errorAt = 0;

    std::size_t pooled(const std::string& s) {
        const std::size_t at = tree.pool.size();
        tree.pool.append(s.data(), s.size());
        return at;
    }
    std::uint32_t place(Node n) {
        n.end = *consumed;
        const auto at = static_cast<std::uint32_t>(tree.nodes.size());
        if (!stack.empty()) {
            Node& parent = tree.nodes[stack.back()];
            if (parent.type == Node::Type::Object) {
                n.keyAt = pendingKeyAt;
                n.keySize = pendingKeySize;
                n.keyEnd = pendingKeyEnd;
            }
            if (parent.last == Node::kNone)
                parent.first = at;
            else
                tree.nodes[parent.last].next = at;
            parent.last = at;
            ++parent.count;
        }
        tree.nodes.push_back(n);
        return at;
    }
    bool scalar(Node n) {
        if (dropped)
            return true;
        place(n);
        if (stack.empty())
            rootDone = true;
        return true;
    }
    bool open(Node::Type t) {
        if (dropped || stack.size() >= kKeptDepth) {
            if (!dropped) {
                Node n;
                n.type = t;
                place(n);
            }
            ++dropped;
            return true;
        }
        Node n;
        n.type = t;
        stack.push_back(place(n));
        return true;
    }
    bool close() {
        if (dropped) {
            --dropped;
            return true;
        }
        tree.nodes[stack.back()].end = *consumed;
        stack.pop_back();
        if (stack.empty())
            rootDone = true;
        return true;
    }

    bool null() { return scalar(Node{}); }
    bool boolean(bool v) {
        Node n;
        n.type = Node::Type::Bool;
        n.boolean = v;
        return scalar(n);
    }
    bool number_integer(std::int64_t v) {
        Node n;
        n.type = Node::Type::Signed;
        n.i = v;
        return scalar(n);
    }
    bool number_unsigned(std::uint64_t v) {
        Node n;
        n.type = Node::Type::Unsigned;
        n.u = v;
        return scalar(n);
    }
    bool number_float(double v, const std::string& s) {
        if (dropped)
            return true;
        Node n;
        n.type = Node::Type::Float;
        n.d = v;
        n.textAt = pooled(s);
        n.textSize = s.size();
        return scalar(n);
    }
    bool string(std::string& s) {
        if (dropped)
            return true;
        Node n;
        n.type = Node::Type::String;
        n.textAt = pooled(s);
        n.textSize = s.size();
        return scalar(n);
    }
    bool binary(nlohmann::json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(Node::Type::Object); }
    bool key(std::string& k) {
        if (!dropped) {
            pendingKeyAt = pooled(k);
            pendingKeySize = k.size();
            pendingKeyEnd = *consumed;
        }
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Node::Type::Array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& ex) {
        errorAt = position;
        if (rootDone) {
            error = "trailing characters";
        } else {
            std::string what = ex.what();
            auto at = what.find("syntax error");
            error = at == std::string::npos ? what : what.substr(at);
        }
        return false;
    }
};

// Walks the text and tells the builder how many bytes the parser has taken so far.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;
    CountingIterator(const char* base, const char* p, std::size_t* consumed)
        : m_base(base), m_p(p), m_consumed(consumed) {}
    reference operator*() const { return *m_p; }
    CountingIterator& operator++() {
        ++m_p;
        *m_consumed = static_cast<std::size_t>(m_p - m_base);
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& o) const { return m_p == o.m_p; }
    bool operator!=(const CountingIterator& o) const { return m_p != o.m_p; }

private:
    const char* m_base;
    const char* m_p;
    std::size_t* m_consumed;
};

// ---- reading: typed values from the tree --------------------------------------------------------------

class Reader {
public:
    Reader(std::string_view text, const Tree& tree) : m_text(text), m_tree(tree) {}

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

    std::string found(const Node& n) const {
        switch (n.type) {
        case Node::Type::Null:
            return "null";
        case Node::Type::Bool:
            return std::string("boolean `") + (n.boolean ? "true" : "false") + "`";
        case Node::Type::Unsigned:
            return "integer `" + std::to_string(n.u) + "`";
        case Node::Type::Signed:
            return "integer `" + std::to_string(n.i) + "`";
        case Node::Type::Float:
            return "floating point `" + std::string(m_tree.text(n)) + "`";
        case Node::Type::String:
            return "string \"" + std::string(m_tree.text(n)) + "\"";
        case Node::Type::Array:
            return "sequence";
        case Node::Type::Object:
            return "map";
        }
        return "value";
    }
    [[noreturn]] void typeError(const Node& n, const std::string& expected) const {
        fail("invalid type: " + found(n) + ", expected " + expected, n.end);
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

    template <class T> void read(const Node& n, T& out) const {
        if constexpr (IsOptional<T>::value) {
            if (n.type == Node::Type::Null) {
                out.reset();
            } else {
                typename T::value_type v{};
                read(n, v);
                out = std::move(v);
            }
        } else if constexpr (std::is_same_v<T, bool>) {
            if (n.type != Node::Type::Bool)
                typeError(n, "a boolean");
            out = n.boolean;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            if (n.type == Node::Type::Signed)
                out = n.i;
            else if (n.type == Node::Type::Unsigned) {
                if (n.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    fail("invalid value: integer `" + std::to_string(n.u) + "`, expected i64", n.end);
                out = static_cast<std::int64_t>(n.u);
            } else
                typeError(n, "i64");
        } else if constexpr (std::is_integral_v<T>) {
            if (n.type == Node::Type::Signed) // the parser gives only negative numbers this way
                fail("invalid value: integer `" + std::to_string(n.i) + "`, expected " + expectation<T>(),
                     n.end);
            if (n.type != Node::Type::Unsigned)
                typeError(n, expectation<T>());
            if (n.u > std::numeric_limits<T>::max())
                fail("invalid value: integer `" + std::to_string(n.u) + "`, expected " + expectation<T>(),
                     n.end);
            out = static_cast<T>(n.u);
        } else if constexpr (std::is_same_v<T, double>) {
            if (n.type == Node::Type::Float)
                out = n.d;
            else if (n.type == Node::Type::Unsigned)
                out = static_cast<double>(n.u);
            else if (n.type == Node::Type::Signed)
                out = static_cast<double>(n.i);
            else
                typeError(n, "f64");
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (n.type != Node::Type::String)
                typeError(n, "a string");
            out = m_tree.text(n);
        } else if constexpr (std::is_same_v<T, HexBytes>) {
            if (n.type != Node::Type::String)
                typeError(n, "a string");
            readHex(n, out);
        } else if constexpr (IsVector<T>::value) {
            if (n.type != Node::Type::Array)
                typeError(n, "a sequence");
            out.clear();
            out.reserve(n.count);
            for (std::uint32_t at = n.first; at != Node::kNone; at = m_tree.nodes[at].next)
                read(m_tree.nodes[at], out.emplace_back());
        } else {
            readRecord(n, out);
        }
    }

    void readHex(const Node& n, HexBytes& out) const {
        const std::string_view s = m_tree.text(n);
        auto digit = [](char c) {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        for (std::size_t k = 0; k < s.size(); ++k)
            if (digit(s[k]) < 0)
                fail(std::string("Invalid character '") + s[k] + "' at position " + std::to_string(k), n.end);
        if (s.size() % 2)
            fail("Odd number of digits", n.end);
        out.bytes.resize(s.size() / 2);
        for (std::size_t k = 0; k < out.bytes.size(); ++k)
            out.bytes[k] = static_cast<std::uint8_t>(digit(s[2 * k]) * 16 + digit(s[2 * k + 1]));
    }

    template <Record R> void readRecord(const Node& n, R& out) const {
        constexpr auto fields = R::fields();
        constexpr std::size_t count = std::tuple_size_v<decltype(fields)>;
        if (n.type == Node::Type::Array) {
            if (n.count < count)
                fail("invalid length " + std::to_string(n.count) + ", expected struct " + R::kName +
                         " with " + std::to_string(count) + " elements",
                     n.end);
            if (n.count > count)
                fail("trailing characters", m_tree.child(n, count).end);
            std::uint32_t at = n.first;
            std::apply(
                [&](const auto&... f) {
                    ((read(m_tree.nodes[at], out.*(f.member)), at = m_tree.nodes[at].next), ...);
                },
                fields);
            return;
        }
        if (n.type != Node::Type::Object)
            typeError(n, std::string("struct ") + R::kName);
        static constexpr auto keys = std::apply(
            [](const auto&... f) { return std::array<std::string_view, count>{std::string_view(f.key)...}; },
            fields);
        std::array<const Node*, count> seen{};
        std::size_t m = 0;
        for (std::uint32_t at = n.first; at != Node::kNone; at = m_tree.nodes[at].next, ++m) {
            const Node& member = m_tree.nodes[at];
            const std::string_view key = m_tree.key(member);
            // A written document has its keys in table order: the key at the same place is tried first.
            std::size_t k = m;
            if (k >= count || keys[k] != key) {
                k = 0;
                while (k < count && keys[k] != key)
                    ++k;
            }
            if (k == count)
                continue;
            if (seen[k])
                fail("duplicate field `" + std::string(key) + "`", member.keyEnd);
            seen[k] = &member;
        }
        std::size_t k = 0;
        std::apply(
            [&](const auto&... f) {
                (
                    [&] {
                        using M = std::remove_cvref_t<decltype(out.*(f.member))>;
                        const Node* v = seen[k++];
                        if (v)
                            read(*v, out.*(f.member));
                        else if constexpr (IsOptional<M>::value)
                            (out.*(f.member)).reset();
                        else
                            fail(std::string("missing field `") + f.key + "`", n.end);
                    }(),
                    ...);
            },
            fields);
    }

private:
    std::string_view m_text;
    const Tree& m_tree;
};

} // namespace

std::string write_document(const IOAccount& account) {
    std::string out;
    writeValue(out, account);
    return out;
}

IOAccount read_document(std::string_view text) {
    std::size_t consumed = 0;
    Builder builder;
    builder.consumed = &consumed;
    CountingIterator first(text.data(), text.data(), &consumed),
        last(text.data(), text.data() + text.size(), &consumed);
    // A value takes some 24 bytes of text in a written document; reserving for twice as many values is
    // only address space until they are there, and spares copying the tree as it grows.
    builder.tree.nodes.reserve(text.size() / 12 + 16);
    builder.tree.pool.reserve(text.size());
    Reader reader(text, builder.tree);
    bool ok = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true);
    if (!ok)
        reader.fail(builder.error.empty() ? "syntax error" : builder.error, builder.errorAt);
    IOAccount account;
    reader.read(builder.tree.nodes.front(), account);
    return account;
}

} // namespace zenvik::io
