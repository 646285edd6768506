// The standard library of the subset: exactly the functions README.md lists.
#include "eval.h"
#include "utf8.h"

#include <cmath>
#include <limits>

namespace rhai {
namespace {

using T = Type;
using Args = std::span<Value*>;

[[noreturn]] void fail(Error::Kind kind, const std::string& msg) {
    throw Error(kind, msg);
}

// Byte offset of character i (the size when i is at or past the end).
std::size_t char_offset(const std::string& s, std::int64_t i) {
    return i <= 0 ? 0 : utf8::offset(s, static_cast<std::size_t>(i));
}

std::string char_text(char32_t c) {
    return to_display(Value(c));
}

// Clamps a (start, length) pair the way the array, BLOB and string extractors do: a negative start counts
// from the end, and the range never leaves the container.
std::pair<std::size_t, std::size_t> clamp_range(std::int64_t start, std::int64_t len, std::size_t size) {
    std::int64_t n = static_cast<std::int64_t>(size);
    if (start < 0)
        start = std::max<std::int64_t>(0, n + start);
    if (start >= n || len <= 0)
        return {size, 0};
    std::int64_t end = len > n - start ? n : start + len;
    return {static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

Value call_closure(const CallContext& ctx, const Value& f, const Value& item, std::size_t index) {
    const FnPtr& fn = f.as_fn();
    if (fn.def->params.size() == 2)
        return ctx.call(fn, {item, static_cast<std::int64_t>(index)});
    return ctx.call(fn, {item});
}

bool truthy(const Value& v) {
    if (!v.is(Type::Bool))
        fail(Error::Kind::Runtime,
             "The closure must return a boolean, not " + std::string(type_name(v.type())));
    return v.as_bool();
}

std::string utf8_lossy(const std::uint8_t* p, std::size_t n) {
    // Each maximal invalid subpart becomes one U+FFFD, as the Unicode standard recommends.
    std::string out;
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF; // the range allowed for the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        }
        std::size_t k = 1;
        while (len > 0 && k < len && i + k < n) {
            unsigned char b = p[i + k];
            bool ok = k == 1 ? (b >= lo && b <= hi) : (b & 0xC0) == 0x80;
            if (!ok)
                break;
            ++k;
        }
        if (len > 0 && k == len) {
            out.append(reinterpret_cast<const char*>(p + i), len);
        } else {
            out += "\xEF\xBF\xBD";
        }
        i += k;
    }
    return out;
}

} // namespace

std::string decode_utf8_lossy(const std::uint8_t* p, std::size_t n) {
    return utf8_lossy(p, n);
}

void register_standard_library(Engine& e) {
    // Output and inspection.
    e.register_fn("print", {T::Any}, [](const CallContext& c, Args a) {
        c.engine().print(to_display(*a[0]));
        return Value();
    });
    e.register_fn("debug", {T::Any}, [](const CallContext& c, Args a) {
        c.engine().debug(to_debug(*a[0]), c.position());
        return Value();
    });
    e.register_fn("type_of", {T::Any},
                  [](const CallContext&, Args a) { return Value(std::string(type_name(a[0]->type()))); });
    e.register_fn("to_string", {T::Any}, [](const CallContext& c, Args a) {
        std::string s = to_display(*a[0]);
        c.check_string(s);
        return Value(s);
    });
    e.register_fn("to_debug", {T::Any}, [](const CallContext& c, Args a) {
        std::string s = to_debug(*a[0]);
        c.check_string(s);
        return Value(s);
    });

    // Numbers.
    e.register_fn("to_int", {T::Int}, [](const CallContext&, Args a) { return *a[0]; });
    e.register_fn("to_int", {T::Float}, [](const CallContext&, Args a) {
        double d = a[0]->as_float();
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            fail(Error::Kind::Arithmetic, "Integer overflow: " + to_display(*a[0]));
        return Value(static_cast<std::int64_t>(d));
    });
    e.register_fn("to_int", {T::Char}, [](const CallContext&, Args a) {
        return Value(static_cast<std::int64_t>(a[0]->as_char()));
    });
    e.register_fn("to_float", {T::Int},
                  [](const CallContext&, Args a) { return Value(static_cast<double>(a[0]->as_int())); });
    e.register_fn("to_float", {T::Float}, [](const CallContext&, Args a) { return *a[0]; });
    auto parse_int = [](const std::string& s, std::int64_t radix) {
        if (radix < 2 || radix > 36)
            fail(Error::Kind::Runtime, "Invalid radix " + std::to_string(radix));
        std::string t = s;
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
            t.erase(t.begin());
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
            t.pop_back();
        bool neg = !t.empty() && t[0] == '-';
        std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
        if (i >= t.size())
            fail(Error::Kind::Runtime, "Error parsing integer: '" + s + "'");
        std::uint64_t v = 0;
        std::uint64_t limit = neg ? 9223372036854775808ull : 9223372036854775807ull;
        for (; i < t.size(); ++i) {
            char ch = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
            int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'z' ? ch - 'a' + 10 : 99;
            if (d >= radix || v > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(radix))
                fail(Error::Kind::Runtime, "Error parsing integer: '" + s + "'");
            v = v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
        }
        return Value(neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v));
    };
    e.register_fn("parse_int", {T::String},
                  [parse_int](const CallContext&, Args a) { return parse_int(a[0]->as_string(), 10); });
    e.register_fn("parse_int", {T::String, T::Int}, [parse_int](const CallContext&, Args a) {
        return parse_int(a[0]->as_string(), a[1]->as_int());
    });
    e.register_fn("to_hex", {T::Int}, [](const CallContext&, Args a) {
        static const char* hex = "0123456789abcdef";
        std::uint64_t v = static_cast<std::uint64_t>(a[0]->as_int());
        std::string s;
        do {
            s.insert(s.begin(), hex[v & 15]);
            v >>= 4;
        } while (v);
        return Value(s);
    });
    e.register_fn("abs", {T::Int}, [](const CallContext&, Args a) {
        std::int64_t v = a[0]->as_int();
        if (v == std::numeric_limits<std::int64_t>::min())
            fail(Error::Kind::Arithmetic, "Negation overflow");
        return Value(v < 0 ? -v : v);
    });
    e.register_fn("abs", {T::Float},
                  [](const CallContext&, Args a) { return Value(std::fabs(a[0]->as_float())); });
    e.register_fn("min", {T::Int, T::Int},
                  [](const CallContext&, Args a) { return Value(std::min(a[0]->as_int(), a[1]->as_int())); });
    e.register_fn("max", {T::Int, T::Int},
                  [](const CallContext&, Args a) { return Value(std::max(a[0]->as_int(), a[1]->as_int())); });

