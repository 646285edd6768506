#pragma once
// BLAKE3 (unkeyed hash mode with extendable output), portable and single-threaded. No Debian package
// ships the C library, so it is our own; the tests check it against the `b3sum` tool.

#include "qvcommon/bytes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qvcommon {

class Blake3 {
public:
    static constexpr std::size_t kOutLen = 32;

    Blake3();
    void update(ByteView data);
    // Does not change the state: more input may follow and finalize may be called again.
    Bytes finalize(std::size_t outLen = kOutLen) const;

private:
    using Words = std::array<std::uint32_t, 8>;
    struct Output {
        Words inputCv;
        std::array<std::uint32_t, 16> block;
        std::uint64_t counter;
        std::uint32_t blockLen;
        std::uint32_t flags;
        Words chainingValue() const;
    };

    Output chunkOutput() const;
    void compressBufferedBlock();

    Words m_chunkCv;
    std::uint64_t m_chunkCounter = 0;
    std::array<std::uint8_t, 64> m_block{};
    std::size_t m_blockLen = 0;
    std::size_t m_blocksCompressed = 0;
    std::vector<Words> m_cvStack; // completed subtrees, left to right
};

// The 32-byte BLAKE3 hash.
std::array<std::uint8_t, 32> blake3(ByteView data);

} // namespace qvcommon
