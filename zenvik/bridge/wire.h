#pragma once
// The byte format of the Zcash engine's message bridge: little-endian numbers with no padding,
// int32-counted strings, bytes and lists, a presence byte before an optional value. Qt-free; the
// engine and the application compile the same code, so both sides read what the other writes.

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zenvik::wire {

using Bytes = std::vector<std::uint8_t>;

// A reply or item shorter than its decoder expects.
class RangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};
// Bytes that do not read as their type: malformed UTF-8, a negative count, a fixed array of another size.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A variant tag outside its table.
class UnimplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Writes into a buffer that grows through `grow` (realloc-like); the application passes the engine's
// own allocation export so that the buffer can be handed to the engine as it is.
class Writer {
public:
    using GrowFn = std::uint8_t* (*)(std::uint8_t* data, std::int32_t new_capacity);

    explicit Writer(GrowFn grow = &grow_with_realloc, std::int32_t initial_capacity = 64) : m_grow(grow) {
        m_data = m_grow(nullptr, initial_capacity);
        if (m_data == nullptr)
            throw std::bad_alloc();
        m_capacity = initial_capacity;
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() {
        if (m_data != nullptr)
            m_grow(m_data, 0);
    }

    void put(const void* bytes, std::size_t n) {
        reserve(n);
        if (n != 0)
            std::memcpy(m_data + m_length, bytes, n);
        m_length += static_cast<std::int32_t>(n);
    }
    template <class T> void put_le(T value) {
        std::uint8_t bytes[sizeof(T)];
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        put(bytes, sizeof(T));
    }

    std::int32_t length() const { return m_length; }
    // Drops what was written and keeps the buffer.
    void clear() { m_length = 0; }
    std::int32_t capacity() const { return m_capacity; }
    const std::uint8_t* data() const { return m_data; }
    // Hands the buffer over; the writer no longer frees it.
    std::uint8_t* release() {
        std::uint8_t* data = m_data;
        m_data = nullptr;
        return data;
    }

    // realloc that frees on a zero capacity.
    static std::uint8_t* grow_with_realloc(std::uint8_t* data, std::int32_t new_capacity) {
        if (new_capacity == 0) {
            std::free(data);
            return nullptr;
        }
        return static_cast<std::uint8_t*>(std::realloc(data, static_cast<std::size_t>(new_capacity)));
    }

private:
    void reserve(std::size_t n) {
        const std::size_t need = static_cast<std::size_t>(m_length) + n;
        if (need <= static_cast<std::size_t>(m_capacity))
            return;
        if (need > 0x7fffffff)
            throw std::length_error("bridge message too long");
        std::size_t cap = static_cast<std::size_t>(m_capacity);
        while (cap < need)
            cap = cap * 2 > 0x7fffffff ? 0x7fffffff : cap * 2;
        std::uint8_t* grown = m_grow(m_data, static_cast<std::int32_t>(cap));
        if (grown == nullptr)
            throw std::bad_alloc();
        m_data = grown;
        m_capacity = static_cast<std::int32_t>(cap);
    }

    GrowFn m_grow;
    std::uint8_t* m_data = nullptr;
    std::int32_t m_capacity = 0;
    std::int32_t m_length = 0;
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(length) {}

    const std::uint8_t* take(std::size_t n) {
        if (m_length - m_pos < n)
            throw RangeError("bridge message ends after " + std::to_string(m_length) + " bytes, " +
                             std::to_string(m_pos + n) + " needed");
        const std::uint8_t* at = m_data + m_pos;
        m_pos += n;
        return at;
    }
    template <class T> T get_le() {
        const std::uint8_t* at = take(sizeof(T));
        std::make_unsigned_t<T> bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |=
                static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(at[i]) << (8 * i));
        return static_cast<T>(bits);
    }
    std::size_t remaining() const { return m_length - m_pos; }
    std::size_t position() const { return m_pos; }

private:
    const std::uint8_t* m_data;
    std::size_t m_length;
    std::size_t m_pos = 0;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool is_valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        std::uint32_t min;
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (n - i < len)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

template <class T> struct Tag {};

// ---- primitives ----
inline void write(Writer& w, bool v) {
    w.put_le<std::uint8_t>(v ? 1 : 0);
}
inline void write(Writer& w, std::uint8_t v) {
    w.put_le<std::uint8_t>(v);
}
inline void write(Writer& w, std::int32_t v) {
    w.put_le<std::int32_t>(v);
}
inline void write(Writer& w, std::uint32_t v) {
    w.put_le<std::uint32_t>(v);
}
inline void write(Writer& w, std::int64_t v) {
    w.put_le<std::int64_t>(v);
}
inline void write(Writer& w, std::uint64_t v) {
    w.put_le<std::uint64_t>(v);
}
inline void write(Writer& w, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    w.put_le<std::uint64_t>(bits);
}
inline void write_count(Writer& w, std::size_t n) {
    if (n > 0x7fffffff)
        throw std::length_error("bridge count too large");
    w.put_le<std::int32_t>(static_cast<std::int32_t>(n));
}
inline void write(Writer& w, const std::string& v) {
    write_count(w, v.size());
    w.put(v.data(), v.size());
}
inline void write(Writer& w, const Bytes& v) {
    write_count(w, v.size());
    w.put(v.data(), v.size());
}
inline void write(Writer& w, const std::array<std::uint64_t, 4>& v) {
    write_count(w, 4);
    for (auto x : v)
        write(w, x);
}
template <class T> void write(Writer& w, const std::vector<T>& v) {
    write_count(w, v.size());
    for (const auto& x : v)
        write(w, x);
}
template <class T> void write(Writer& w, const std::optional<T>& v) {
    write(w, v.has_value());
    if (v)
        write(w, *v);
}

inline bool read(Reader& r, Tag<bool>) {
    return r.get_le<std::uint8_t>() != 0;
}
inline std::uint8_t read(Reader& r, Tag<std::uint8_t>) {
    return r.get_le<std::uint8_t>();
}
inline std::int32_t read(Reader& r, Tag<std::int32_t>) {
    return r.get_le<std::int32_t>();
}
inline std::uint32_t read(Reader& r, Tag<std::uint32_t>) {
    return r.get_le<std::uint32_t>();
}
inline std::int64_t read(Reader& r, Tag<std::int64_t>) {
    return r.get_le<std::int64_t>();
}
inline std::uint64_t read(Reader& r, Tag<std::uint64_t>) {
    return r.get_le<std::uint64_t>();
}
inline double read(Reader& r, Tag<double>) {
    const std::uint64_t bits = r.get_le<std::uint64_t>();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
inline std::size_t read_count(Reader& r) {
    const std::int32_t n = r.get_le<std::int32_t>();
    if (n < 0)
        throw FormatError("negative count " + std::to_string(n) + " in a bridge message");
    return static_cast<std::size_t>(n);
}
inline std::string read(Reader& r, Tag<std::string>) {
    const std::size_t n = read_count(r);
    const std::uint8_t* at = r.take(n);
    std::string s(reinterpret_cast<const char*>(at), n);
    if (!is_valid_utf8(s))
        throw FormatError("malformed UTF-8 in a bridge string");
    return s;
}
inline Bytes read(Reader& r, Tag<Bytes>) {
    const std::size_t n = read_count(r);
    const std::uint8_t* at = r.take(n);
    return Bytes(at, at + n);
}
inline std::array<std::uint64_t, 4> read(Reader& r, Tag<std::array<std::uint64_t, 4>>) {
    const std::size_t n = read_count(r);
    if (n != 4)
        throw FormatError("a four-value array carries the count " + std::to_string(n));
    std::array<std::uint64_t, 4> v{};
    for (auto& x : v)
        x = read(r, Tag<std::uint64_t>{});
    return v;
}
template <class T> std::vector<T> read(Reader& r, Tag<std::vector<T>>) {
    const std::size_t n = read_count(r);
    // Every item takes at least one byte: a count the message cannot hold is refused before allocating.
    if (n > r.remaining())
        throw RangeError("bridge list of " + std::to_string(n) + " items in " +
                         std::to_string(r.remaining()) + " bytes");
    std::vector<T> v;
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(read(r, Tag<T>{}));
    return v;
}
template <class T> std::optional<T> read(Reader& r, Tag<std::optional<T>>) {
    if (!read(r, Tag<bool>{}))
        return std::nullopt;
    return read(r, Tag<T>{});
}

// ---- text forms ----
inline std::string to_text(bool v) {
    return v ? "true" : "false";
}
inline std::string to_text(std::uint8_t v) {
    return std::to_string(v);
}
inline std::string to_text(std::int32_t v) {
    return std::to_string(v);
}
inline std::string to_text(std::uint32_t v) {
    return std::to_string(v);
}
inline std::string to_text(std::int64_t v) {
    return std::to_string(v);
}
inline std::string to_text(std::uint64_t v) {
    return std::to_string(v);
}
inline std::string to_text(double v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}
inline std::string to_text(const std::string& v) {
    return v;
}
inline std::string to_text(const Bytes& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i)
        s += (i ? ", " : "") + std::to_string(v[i]);
    return s + "]";
}
inline std::string to_text(const std::array<std::uint64_t, 4>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i)
        s += (i ? ", " : "") + std::to_string(v[i]);
    return s + "]";
}
template <class T> std::string to_text(const std::vector<T>& v);
template <class T> std::string to_text(const std::optional<T>& v) {
    return v ? to_text(*v) : "null";
}
template <class T> std::string to_text(const std::vector<T>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i)
        s += (i ? ", " : "") + to_text(v[i]);
    return s + "]";
}

// ---- hashes ----
inline void hash_mix(std::size_t& seed, std::size_t h) {
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
template <class T> std::size_t hash_of(const T& v) {
    return std::hash<T>{}(v);
}
inline std::size_t hash_of(const Bytes& v) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
}
inline std::size_t hash_of(const std::array<std::uint64_t, 4>& v) {
    std::size_t seed = 4;
    for (auto x : v)
        hash_mix(seed, std::hash<std::uint64_t>{}(x));
    return seed;
}
template <class T> std::size_t hash_of(const std::vector<T>& v);
template <class T> std::size_t hash_of(const std::optional<T>& v) {
    return v ? hash_of(*v) + 1 : 0;
}
template <class T> std::size_t hash_of(const std::vector<T>& v) {
    std::size_t seed = v.size();
    for (const auto& x : v)
        hash_mix(seed, hash_of(x));
    return seed;
}

} // namespace zenvik::wire