    // Sizes, shared by strings, arrays, maps and BLOBs.
    auto size_of = [](const Value& v) -> std::int64_t {
        switch (v.type()) {
        case T::String:
            return static_cast<std::int64_t>(utf8::count(v.as_string()));
        case T::Array:
            return static_cast<std::int64_t>(v.as_array().size());
        case T::Map:
            return static_cast<std::int64_t>(v.as_map().size());
        case T::Blob:
            return static_cast<std::int64_t>(v.as_blob().size());
        default:
            return 0;
        }
    };
    for (T t : {T::String, T::Array, T::Map, T::Blob}) {
        e.register_fn("len", {t}, [size_of](const CallContext&, Args a) { return Value(size_of(*a[0])); });
        e.register_fn("is_empty", {t},
                      [size_of](const CallContext&, Args a) { return Value(size_of(*a[0]) == 0); });
    }

    // Strings.
    e.register_fn("to_upper", {T::String}, [](const CallContext&, Args a) {
        std::string s = a[0]->as_string();
        for (char& ch : s)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return Value(s);
    });
    e.register_fn("to_lower", {T::String}, [](const CallContext&, Args a) {
        std::string s = a[0]->as_string();
        for (char& ch : s)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return Value(s);
    });
    e.register_fn("trim", {T::String}, [](const CallContext&, Args a) {
        std::string& s = a[0]->as_string_mut();
        std::size_t b = s.find_first_not_of(" \t\r\n");
        std::size_t end = s.find_last_not_of(" \t\r\n");
        s = b == std::string::npos ? std::string() : s.substr(b, end - b + 1);
        return Value();
    });
    e.register_fn("contains", {T::String, T::String}, [](const CallContext&, Args a) {
        return Value(a[0]->as_string().find(a[1]->as_string()) != std::string::npos);
    });
    e.register_fn("contains", {T::String, T::Char}, [](const CallContext&, Args a) {
        return Value(a[0]->as_string().find(char_text(a[1]->as_char())) != std::string::npos);
    });
    e.register_fn("starts_with", {T::String, T::String}, [](const CallContext&, Args a) {
        return Value(a[0]->as_string().rfind(a[1]->as_string(), 0) == 0);
    });
    e.register_fn("ends_with", {T::String, T::String}, [](const CallContext&, Args a) {
        const std::string &s = a[0]->as_string(), &x = a[1]->as_string();
        return Value(s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0);
    });
    auto index_of = [](const std::string& s, const std::string& x) {
        std::size_t at = s.find(x);
        if (at == std::string::npos)
            return Value(std::int64_t{-1});
        return Value(static_cast<std::int64_t>(utf8::count(s.substr(0, at))));
    };
    e.register_fn("index_of", {T::String, T::String}, [index_of](const CallContext&, Args a) {
        return index_of(a[0]->as_string(), a[1]->as_string());
    });
    e.register_fn("index_of", {T::String, T::Char}, [index_of](const CallContext&, Args a) {
        return index_of(a[0]->as_string(), char_text(a[1]->as_char()));
    });
    auto sub_string = [](const std::string& s, std::int64_t start, std::int64_t len) {
        auto [from, count] = clamp_range(start, len, utf8::count(s));
        std::size_t b = char_offset(s, static_cast<std::int64_t>(from));
        std::size_t end = char_offset(s, static_cast<std::int64_t>(from + count));
        return Value(s.substr(b, end - b));
    };
    e.register_fn("sub_string", {T::String, T::Int, T::Int}, [sub_string](const CallContext&, Args a) {
        return sub_string(a[0]->as_string(), a[1]->as_int(), a[2]->as_int());
    });
    e.register_fn("sub_string", {T::String, T::Int}, [sub_string](const CallContext&, Args a) {
        return sub_string(a[0]->as_string(), a[1]->as_int(), std::numeric_limits<std::int64_t>::max());
    });
    e.register_fn("split", {T::String, T::String}, [](const CallContext&, Args a) {
        const std::string &s = a[0]->as_string(), &sep = a[1]->as_string();
        Array out;
        if (sep.empty()) {
            out.push_back(s);
            return Value(std::move(out));
        }
        std::size_t from = 0;
        for (;;) {
            std::size_t at = s.find(sep, from);
            out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos)
                return Value(std::move(out));
            from = at + sep.size();
        }
    });
    e.register_fn("replace", {T::String, T::String, T::String}, [](const CallContext& c, Args a) {
        std::string& s = a[0]->as_string_mut();
        const std::string &find = a[1]->as_string(), &with = a[2]->as_string();
        if (find.empty())
            return Value();
        std::string out;
        std::size_t from = 0;
        for (std::size_t at; (at = s.find(find, from)) != std::string::npos; from = at + find.size()) {
            out.append(s, from, at - from);
            out += with;
            c.check_string(out);
        }
        out.append(s, from);
        c.check_string(out);
        s = std::move(out);
        return Value();
    });
    // Pads in place to `len` characters; the size limit is checked before anything is built.
    auto pad = [](const CallContext& c, std::string& s, std::int64_t len, const std::string& fill) {
        std::int64_t have = static_cast<std::int64_t>(utf8::count(s));
        if (len <= have || fill.empty())
            return;
        std::size_t fill_chars = utf8::count(fill);
        std::uint64_t missing = static_cast<std::uint64_t>(len - have);
        std::size_t limit = c.engine().max_string_size();
        if (limit != 0 && missing > limit)
            c.check_string(std::string(limit + 1, ' '));
        std::string out = s;
        while (missing > 0) {
            if (missing >= fill_chars) {
                out += fill;
                missing -= fill_chars;
            } else {
                out += fill.substr(0, char_offset(fill, static_cast<std::int64_t>(missing)));
                missing = 0;
            }
            if (limit != 0 && out.size() > limit)
                c.check_string(out);
        }
        c.check_string(out);
        s = std::move(out);
    };
    e.register_fn("pad", {T::String, T::Int, T::String}, [pad](const CallContext& c, Args a) {
        pad(c, a[0]->as_string_mut(), a[1]->as_int(), a[2]->as_string());
        return Value();
    });
    e.register_fn("pad", {T::String, T::Int, T::Char}, [pad](const CallContext& c, Args a) {
        pad(c, a[0]->as_string_mut(), a[1]->as_int(), char_text(a[2]->as_char()));
        return Value();
    });
    e.register_fn("to_blob", {T::String}, [](const CallContext&, Args a) {
        const std::string& s = a[0]->as_string();
        return Value(Blob(s.begin(), s.end()));
    });

