#include "address.h"

#include "qvcommon/encoding.h"

#include <algorithm>

namespace zcash_protocol {

namespace {

// TEX addresses keep the 90-character limit of Bech32; Sapling addresses of the regression-test network are
// 91 characters long, and keys longer still.
constexpr std::size_t kAddressLength = 90;
constexpr std::size_t kKeyLength = 1000;

std::vector<std::uint8_t> base58check(std::string_view text, std::size_t payload, const char* what) {
    // A longer text cannot be the payload: refuse it before decoding.
    if (text.size() > 2 * (payload + 4))
        throw AddressError(std::string("not a ") + what + ": too long");
    qvcommon::Bytes raw;
    try {
        raw = qvcommon::base58CheckDecode(text);
    } catch (const qvcommon::CryptoError& e) {
        throw AddressError(std::string("not a ") + what + ": " + e.what());
    }
    if (raw.size() != payload)
        throw AddressError(std::string("not a ") + what + ": wrong length");
    return {raw.begin(), raw.end()};
}

bool prefix_is(const std::vector<std::uint8_t>& raw, const std::array<std::uint8_t, 2>& prefix) {
    return raw[0] == prefix[0] && raw[1] == prefix[1];
}

Bech32Text expect(std::string_view text, std::string_view hrp, bool bech32m, std::size_t max_length,
                  std::size_t bytes, const char* what) {
    Bech32Text d;
    try {
        d = decode_bech32_text(text, max_length);
    } catch (const AddressError& e) {
        throw AddressError(std::string("not a ") + what + ": " + e.what());
    }
    if (d.hrp != hrp)
        throw AddressError(std::string("not a ") + what + " of this network: prefix \"" + d.hrp + "\"");
    if (d.bech32m != bech32m)
        throw AddressError(std::string("not a ") + what + ": wrong checksum kind");
    if (d.data.size() != bytes)
        throw AddressError(std::string("not a ") + what + ": wrong length");
    return d;
}

template <class F> auto key_error_as_address_error(F&& f, const char* what) {
    try {
        return f();
    } catch (const KeyError& e) {
        throw AddressError(std::string("not a valid ") + what + ": " + e.what());
    }
}

} // namespace

Bech32Text decode_bech32_text(std::string_view text, std::size_t max_length) {
    try {
        auto d = qvcommon::bech32Decode(text, max_length);
        const auto bytes = qvcommon::convertBits(d.data, 5, 8, false);
        return {d.hrp, {bytes.begin(), bytes.end()}, d.variant == qvcommon::Bech32Variant::bech32m};
    } catch (const qvcommon::CryptoError& e) {
        throw AddressError(e.what());
    }
}

std::string encode_bech32_text(std::string_view hrp, std::span<const std::uint8_t> data, bool bech32m) {
    return qvcommon::bech32Encode(
        hrp, qvcommon::convertBits(data, 8, 5, true),
        bech32m ? qvcommon::Bech32Variant::bech32m : qvcommon::Bech32Variant::bech32, std::string::npos);
}

std::string encode_sapling_address(const SaplingPaymentAddress& address, NetworkType network) {
    return encode_bech32_text(network_constants(network).hrp_sapling_payment_address, address.to_bytes(),
                              false);
}

SaplingPaymentAddress decode_sapling_address(std::string_view text, NetworkType network) {
    const auto d = expect(text, network_constants(network).hrp_sapling_payment_address, false, kKeyLength, 43,
                          "Sapling address");
    return key_error_as_address_error([&] { return SaplingPaymentAddress::from_bytes(d.data); },
                                      "Sapling address");
}

std::string encode_transparent_address(const TransparentAddress& address, NetworkType network) {
    const auto& c = network_constants(network);
    const auto& prefix = address.kind == TransparentAddress::Kind::P2pkh ? c.b58_pubkey_address_prefix
                                                                         : c.b58_script_address_prefix;
    qvcommon::Bytes raw(prefix.begin(), prefix.end());
    raw.insert(raw.end(), address.hash.begin(), address.hash.end());
    return qvcommon::base58CheckEncode(raw);
}

TransparentAddress decode_transparent_address(std::string_view text, NetworkType network) {
    const auto raw = base58check(text, 22, "transparent address");
    const auto& c = network_constants(network);
    TransparentAddress a;
    if (prefix_is(raw, c.b58_pubkey_address_prefix))
        a.kind = TransparentAddress::Kind::P2pkh;
    else if (prefix_is(raw, c.b58_script_address_prefix))
        a.kind = TransparentAddress::Kind::P2sh;
    else
        throw AddressError("not a transparent address of this network");
    std::copy(raw.begin() + 2, raw.end(), a.hash.begin());
    return a;
}

SproutAddress decode_sprout_address(std::string_view text, NetworkType network) {
    const auto raw = base58check(text, 66, "Sprout address");
    if (!prefix_is(raw, network_constants(network).b58_sprout_address_prefix))
        throw AddressError("not a Sprout address of this network");
    SproutAddress a;
    std::copy_n(raw.begin() + 2, 32, a.a_pk.begin());
    std::copy_n(raw.begin() + 34, 32, a.pk_enc.begin());
    return a;
}

std::string encode_tex_address(const Hash160& pubkey_hash, NetworkType network) {
    return encode_bech32_text(network_constants(network).hrp_tex_address, pubkey_hash, true);
}

Hash160 decode_tex_address(std::string_view text, NetworkType network) {
    const auto d =
        expect(text, network_constants(network).hrp_tex_address, true, kAddressLength, 20, "TEX address");
    Hash160 h{};
    std::copy(d.data.begin(), d.data.end(), h.begin());
    return h;
}

std::string encode_sapling_extended_spending_key(const SaplingExtendedSpendingKey& key, NetworkType network) {
    return encode_bech32_text(network_constants(network).hrp_sapling_extended_spending_key, key.to_bytes(),
                              false);
}

SaplingExtendedSpendingKey decode_sapling_extended_spending_key(std::string_view text, NetworkType network) {
    const auto d = expect(text, network_constants(network).hrp_sapling_extended_spending_key, false,
                          kKeyLength, 169, "Sapling extended spending key");
    return key_error_as_address_error([&] { return SaplingExtendedSpendingKey::from_bytes(d.data); },
                                      "Sapling extended spending key");
}

std::string encode_sapling_extended_full_viewing_key(const SaplingExtendedFullViewingKey& key,
                                                     NetworkType network) {
    return encode_bech32_text(network_constants(network).hrp_sapling_extended_full_viewing_key,
                              key.to_bytes(), false);
}

SaplingExtendedFullViewingKey decode_sapling_extended_full_viewing_key(std::string_view text,
                                                                       NetworkType network) {
    const auto d = expect(text, network_constants(network).hrp_sapling_extended_full_viewing_key, false,
                          kKeyLength, 169, "Sapling extended full viewing key");
    return key_error_as_address_error([&] { return SaplingExtendedFullViewingKey::from_bytes(d.data); },
                                      "Sapling extended full viewing key");
}

std::vector<std::uint8_t> script_pubkey_of(const TransparentAddress& a) {
    std::vector<std::uint8_t> s;
    if (a.kind == TransparentAddress::Kind::P2pkh) {
        s = {0x76, 0xa9, 0x14};
        s.insert(s.end(), a.hash.begin(), a.hash.end());
        s.insert(s.end(), {0x88, 0xac});
    } else {
        s = {0xa9, 0x14};
        s.insert(s.end(), a.hash.begin(), a.hash.end());
        s.push_back(0x87);
    }
    return s;
}

} // namespace zcash_protocol
