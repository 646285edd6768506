#include "key/key.h"

#include "bridge/dispatch.h"

#include "qvcommon/bip32.h"
#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/random.h"
#include "qvcommon/secp256k1.h"

namespace zenvik {

namespace {

using bridge::EngineError;
using zcash_protocol::NetworkType;

using qvcommon::bip32::kHardened;

template <class F> bool accepts(F&& f) {
    try {
        return f();
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<Blob> base58check_78(std::string_view text) {
    try {
        auto payload = qvcommon::base58CheckDecode(text);
        if (payload.size() != 78)
            return std::nullopt;
        return Blob(payload.begin(), payload.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool prefix_ends(std::string_view text, std::string_view end) {
    return text.size() >= 4 && text.substr(1, 3) == end;
}

} // namespace

namespace key {

std::optional<TransparentXprv> parse_xprv(std::string_view text) {
    if (!prefix_ends(text, "prv"))
        return std::nullopt;
    auto raw = base58check_78(text);
    if (!raw || (*raw)[45] != 0 ||
        !qvcommon::secp256k1::isValidPrivateKey(qvcommon::ByteView(raw->data() + 46, 32)))
        return std::nullopt;
    return TransparentXprv{std::move(*raw)};
}

std::optional<TransparentXpub> parse_xpub(std::string_view text) {
    if (!prefix_ends(text, "pub"))
        return std::nullopt;
    auto raw = base58check_78(text);
    if (!raw || ((*raw)[45] != 2 && (*raw)[45] != 3) ||
        !qvcommon::secp256k1::isValidPublicKey(qvcommon::ByteView(raw->data() + 45, 33)))
        return std::nullopt;
    return TransparentXpub{std::move(*raw)};
}

std::optional<TransparentPublicKey> parse_zpk(std::string_view text) {
    try {
        const auto d = zcash_protocol::decode_bech32_text(text, 1023);
        if (d.hrp != "zpk" || d.data.empty() || (d.data.size() != 33 && d.data.size() != 65) ||
            !qvcommon::secp256k1::isValidPublicKey(d.data))
            return std::nullopt;
        return TransparentPublicKey{Blob(d.data.begin(), d.data.end())};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool is_valid_phrase(std::string_view text) {
    return accepts([&] { return qvcommon::bip39::isValidMnemonic(text); });
}

bool is_valid_transparent_key(std::string_view text) {
    if (accepts([&] {
            bip38::import_tsk(text);
            return true;
        }))
        return true;
    return parse_xprv(text) || parse_xpub(text) || parse_zpk(text);
}

bool is_valid_sapling_key(const zcash_trees::Network& network, std::string_view text) {
    const auto nt = network.network_type();
    return accepts([&] {
               zcash_protocol::decode_sapling_extended_spending_key(text, nt);
               return true;
           }) ||
           accepts([&] {
               zcash_protocol::decode_sapling_extended_full_viewing_key(text, nt);
               return true;
           });
}

bool is_valid_ufvk(const zcash_trees::Network& network, std::string_view text) {
    return accepts([&] {
        zcash_protocol::UnifiedFullViewingKey::decode(text, network.network_type());
        return true;
    });
}

bool is_valid_transparent_address(const zcash_trees::Network& network, std::string_view text) {
    return accepts([&] {
        zcash_protocol::decode_transparent_address(text, network.network_type());
        return true;
    });
}

bool is_valid_address(std::string_view text) {
    for (const auto nt : {NetworkType::Main, NetworkType::Test, NetworkType::Regtest}) {
        const bool ok = accepts([&] {
                            zcash_protocol::decode_transparent_address(text, nt);
                            return true;
                        }) ||
                        accepts([&] {
                            zcash_protocol::decode_sapling_address(text, nt);
                            return true;
                        }) ||
                        accepts([&] {
                            zcash_protocol::UnifiedAddress::decode(text, nt);
                            return true;
                        }) ||
                        accepts([&] {
                            zcash_protocol::decode_tex_address(text, nt);
                            return true;
                        }) ||
                        accepts([&] {
                            zcash_protocol::decode_sprout_address(text, nt);
                            return true;
                        });
        if (ok)
            return true;
    }
    return false;
}

bool is_tex_address(const zcash_trees::Network& network, std::string_view text) {
    return accepts([&] {
        zcash_protocol::decode_tex_address(text, network.network_type());
        return true;
    });
}

std::uint8_t get_key_pools(const zcash_trees::Network& network, std::string_view text) {
    if (is_valid_phrase(text))
        return 7;
    if (is_valid_transparent_key(text))
        return 1;
    if (is_valid_sapling_key(network, text))
        return 2;
    try {
        const auto k = zcash_protocol::UnifiedFullViewingKey::decode(text, network.network_type());
        return std::uint8_t((k.transparent ? kPoolTransparent : 0) | (k.sapling ? kPoolSapling : 0) |
                            (k.orchard ? kPoolOrchard : 0));
    } catch (const std::exception&) {
        return 0;
    }
}

bool is_valid_key(const zcash_trees::Network& network, std::string_view text) {
    return get_key_pools(network, text) != 0 || is_valid_ufvk(network, text) ||
           is_valid_transparent_address(network, text);
}

qvcommon::SecureBytes phrase_seed(std::string_view phrase, std::string_view passphrase) {
    try {
        const auto words = qvcommon::bip39::entropyToMnemonic(qvcommon::bip39::mnemonicToEntropy(phrase));
        return qvcommon::bip39::toSeed(std::string_view(words.data(), words.size()), passphrase);
    } catch (const qvcommon::CryptoError& e) {
        throw EngineError(e.what());
    }
}

std::string generate_seed() {
    try {
        const auto entropy = qvcommon::secureRandom(32);
        const auto words = qvcommon::bip39::entropyToMnemonic(entropy);
        return std::string(words.begin(), words.end());
    } catch (const std::exception& e) {
        throw EngineError(e.what());
    }
}

} // namespace key

namespace bip38 {

Tsk import_tsk(std::string_view text) {
    qvcommon::Bytes raw;
    try {
        raw = qvcommon::base58CheckDecode(text);
    } catch (const std::exception& e) {
        throw EngineError(e.what());
    }
    if (!raw.empty() && raw[0] != 0x80)
        throw EngineError("Invalid TSK version");
    if (raw.size() != 33 && raw.size() != 34)
        throw EngineError("Invalid TSK length " + std::to_string(raw.size()));
    Tsk key;
    std::copy(raw.begin() + 1, raw.begin() + 33, key.sk.begin());
    if (!qvcommon::secp256k1::isValidPrivateKey(key.sk))
        throw EngineError("Invalid TSK secret key");
    key.uncompressed = !(raw.size() == 34 && raw[33] == 0x01);
    qvcommon::secureWipe(raw.data(), raw.size());
    return key;
}

std::string export_tsk(const Tsk& key) {
    qvcommon::Bytes raw{0x80};
    raw.insert(raw.end(), key.sk.begin(), key.sk.end());
    if (!key.uncompressed)
        raw.push_back(0x01);
    auto text = qvcommon::base58CheckEncode(raw);
    qvcommon::secureWipe(raw.data(), raw.size());
    return text;
}

} // namespace bip38

namespace keys {

zcash_protocol::SaplingExtendedSpendingKey
sapling_ssk_for_scope(std::uint32_t scope, const zcash_protocol::SaplingExtendedSpendingKey& key) {
    return scope == 0 ? key : key.derive_internal();
}

zcash_protocol::SaplingFullViewingKey
sapling_dfvk_to_fvk(std::uint32_t scope, const zcash_protocol::SaplingDiversifiableFullViewingKey& key) {
    return scope == 0 ? key.fvk : key.derive_internal().fvk;
}

std::pair<zcash_protocol::Bytes32, zcash_protocol::JubjubPoint>
sapling_ivk_nk_for_scope(std::uint32_t scope, const zcash_protocol::SaplingDiversifiableFullViewingKey& key) {
    const auto fvk = sapling_dfvk_to_fvk(scope, key);
    return {fvk.ivk(), fvk.nk};
}

zcash_protocol::Scope transparent_scope(std::uint32_t scope) {
    if (scope == 0)
        return zcash_protocol::Scope::External;
    if (scope == 1)
        return zcash_protocol::Scope::Internal;
    throw EngineError("Invalid transparent scope " + std::to_string(scope));
}

} // namespace keys

namespace account {

namespace {
std::uint32_t version_of(const Blob& serialized) {
    return std::uint32_t(serialized[0]) << 24 | std::uint32_t(serialized[1]) << 16 |
           std::uint32_t(serialized[2]) << 8 | serialized[3];
}
void check_child(std::uint32_t number, const char* what) {
    if (number >= kHardened)
        throw EngineError(std::string("Invalid transparent ") + what + " " + std::to_string(number));
}
} // namespace

Blob transparent_account_xprv(std::span<const std::uint8_t> seed, std::uint32_t coin_type,
                              std::uint32_t aindex) {
    const std::uint32_t path[] = {44 | kHardened, coin_type | kHardened, aindex | kHardened};
    const auto key = qvcommon::bip32::ExtendedKey::fromSeed(seed).derivePath(path);
    const auto text = key.toXprv();
    auto raw = qvcommon::base58CheckDecode(std::string_view(text.data(), text.size()));
    Blob out(raw.begin(), raw.end());
    qvcommon::secureWipe(raw.data(), raw.size());
    return out;
}

Blob transparent_account_xvk(const Blob& serialized) {
    if (serialized.size() != 78)
        throw EngineError("invalid transparent account key");
    Blob out(serialized.begin() + 13, serialized.begin() + 45);
    if (serialized[45] == 0) {
        const auto pk =
            qvcommon::secp256k1::publicKeyFromPrivate(qvcommon::ByteView(serialized.data() + 46, 32), true);
        out.insert(out.end(), pk.begin(), pk.end());
    } else {
        out.insert(out.end(), serialized.begin() + 45, serialized.end());
    }
    return out;
}

Blob transparent_xsk_row(const Blob& serialized) {
    return Blob(serialized.begin() + 4, serialized.end());
}

std::array<std::uint8_t, 32> derive_transparent_sk(const Blob& account_xprv, std::uint32_t scope,
                                                   std::uint32_t index) {
    keys::transparent_scope(scope);
    check_child(index, "address index");
    if (account_xprv.size() != 78)
        throw EngineError("invalid transparent account private key");
    try {
        // The key's text form lives only as long as the parse needs it.
        struct WipedText {
            std::string text;
            ~WipedText() { qvcommon::secureWipe(text.data(), text.size()); }
        } const wiped{qvcommon::base58CheckEncode(account_xprv)};
        const auto& text = wiped.text;
        const auto version = version_of(account_xprv);
        const auto key = qvcommon::bip32::ExtendedKey::parse(
            text, version, version == qvcommon::bip32::kXpubVersion ? 0 : qvcommon::bip32::kXpubVersion);
        const auto child = key.derive(scope).derive(index);
        std::array<std::uint8_t, 32> sk{};
        std::copy(child.privateKey().begin(), child.privateKey().end(), sk.begin());
        return sk;
    } catch (const qvcommon::CryptoError& e) {
        throw EngineError(e.what());
    }
}

zcash_protocol::TransparentAddress p2pkh_of(std::span<const std::uint8_t> pk) {
    const auto h = qvcommon::hash160(pk);
    zcash_protocol::TransparentAddress a;
    std::copy(h.begin(), h.end(), a.hash.begin());
    return a;
}

TransparentDerived derive_transparent_address(const Blob& account_xvk, std::uint32_t scope,
                                              std::uint32_t index) {
    check_child(scope, "scope");
    check_child(index, "address index");
    try {
        const auto key =
            zcash_protocol::TransparentKey::from_bytes(account_xvk).derive_child(scope).derive_child(index);
        TransparentDerived d;
        d.pk.assign(key.pubkey.begin(), key.pubkey.end());
        d.address.hash = key.pubkey_hash();
        return d;
    } catch (const zcash_protocol::KeyError& e) {
        throw EngineError(e.what());
    }
}

std::string derive_sapling_address(const zcash_trees::Network& network,
                                   const zcash_protocol::SaplingDiversifiableFullViewingKey& key,
                                   std::uint32_t index) {
    const auto a = key.to_ivk().address(zcash_protocol::diversifier_index(index));
    if (!a)
        throw EngineError("No valid Sapling diversifier at index " + std::to_string(index));
    return zcash_protocol::encode_sapling_address(*a, network.network_type());
}

std::pair<std::uint32_t, zcash_protocol::UnifiedAddress>
default_unified_address(const zcash_protocol::UnifiedFullViewingKey& key, std::uint32_t from) {
    const auto ivk = key.to_uivk();
    for (std::uint64_t j = from; j <= 0xFFFFFFFFull; ++j) {
        if (key.transparent && j >= kHardened)
            break;
        if (auto a = ivk.address(zcash_protocol::diversifier_index(j)))
            return {std::uint32_t(j), std::move(*a)};
    }
    throw EngineError("No valid diversifier index below 2^32");
}

} // namespace account

} // namespace zenvik