    // Arrays.
    e.register_fn("push", {T::Array, T::Any}, [](const CallContext&, Args a) {
        a[0]->as_array_mut().push_back(*a[1]);
        return Value();
    });
    e.register_fn("append", {T::Array, T::Array}, [](const CallContext&, Args a) {
        Array& x = a[0]->as_array_mut();
        Array y = a[1]->as_array();
        x.insert(x.end(), y.begin(), y.end());
        return Value();
    });
    e.register_fn("pop", {T::Array}, [](const CallContext&, Args a) {
        Array& x = a[0]->as_array_mut();
        if (x.empty())
            return Value();
        Value v = std::move(x.back());
        x.pop_back();
        return v;
    });
    e.register_fn("insert", {T::Array, T::Int, T::Any}, [](const CallContext&, Args a) {
        Array& x = a[0]->as_array_mut();
        std::int64_t n = static_cast<std::int64_t>(x.size());
        std::int64_t i = a[1]->as_int();
        i = i < 0 ? std::max<std::int64_t>(0, n + i) : std::min(i, n);
        x.insert(x.begin() + i, *a[2]);
        return Value();
    });
    e.register_fn("remove", {T::Array, T::Int}, [](const CallContext&, Args a) {
        Array& x = a[0]->as_array_mut();
        std::int64_t n = static_cast<std::int64_t>(x.size());
        std::int64_t i = a[1]->as_int();
        if (i < 0)
            i += n;
        if (i < 0 || i >= n)
            return Value();
        Value v = std::move(x[static_cast<std::size_t>(i)]);
        x.erase(x.begin() + i);
        return v;
    });
    e.register_fn("clear", {T::Array}, [](const CallContext&, Args a) {
        a[0]->as_array_mut().clear();
        return Value();
    });
    e.register_fn("reverse", {T::Array}, [](const CallContext&, Args a) {
        Array& x = a[0]->as_array_mut();
        std::reverse(x.begin(), x.end());
        return Value();
    });
    e.register_fn("contains", {T::Array, T::Any}, [](const CallContext&, Args a) {
        for (const auto& v : a[0]->as_array())
            if (values_equal(v, *a[1]))
                return Value(true);
        return Value(false);
    });
    e.register_fn("index_of", {T::Array, T::Any}, [](const CallContext&, Args a) {
        const Array& x = a[0]->as_array();
        for (std::size_t i = 0; i < x.size(); ++i)
            if (values_equal(x[i], *a[1]))
                return Value(static_cast<std::int64_t>(i));
        return Value(std::int64_t{-1});
    });
    e.register_fn("extract", {T::Array, T::Int, T::Int}, [](const CallContext&, Args a) {
        const Array& x = a[0]->as_array();
        auto [from, count] = clamp_range(a[1]->as_int(), a[2]->as_int(), x.size());
        return Value(Array(x.begin() + static_cast<std::ptrdiff_t>(from),
                           x.begin() + static_cast<std::ptrdiff_t>(from + count)));
    });
    e.register_fn("extract", {T::Array, T::Int}, [](const CallContext&, Args a) {
        const Array& x = a[0]->as_array();
        auto [from, count] = clamp_range(a[1]->as_int(), std::numeric_limits<std::int64_t>::max(), x.size());
        return Value(Array(x.begin() + static_cast<std::ptrdiff_t>(from),
                           x.begin() + static_cast<std::ptrdiff_t>(from + count)));
    });
    e.register_fn("map", {T::Array, T::FnPtr}, [](const CallContext& c, Args a) {
        Array in = a[0]->as_array();
        Array out;
        out.reserve(in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            out.push_back(call_closure(c, *a[1], in[i], i));
        return Value(std::move(out));
    });
    e.register_fn("filter", {T::Array, T::FnPtr}, [](const CallContext& c, Args a) {
        Array in = a[0]->as_array();
        Array out;
        for (std::size_t i = 0; i < in.size(); ++i)
            if (truthy(call_closure(c, *a[1], in[i], i)))
                out.push_back(in[i]);
        return Value(std::move(out));
    });
    e.register_fn("some", {T::Array, T::FnPtr}, [](const CallContext& c, Args a) {
        Array in = a[0]->as_array();
        for (std::size_t i = 0; i < in.size(); ++i)
            if (truthy(call_closure(c, *a[1], in[i], i)))
                return Value(true);
        return Value(false);
    });
    e.register_fn("all", {T::Array, T::FnPtr}, [](const CallContext& c, Args a) {
        Array in = a[0]->as_array();
        for (std::size_t i = 0; i < in.size(); ++i)
            if (!truthy(call_closure(c, *a[1], in[i], i)))
                return Value(false);
        return Value(true);
    });
    auto reduce = [](const CallContext& c, const Value& arr, const Value& f, Value acc) {
        Array in = arr.as_array();
        const FnPtr& fn = f.as_fn();
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (fn.def->params.size() == 3)
                acc = c.call(fn, {acc, in[i], static_cast<std::int64_t>(i)});
            else
                acc = c.call(fn, {acc, in[i]});
        }
        return acc;
    };
    e.register_fn("reduce", {T::Array, T::FnPtr},
                  [reduce](const CallContext& c, Args a) { return reduce(c, *a[0], *a[1], Value()); });
    e.register_fn("reduce", {T::Array, T::FnPtr, T::Any},
                  [reduce](const CallContext& c, Args a) { return reduce(c, *a[0], *a[1], *a[2]); });

