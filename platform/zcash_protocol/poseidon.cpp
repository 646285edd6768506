#include "poseidon.h"

#include <algorithm>
#include <bitset>
#include <vector>

namespace zcash_protocol {

namespace {

constexpr int kWidth = 3;
constexpr int kFullRounds = 8;
constexpr int kPartialRounds = 56;
constexpr int kRounds = kFullRounds + kPartialRounds;

// The self-shrinking Grain LFSR of the Poseidon parameter generation.
class Grain {
public:
    Grain() {
        int at = 0;
        auto put = [&](std::uint32_t value, int width) {
            for (int i = width - 1; i >= 0; --i)
                m_state[at++] = (value >> i) & 1;
        };
        put(1, 2);    // a prime field
        put(0, 4);    // the S-box x^alpha
        put(255, 12); // bits per element
        put(kWidth, 12);
        put(kFullRounds, 10);
        put(kPartialRounds, 10);
        while (at < 80)
            m_state[at++] = 1;
        for (int i = 0; i < 160; ++i)
            step();
    }

    // One output bit: pairs of raw bits, the second kept only when the first is 1.
    bool next() {
        for (;;) {
            const bool keep = step();
            const bool bit = step();
            if (keep)
                return bit;
        }
    }

    // 255 bits, most significant first, as an integer below 2^255.
    Limbs next_integer() {
        Limbs v{};
        for (int i = 254; i >= 0; --i)
            if (next())
                v[i / 64] |= std::uint64_t(1) << (i % 64);
        return v;
    }

private:
    bool step() {
        const bool b = m_state[(m_head + 62) % 80] ^ m_state[(m_head + 51) % 80] ^
                       m_state[(m_head + 38) % 80] ^ m_state[(m_head + 23) % 80] ^
                       m_state[(m_head + 13) % 80] ^ m_state[m_head];
        m_state[m_head] = b;
        m_head = (m_head + 1) % 80;
        return b;
    }

    std::bitset<80> m_state;
    int m_head = 0;
};

PallasBase from_limbs(const Limbs& l) {
    Bytes32 b{};
    for (int i = 0; i < 32; ++i)
        b[i] = std::uint8_t(l[i / 8] >> (8 * (i % 8)));
    return PallasBase::from_bytes_reduced(b);
}

struct Constants {
    std::array<std::array<PallasBase, kWidth>, kRounds> round{};
    std::array<std::array<PallasBase, kWidth>, kWidth> mds{};

    Constants() {
        Grain grain;
        for (auto& r : round)
            for (auto& c : r) {
                // Rejection sampling: draw again until the integer is below the modulus.
                Limbs v = grain.next_integer();
                while (!detail::less(v, PallasBase::kModulus))
                    v = grain.next_integer();
                c = from_limbs(v);
            }
        // A Cauchy matrix 1/(x_i + y_j) from 2·width distinct elements, reduced without rejection.
        for (;;) {
            std::vector<Limbs> raw;
            std::vector<PallasBase> e;
            for (int i = 0; i < 2 * kWidth; ++i) {
                e.push_back(from_limbs(grain.next_integer()));
                raw.push_back(e.back().to_canonical_limbs());
            }
            std::vector<Limbs> sorted = raw;
            std::sort(sorted.begin(), sorted.end());
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
                continue;
            for (int i = 0; i < kWidth; ++i)
                for (int j = 0; j < kWidth; ++j)
                    mds[i][j] = (e[i] + e[kWidth + j]).invert();
            break;
        }
    }
};

const Constants& constants() {
    static const Constants c;
    return c;
}

PallasBase pow5(const PallasBase& x) {
    const PallasBase x2 = x.square();
    return x2.square() * x;
}

} // namespace

void poseidon_permute(PoseidonState& state) {
    const auto& c = constants();
    for (int r = 0; r < kRounds; ++r) {
        const bool full = r < kFullRounds / 2 || r >= kFullRounds / 2 + kPartialRounds;
        for (int i = 0; i < kWidth; ++i)
            state[i] += c.round[r][i];
        if (full)
            for (auto& s : state)
                s = pow5(s);
        else
            state[0] = pow5(state[0]);
        PoseidonState next{};
        for (int i = 0; i < kWidth; ++i)
            for (int j = 0; j < kWidth; ++j)
                next[i] += c.mds[i][j] * state[j];
        state = next;
    }
}

PallasBase poseidon_hash(const PallasBase& x, const PallasBase& y) {
    // The capacity element of constant-input-length hashing: length 2 times 2^64.
    PoseidonState s{x, y, PallasBase::from_u64(2).pow_vartime(Limbs{65, 0, 0, 0})};
    poseidon_permute(s);
    return s[0];
}

} // namespace zcash_protocol
