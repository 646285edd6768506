#pragma once
// The engine's record encoding of FROST values: integers little-endian at their width, byte strings and
// lists after an unsigned 64-bit length. A reader takes outside bytes: every read checks what is left, so a
// length never makes a buffer larger than the input, and a short input is "Error deserializing value.".

#include "bridge/dispatch.h"
#include "frost/codec.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zenvik::frost::record {

using Bytes = std::vector<std::uint8_t>;

class Writer {
public:
    template <class T> void le(T v) {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            m_out.push_back(std::uint8_t(std::uint64_t(v) >> (8 * i)));
    }
    template <class T> void be(T v) {
        for (std::size_t i = sizeof(T); i-- > 0;)
            m_out.push_back(std::uint8_t(std::uint64_t(v) >> (8 * i)));
    }
    void raw(std::span<const std::uint8_t> b) { m_out.insert(m_out.end(), b.begin(), b.end()); }
    void bytes(std::span<const std::uint8_t> b) {
        le<std::uint64_t>(b.size());
        raw(b);
    }
    void list(const std::vector<std::uint64_t>& v) {
        le<std::uint64_t>(v.size());
        for (const auto x : v)
            le(x);
    }
    Bytes take() { return std::move(m_out); }

private:
    Bytes m_out;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : m_in(in) {}
    std::size_t left() const { return m_in.size() - m_pos; }
    std::size_t position() const { return m_pos; }
    std::span<const std::uint8_t> take(std::size_t n) {
        if (n > left())
            fail();
        const auto s = m_in.subspan(m_pos, n);
        m_pos += n;
        return s;
    }
    template <class T> T le() {
        const auto s = take(sizeof(T));
        std::uint64_t v = 0;
        for (std::size_t i = s.size(); i-- > 0;)
            v = (v << 8) | s[i];
        return T(v);
    }
    // A count of items of at least `item_size` bytes each, refused when the rest cannot hold them.
    std::size_t count(std::size_t item_size) {
        const auto n = le<std::uint64_t>();
        if (n > left() / item_size)
            fail();
        return std::size_t(n);
    }
    Bytes bytes() {
        const auto s = take(count(1));
        return Bytes(s.begin(), s.end());
    }
    std::vector<std::uint64_t> list() {
        std::vector<std::uint64_t> v(count(8));
        for (auto& x : v)
            x = le<std::uint64_t>();
        return v;
    }
    [[noreturn]] static void fail() { throw bridge::EngineError(::frost::codec::kDeserializeError); }

private:
    std::span<const std::uint8_t> m_in;
    std::size_t m_pos = 0;
};

inline std::string hex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace zenvik::frost::record
