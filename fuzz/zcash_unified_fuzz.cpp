// Unified addresses and viewing keys, and the single address texts, from outside: decoding never crashes or
// reads past its input, and what decodes encodes back to the same text (in lower case). With a first byte of
// 'R' the rest is taken as the raw items of a unified address and viewing keys, jumbled and encoded here, so
// that the item parser is reached without first guessing a checksum.

#include "zcash_protocol/address.h"
#include "zcash_protocol/f4jumble.h"
#include "zcash_protocol/unified.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace zcash_protocol;

constexpr NetworkType kNetworks[] = {NetworkType::Main, NetworkType::Test, NetworkType::Regtest};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

template <class T> void round_trip(const std::string& text, NetworkType n) {
    try {
        const T value = T::decode(text, n);
        if (value.encode(n) != lower(text))
            std::abort();
    } catch (const AddressError&) {
    }
}

void single_addresses(const std::string& text, NetworkType n) {
    try {
        if (encode_sapling_address(decode_sapling_address(text, n), n) != lower(text))
            std::abort();
    } catch (const AddressError&) {
    }
    try {
        decode_transparent_address(text, n);
    } catch (const AddressError&) {
    }
    try {
        decode_sprout_address(text, n);
    } catch (const AddressError&) {
    }
    try {
        if (encode_tex_address(decode_tex_address(text, n), n) != lower(text))
            std::abort();
    } catch (const AddressError&) {
    }
}

std::string jumbled_text(const std::uint8_t* data, std::size_t size, std::string_view hrp) {
    std::vector<std::uint8_t> m(data, data + size);
    std::array<std::uint8_t, 16> pad{};
    std::copy(hrp.begin(), hrp.end(), pad.begin());
    m.insert(m.end(), pad.begin(), pad.end());
    const auto j = f4jumble(m);
    return j ? encode_bech32_text(hrp, *j, true) : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == 'R') {
        const auto& c = network_constants(NetworkType::Main);
        round_trip<UnifiedAddress>(jumbled_text(data + 1, size - 1, c.hrp_unified_address), NetworkType::Main);
        round_trip<UnifiedFullViewingKey>(jumbled_text(data + 1, size - 1, c.hrp_unified_full_viewing_key),
                                          NetworkType::Main);
        round_trip<UnifiedIncomingViewingKey>(jumbled_text(data + 1, size - 1, c.hrp_unified_incoming_viewing_key),
                                              NetworkType::Main);
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto n : kNetworks) {
        round_trip<UnifiedAddress>(text, n);
        round_trip<UnifiedFullViewingKey>(text, n);
        round_trip<UnifiedIncomingViewingKey>(text, n);
        single_addresses(text, n);
    }
    return 0;
}
