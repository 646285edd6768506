#include "blake2.h"

#include <blake2.h>
#include <sodium.h>

#include <cstring>
#include <stdexcept>

namespace zcash_protocol {

std::array<std::uint8_t, 32> blake2s_256(std::span<const std::uint8_t, 8> personal,
                                         std::initializer_list<std::span<const std::uint8_t>> parts) {
    blake2s_param p;
    std::memset(&p, 0, sizeof p);
    p.digest_length = 32;
    p.fanout = 1;
    p.depth = 1;
    std::memcpy(p.personal, personal.data(), 8);
    blake2s_state s;
    if (blake2s_init_param(&s, &p) != 0)
        throw std::runtime_error("BLAKE2s could not be set up");
    for (const auto& part : parts)
        blake2s_update(&s, part.data(), part.size());
    std::array<std::uint8_t, 32> out{};
    blake2s_final(&s, out.data(), out.size());
    return out;
}

namespace {
// libsodium picks its fastest BLAKE2b compression for this processor in sodium_init(); until then it runs
// the portable one, which costs several times as much.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

std::vector<std::uint8_t> blake2b(std::size_t out_len, std::span<const std::uint8_t, 16> personal,
                                  std::initializer_list<std::span<const std::uint8_t>> parts) {
    if (out_len < 1 || out_len > 64)
        throw std::invalid_argument("BLAKE2b output length must be 1 to 64 bytes");
    if (!sodium_ready())
        throw std::runtime_error("libsodium could not be set up");
    crypto_generichash_blake2b_state s;
    if (crypto_generichash_blake2b_init_salt_personal(&s, nullptr, 0, out_len, nullptr, personal.data()) != 0)
        throw std::runtime_error("BLAKE2b could not be set up");
    for (const auto& part : parts)
        crypto_generichash_blake2b_update(&s, part.data(), part.size());
    std::vector<std::uint8_t> out(out_len);
    crypto_generichash_blake2b_final(&s, out.data(), out.size());
    return out;
}

static_assert(sizeof(crypto_generichash_blake2b_state) <= 384 && alignof(crypto_generichash_blake2b_state) <= 64);

Blake2b256::Blake2b256(std::span<const std::uint8_t, 16> personal) {
    if (!sodium_ready())
        throw std::runtime_error("libsodium could not be set up");
    auto* s = reinterpret_cast<crypto_generichash_blake2b_state*>(m_state.data());
    if (crypto_generichash_blake2b_init_salt_personal(s, nullptr, 0, 32, nullptr, personal.data()) != 0)
        throw std::runtime_error("BLAKE2b could not be set up");
}

void Blake2b256::update(std::span<const std::uint8_t> data) {
    crypto_generichash_blake2b_update(reinterpret_cast<crypto_generichash_blake2b_state*>(m_state.data()),
                                      data.data(), data.size());
}

std::array<std::uint8_t, 32> Blake2b256::finish() {
    std::array<std::uint8_t, 32> out{};
    crypto_generichash_blake2b_final(reinterpret_cast<crypto_generichash_blake2b_state*>(m_state.data()),
                                     out.data(), out.size());
    return out;
}

} // namespace zcash_protocol
