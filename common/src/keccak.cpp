// Keccak-256 as Ethereum uses it: the original Keccak submission's padding (0x01 ... 0x80), which
// differs from standardised SHA3-256 (0x06 ... 0x80). OpenSSL offers only the latter.
#include "qvcommon/hash.h"

#include <array>
#include <cstdint>
#include <string>

namespace qvcommon {
namespace {

constexpr std::size_t kRate = 136; // bytes: 1600 - 2 * 256 bits of capacity
constexpr int kRounds = 24;

// Round constants from the LFSR x^8 + x^6 + x^5 + x^4 + 1 that defines them (Keccak reference,
// section 1.2), computed rather than typed in.
constexpr bool rcBit(int t) {
    t %= 255;
    unsigned r = 1;
    for (int i = 0; i < t; ++i) {
        r <<= 1;
        if ((r & 0x100u) != 0)
            r ^= 0x171u;
    }
    return (r & 1u) != 0;
}

constexpr std::array<std::uint64_t, kRounds> makeRoundConstants() {
    std::array<std::uint64_t, kRounds> rc{};
    for (int round = 0; round < kRounds; ++round)
        for (int j = 0; j <= 6; ++j)
            if (rcBit(j + 7 * round))
                rc[round] |= std::uint64_t{1} << ((1 << j) - 1);
    return rc;
}

// Rotation offsets of the rho step, indexed by x + 5 * y.
constexpr std::array<int, 25> makeRotations() {
    std::array<int, 25> rot{};
    int x = 1;
    int y = 0;
    for (int t = 0; t < 24; ++t) {
        rot[x + 5 * y] = ((t + 1) * (t + 2) / 2) % 64;
        const int nx = y;
        y = (2 * x + 3 * y) % 5;
        x = nx;
    }
    return rot;
}

constexpr auto kRoundConstants = makeRoundConstants();
constexpr auto kRotations = makeRotations();
static_assert(kRoundConstants[0] == 1 && kRoundConstants[23] == 0x8000000080008008ull);
static_assert(kRotations[1] == 1 && kRotations[24] == 14);

constexpr std::uint64_t rotl(std::uint64_t v, int n) {
    return n == 0 ? v : (v << n) | (v >> (64 - n));
}

void keccakF1600(std::array<std::uint64_t, 25>& a) {
    for (int round = 0; round < kRounds; ++round) {
        // theta
        std::uint64_t c[5];
        for (int x = 0; x < 5; ++x)
            c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        for (int x = 0; x < 5; ++x) {
            const std::uint64_t d = c[(x + 4) % 5] ^ rotl(c[(x + 1) % 5], 1);
            for (int y = 0; y < 25; y += 5)
                a[x + y] ^= d;
        }
        // rho and pi: B[y, 2x + 3y] = rot(A[x, y])
        std::array<std::uint64_t, 25> b;
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                b[y + 5 * ((2 * x + 3 * y) % 5)] = rotl(a[x + 5 * y], kRotations[x + 5 * y]);
        // chi
        for (int y = 0; y < 25; y += 5)
            for (int x = 0; x < 5; ++x)
                a[x + y] = b[x + y] ^ (~b[(x + 1) % 5 + y] & b[(x + 2) % 5 + y]);
        // iota
        a[0] ^= kRoundConstants[round];
    }
}

// Lanes are little-endian, whatever the host's byte order.
void xorByte(std::array<std::uint64_t, 25>& state, std::size_t pos, std::uint8_t v) {
    state[pos / 8] ^= std::uint64_t{v} << (8 * (pos % 8));
}

} // namespace

Hash256 keccak256(ByteView data) {
    std::array<std::uint64_t, 25> state{};
    std::size_t offset = 0;
    while (data.size() - offset >= kRate) {
        for (std::size_t i = 0; i < kRate; ++i)
            xorByte(state, i, data[offset + i]);
        keccakF1600(state);
        offset += kRate;
    }
    const std::size_t rest = data.size() - offset;
    for (std::size_t i = 0; i < rest; ++i)
        xorByte(state, i, data[offset + i]);
    xorByte(state, rest, 0x01);
    xorByte(state, kRate - 1, 0x80);
    keccakF1600(state);

    Hash256 out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(state[i / 8] >> (8 * (i % 8)));
    return out;
}

Hash256 personalMessageHash(ByteView message) {
    const std::string prefix = "\x19"
                               "Ethereum Signed Message:\n" +
                               std::to_string(message.size());
    Bytes all(prefix.begin(), prefix.end());
    all.insert(all.end(), message.begin(), message.end());
    return keccak256(all);
}

} // namespace qvcommon