    // Object maps.
    e.register_fn("keys", {T::Map}, [](const CallContext&, Args a) {
        Array out;
        for (const auto& [k, v] : a[0]->as_map())
            out.push_back(k);
        return Value(std::move(out));
    });
    e.register_fn("values", {T::Map}, [](const CallContext&, Args a) {
        Array out;
        for (const auto& [k, v] : a[0]->as_map())
            out.push_back(v);
        return Value(std::move(out));
    });
    e.register_fn("contains", {T::Map, T::String}, [](const CallContext&, Args a) {
        return Value(a[0]->as_map().count(a[1]->as_string()) > 0);
    });
    e.register_fn("remove", {T::Map, T::String}, [](const CallContext&, Args a) {
        Map& m = a[0]->as_map_mut();
        auto it = m.find(a[1]->as_string());
        if (it == m.end())
            return Value();
        Value v = std::move(it->second);
        m.erase(it);
        return v;
    });

    // BLOBs.
    e.register_fn("blob", {}, [](const CallContext&, Args) { return Value(Blob{}); });
    // The size limit is checked before the bytes are made: a script's count must not reach the allocator.
    auto sized_blob = [](const CallContext& c, std::int64_t count, std::uint8_t fill) {
        const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(0, count));
        const std::size_t limit = c.engine().max_string_size();
        if (limit != 0 && size > limit)
            throw Error(Error::Kind::DataTooLarge,
                        "Length of BLOB too large: " + std::to_string(size) + " bytes, the limit is " +
                            std::to_string(limit),
                        c.position());
        return Value(Blob(static_cast<std::size_t>(size), fill));
    };
    e.register_fn("blob", {T::Int}, [sized_blob](const CallContext& c, Args a) {
        return sized_blob(c, a[0]->as_int(), 0);
    });
    e.register_fn("blob", {T::Int, T::Int}, [sized_blob](const CallContext& c, Args a) {
        return sized_blob(c, a[0]->as_int(), static_cast<std::uint8_t>(a[1]->as_int() & 0xFF));
    });
    e.register_fn("push", {T::Blob, T::Int}, [](const CallContext&, Args a) {
        a[0]->as_blob_mut().push_back(static_cast<std::uint8_t>(a[1]->as_int() & 0xFF));
        return Value();
    });
    e.register_fn("contains", {T::Blob, T::Int}, [](const CallContext&, Args a) {
        for (auto b : a[0]->as_blob())
            if (b == a[1]->as_int())
                return Value(true);
        return Value(false);
    });
    e.register_fn("extract", {T::Blob, T::Int, T::Int}, [](const CallContext&, Args a) {
        const Blob& x = a[0]->as_blob();
        auto [from, count] = clamp_range(a[1]->as_int(), a[2]->as_int(), x.size());
        return Value(Blob(x.begin() + static_cast<std::ptrdiff_t>(from),
                          x.begin() + static_cast<std::ptrdiff_t>(from + count)));
    });
    e.register_fn("as_string", {T::Blob}, [](const CallContext& c, Args a) {
        const Blob& x = a[0]->as_blob();
        std::string s = utf8_lossy(x.data(), x.size());
        c.check_string(s);
        return Value(s);
    });
    e.register_fn("to_array", {T::Blob}, [](const CallContext&, Args a) {
        Array out;
        for (auto b : a[0]->as_blob())
            out.push_back(std::int64_t{b});
        return Value(std::move(out));
    });
    auto parse_int_bytes = [](const Blob& x, std::int64_t start, std::int64_t len, bool little) {
        auto [from, count] = clamp_range(start, std::min<std::int64_t>(len, 8), x.size());
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t k = little ? from + count - 1 - i : from + i;
            v = (v << 8) | x[k];
        }
        return Value(static_cast<std::int64_t>(v));
    };
    e.register_fn("parse_le_int", {T::Blob, T::Int, T::Int}, [parse_int_bytes](const CallContext&, Args a) {
        return parse_int_bytes(a[0]->as_blob(), a[1]->as_int(), a[2]->as_int(), true);
    });
    e.register_fn("parse_be_int", {T::Blob, T::Int, T::Int}, [parse_int_bytes](const CallContext&, Args a) {
        return parse_int_bytes(a[0]->as_blob(), a[1]->as_int(), a[2]->as_int(), false);
    });
}

} // namespace rhai
