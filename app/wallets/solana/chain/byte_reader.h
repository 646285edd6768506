#pragma once
// A bounds-checked cursor over outside bytes: every read checks what is left first and fails with the
// reader's own message, so a count or length from the input never reads past its end. Qt-free.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <string>

namespace qv::solanachain {

class ByteReader {
public:
    ByteReader(qvcommon::ByteView in, std::string endsEarlyMessage)
        : m_in(in), m_endsEarly(std::move(endsEarlyMessage)) {}

    std::uint8_t u8() {
        need(1);
        return m_in[m_offset++];
    }
    qvcommon::Bytes take(std::size_t n) {
        need(n);
        qvcommon::Bytes out(m_in.begin() + static_cast<std::ptrdiff_t>(m_offset),
                            m_in.begin() + static_cast<std::ptrdiff_t>(m_offset + n));
        m_offset += n;
        return out;
    }
    std::uint64_t littleEndian(std::size_t n) {
        need(n);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < n; ++i)
            value |= static_cast<std::uint64_t>(m_in[m_offset++]) << (8 * i);
        return value;
    }
    qvcommon::ByteView input() const { return m_in; }
    std::size_t& offset() { return m_offset; }
    bool atEnd() const { return m_offset == m_in.size(); }

private:
    void need(std::size_t n) const {
        if (n > m_in.size() - m_offset)
            throw qvcommon::CryptoError(m_endsEarly);
    }
    qvcommon::ByteView m_in;
    std::string m_endsEarly;
    std::size_t m_offset = 0;
};

} // namespace qv::solanachain
