#include "f4jumble.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace zcash_protocol {

namespace {

constexpr std::size_t kHashLength = 64;

void blake2b_personal(std::uint8_t* out, std::size_t out_len, const std::array<std::uint8_t, 16>& personal,
                      std::span<const std::uint8_t> in) {
    crypto_generichash_blake2b_state s;
    if (crypto_generichash_blake2b_init_salt_personal(&s, nullptr, 0, out_len, nullptr, personal.data()) != 0)
        throw std::runtime_error("BLAKE2b could not be set up");
    crypto_generichash_blake2b_update(&s, in.data(), in.size());
    crypto_generichash_blake2b_final(&s, out, out_len);
}

// "UA_F4Jumble_" || kind || [i] || I2LEOSP16(j).
std::array<std::uint8_t, 16> personalisation(char kind, std::uint8_t i, std::uint16_t j) {
    std::array<std::uint8_t, 16> p{};
    const char prefix[] = "UA_F4Jumble_";
    std::copy(prefix, prefix + 12, p.begin());
    p[12] = static_cast<std::uint8_t>(kind);
    p[13] = i;
    p[14] = static_cast<std::uint8_t>(j & 0xff);
    p[15] = static_cast<std::uint8_t>(j >> 8);
    return p;
}

// to ^= H_i(from), |to| = l_L.
void round_h(std::uint8_t i, std::span<const std::uint8_t> from, std::span<std::uint8_t> to) {
    const auto personal = personalisation('H', i, 0);
    std::array<std::uint8_t, kHashLength> h{};
    blake2b_personal(h.data(), to.size(), personal, from);
    for (std::size_t k = 0; k < to.size(); ++k)
        to[k] ^= h[k];
}

// to ^= G_i(from), the 64-byte blocks j = 0, 1, ... concatenated and cut to |to|.
void round_g(std::uint8_t i, std::span<const std::uint8_t> from, std::span<std::uint8_t> to) {
    std::array<std::uint8_t, kHashLength> h{};
    for (std::size_t j = 0; j * kHashLength < to.size(); ++j) {
        const auto personal = personalisation('G', i, static_cast<std::uint16_t>(j));
        blake2b_personal(h.data(), kHashLength, personal, from);
        const std::size_t off = j * kHashLength;
        const std::size_t n = std::min(kHashLength, to.size() - off);
        for (std::size_t k = 0; k < n; ++k)
            to[off + k] ^= h[k];
    }
}

std::optional<std::vector<std::uint8_t>> run(std::span<const std::uint8_t> message, bool inverse) {
    if (message.size() < kF4JumbleMinLength || message.size() > kF4JumbleMaxLength)
        return std::nullopt;
    std::vector<std::uint8_t> out(message.begin(), message.end());
    const std::size_t left = std::min(kHashLength, out.size() / 2);
    const std::span<std::uint8_t> a(out.data(), left);
    const std::span<std::uint8_t> b(out.data() + left, out.size() - left);
    if (!inverse) {
        round_g(0, a, b); // x = b ^ G0(a)
        round_h(0, b, a); // y = a ^ H0(x)
        round_g(1, a, b); // d = x ^ G1(y)
        round_h(1, b, a); // c = y ^ H1(d)
    } else {
        round_h(1, b, a);
        round_g(1, a, b);
        round_h(0, b, a);
        round_g(0, a, b);
    }
    return out;
}

} // namespace

std::optional<std::vector<std::uint8_t>> f4jumble(std::span<const std::uint8_t> message) {
    return run(message, false);
}

std::optional<std::vector<std::uint8_t>> f4jumble_inv(std::span<const std::uint8_t> message) {
    return run(message, true);
}

} // namespace zcash_protocol
