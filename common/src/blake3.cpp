// BLAKE3 reference construction: 1 KiB chunks of 64-byte blocks, a binary tree of chaining values
// whose merges are decided by the chunk count, and a root output that can be extended.
#include "qvcommon/blake3.h"

#include <algorithm>
#include <cstring>

namespace qvcommon {
namespace {

constexpr std::size_t kBlockLen = 64;
constexpr std::size_t kChunkLen = 1024;
constexpr std::uint32_t kChunkStart = 1u << 0;
constexpr std::uint32_t kChunkEnd = 1u << 1;
constexpr std::uint32_t kParent = 1u << 2;
constexpr std::uint32_t kRoot = 1u << 3;

constexpr std::array<std::uint32_t, 8> kIv = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                              0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
constexpr std::array<std::size_t, 16> kPermutation = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};

constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

void g(std::array<std::uint32_t, 16>& s, int a, int b, int c, int d, std::uint32_t mx, std::uint32_t my) {
    s[a] = s[a] + s[b] + mx;
    s[d] = rotr(s[d] ^ s[a], 16);
    s[c] = s[c] + s[d];
    s[b] = rotr(s[b] ^ s[c], 12);
    s[a] = s[a] + s[b] + my;
    s[d] = rotr(s[d] ^ s[a], 8);
    s[c] = s[c] + s[d];
    s[b] = rotr(s[b] ^ s[c], 7);
}

std::array<std::uint32_t, 16> compress(const std::array<std::uint32_t, 8>& cv,
                                       const std::array<std::uint32_t, 16>& blockWords, std::uint64_t counter,
                                       std::uint32_t blockLen, std::uint32_t flags) {
    std::array<std::uint32_t, 16> s = {cv[0],
                                       cv[1],
                                       cv[2],
                                       cv[3],
                                       cv[4],
                                       cv[5],
                                       cv[6],
                                       cv[7],
                                       kIv[0],
                                       kIv[1],
                                       kIv[2],
                                       kIv[3],
                                       static_cast<std::uint32_t>(counter),
                                       static_cast<std::uint32_t>(counter >> 32),
                                       blockLen,
                                       flags};
    std::array<std::uint32_t, 16> m = blockWords;
    for (int round = 0; round < 7; ++round) {
        g(s, 0, 4, 8, 12, m[0], m[1]);
        g(s, 1, 5, 9, 13, m[2], m[3]);
        g(s, 2, 6, 10, 14, m[4], m[5]);
        g(s, 3, 7, 11, 15, m[6], m[7]);
        g(s, 0, 5, 10, 15, m[8], m[9]);
        g(s, 1, 6, 11, 12, m[10], m[11]);
        g(s, 2, 7, 8, 13, m[12], m[13]);
        g(s, 3, 4, 9, 14, m[14], m[15]);
        if (round < 6) {
            std::array<std::uint32_t, 16> permuted{};
            for (std::size_t i = 0; i < 16; ++i)
                permuted[i] = m[kPermutation[i]];
            m = permuted;
        }
    }
    for (std::size_t i = 0; i < 8; ++i) {
        s[i] ^= s[i + 8];
        s[i + 8] ^= cv[i];
    }
    return s;
}

std::array<std::uint32_t, 16> wordsFromBlock(const std::array<std::uint8_t, 64>& block) {
    std::array<std::uint32_t, 16> w{};
    for (std::size_t i = 0; i < 16; ++i)
        w[i] = std::uint32_t{block[4 * i]} | std::uint32_t{block[4 * i + 1]} << 8 |
               std::uint32_t{block[4 * i + 2]} << 16 | std::uint32_t{block[4 * i + 3]} << 24;
    return w;
}

} // namespace

Blake3::Words Blake3::Output::chainingValue() const {
    const auto out = compress(inputCv, block, counter, blockLen, flags);
    Words cv{};
    std::copy_n(out.begin(), 8, cv.begin());
    return cv;
}

Blake3::Blake3() : m_chunkCv(kIv) {}

void Blake3::compressBufferedBlock() {
    const std::uint32_t flags = m_blocksCompressed == 0 ? kChunkStart : 0;
    const auto out = compress(m_chunkCv, wordsFromBlock(m_block), m_chunkCounter, kBlockLen, flags);
    std::copy_n(out.begin(), 8, m_chunkCv.begin());
    ++m_blocksCompressed;
    m_block.fill(0);
    m_blockLen = 0;
}

Blake3::Output Blake3::chunkOutput() const {
    std::uint32_t flags = kChunkEnd;
    if (m_blocksCompressed == 0)
        flags |= kChunkStart;
    return Output{m_chunkCv, wordsFromBlock(m_block), m_chunkCounter, static_cast<std::uint32_t>(m_blockLen),
                  flags};
}

void Blake3::update(ByteView data) {
    while (!data.empty()) {
        // A full chunk is closed only once more input arrives: the last chunk must stay open for the
        // root flag.
        if (m_blocksCompressed * kBlockLen + m_blockLen == kChunkLen) {
            Words cv = chunkOutput().chainingValue();
            std::uint64_t total = ++m_chunkCounter;
            while ((total & 1) == 0) {
                const Output parent = [&] {
                    std::array<std::uint32_t, 16> block{};
                    std::copy(m_cvStack.back().begin(), m_cvStack.back().end(), block.begin());
                    std::copy(cv.begin(), cv.end(), block.begin() + 8);
                    return Output{kIv, block, 0, kBlockLen, kParent};
                }();
                m_cvStack.pop_back();
                cv = parent.chainingValue();
                total >>= 1;
            }
            m_cvStack.push_back(cv);
            m_chunkCv = kIv;
            m_block.fill(0);
            m_blockLen = 0;
            m_blocksCompressed = 0;
        }
        if (m_blockLen == kBlockLen)
            compressBufferedBlock();
        const std::size_t take = std::min(kBlockLen - m_blockLen, data.size());
        std::memcpy(m_block.data() + m_blockLen, data.data(), take);
        m_blockLen += take;
        data = data.subspan(take);
    }
}

Bytes Blake3::finalize(std::size_t outLen) const {
    Output out = chunkOutput();
    for (auto it = m_cvStack.rbegin(); it != m_cvStack.rend(); ++it) {
        std::array<std::uint32_t, 16> block{};
        std::copy(it->begin(), it->end(), block.begin());
        const Words right = out.chainingValue();
        std::copy(right.begin(), right.end(), block.begin() + 8);
        out = Output{kIv, block, 0, kBlockLen, kParent};
    }
    Bytes result;
    result.reserve(outLen);
    for (std::uint64_t counter = 0; result.size() < outLen; ++counter) {
        const auto words = compress(out.inputCv, out.block, counter, out.blockLen, out.flags | kRoot);
        for (std::uint32_t w : words)
            for (int b = 0; b < 4 && result.size() < outLen; ++b)
                result.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
    }
    return result;
}

std::array<std::uint8_t, 32> blake3(ByteView data) {
    Blake3 h;
    h.update(data);
    const Bytes out = h.finalize();
    std::array<std::uint8_t, 32> digest{};
    std::copy(out.begin(), out.end(), digest.begin());
    return digest;
}

} // namespace qvcommon
