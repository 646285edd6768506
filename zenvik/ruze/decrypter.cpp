#include "ruze/decrypter.h"

#include "init/log.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace zenvik::ruze {

namespace zp = zcash_protocol;
using zcash_trees::types::Bytes;

namespace {

constexpr std::string_view kLogTarget = "zenvik::ruze::decrypter";

// Secrets of one call (shared secret, symmetric key, keystream-decrypted plaintext), wiped on every return.
template <std::size_t N> struct Wiped {
    std::array<std::uint8_t, N> bytes{};
    Wiped() = default;
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;
    ~Wiped() { sodium_memzero(bytes.data(), bytes.size()); }
};

// The first `n` (at most N) ciphertext bytes through ChaCha20 from block 1, as the AEAD encrypts its message;
// no tag is checked, so only the commitment check makes a hit trustworthy.
template <std::size_t N>
void keystream_xor(Wiped<N>& out, const Wiped<32>& key, const std::string& ciphertext, std::size_t n) {
    static constexpr std::array<std::uint8_t, 12> nonce{};
    crypto_stream_chacha20_ietf_xor_ic(out.bytes.data(),
                                       reinterpret_cast<const unsigned char*>(ciphertext.data()),
                                       std::min(n, N), nonce.data(), 1, key.bytes.data());
}

// The parsed viewing key of one call, wiped on every return like the secrets derived from it.
template <class Scalar> struct WipedKey {
    std::optional<Scalar> key;
    explicit WipedKey(std::optional<Scalar> k) : key(std::move(k)) {}
    WipedKey(const WipedKey&) = delete;
    WipedKey& operator=(const WipedKey&) = delete;
    ~WipedKey() {
        static_assert(std::is_trivially_copyable_v<Scalar>);
        if (key)
            sodium_memzero(&*key, sizeof(Scalar));
    }
};

Bytes to_bytes(std::span<const std::uint8_t> s) {
    return Bytes(s.begin(), s.end());
}
Bytes to_bytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::span<const std::uint8_t, 32> span32(const std::string& s) {
    return std::span<const std::uint8_t, 32>(reinterpret_cast<const std::uint8_t*>(s.data()), 32);
}

zcash_trees::types::Note base_record(std::uint32_t account, std::uint8_t scope, std::uint32_t height,
                                     std::uint32_t ivtx, std::uint32_t vout) {
    zcash_trees::types::Note r;
    r.account = account;
    r.scope = scope;
    r.height = height;
    r.ivtx = ivtx;
    r.vout = vout;
    return r;
}

// A computed commitment against the 32 bytes carried on chain (a protobuf string, whose char may be signed).
bool same32(const std::optional<zp::Bytes32>& computed, const std::string& carried) {
    return computed && carried.size() == 32 && std::memcmp(computed->data(), carried.data(), 32) == 0;
}

const char* yes_no(bool b) {
    return b ? "true" : "false";
}

} // namespace

zp::Zip212 zip212_at(const zcash_trees::Network& network, std::uint32_t height) {
    return zp::zip212_enforcement(height, network.activation_height(zcash_trees::NetworkUpgrade::Canopy));
}

OrchardDecryptResult try_orchard_decrypt(const zcash_trees::Network& network, std::uint32_t account,
                                         std::uint8_t scope, std::span<const std::uint8_t, 64> ivk_bytes,
                                         std::uint32_t height, std::uint32_t ivtx, std::uint32_t vout,
                                         const lwd::rpc::CompactOrchardAction& action) {
    using R = OrchardDecryptResult;
    const zp::Zip212 enforcement = zip212_at(network, height);

    const WipedKey<zp::PallasScalar> parsed_ivk(zp::PallasScalar::from_bytes(ivk_bytes.subspan<32, 32>()));
    const auto& ivk = parsed_ivk.key;
    if (!ivk)
        return R::failure("Invalid ivk Fq repr");
    const std::string& ek = action.ephemeral_key();
    if (ek.size() != 32)
        return R::failure("Invalid ephemeral key length");
    const auto epk = zp::PallasPoint::from_bytes(span32(ek));
    if (!epk)
        return R::failure("Invalid ephemeral key bytes");

    const std::string& ciphertext = action.ciphertext();
    const bool asset_form = ciphertext.size() >= zp::kAssetCompactCiphertextSize;
    // Any other length cannot hold a note plaintext: not this key's note (nor anyone's we could read).
    if (!asset_form && ciphertext.size() != zp::kCompactCiphertextSize)
        return std::optional<OrchardDecrypted>{};

    Wiped<32> shared, key;
    shared.bytes = epk->mul(*ivk).to_bytes();
    key.bytes = zp::orchard_kdf(shared.bytes, span32(ek));
    const std::size_t plaintext_size =
        asset_form ? zp::kAssetCompactCiphertextSize : zp::kCompactCiphertextSize;
    Wiped<zp::kAssetCompactCiphertextSize> plaintext;
    keystream_xor(plaintext, key, ciphertext, plaintext_size);
    const std::uint8_t lead = plaintext.bytes[0];
    if (asset_form ? lead != 3 : !zp::orchard_lead_byte_allowed(enforcement, lead, false))
        return std::optional<OrchardDecrypted>{};

    const std::string& nf = action.nullifier();
    if (nf.size() != 32)
        return R::failure("Invalid nullifier length");
    const auto rho = zp::PallasBase::from_bytes(span32(nf));
    if (!rho)
        return R::failure("Invalid Rho bytes");
    const std::string& cmx = action.cmx();
    if (cmx.size() != 32)
        return R::failure("Invalid cmx length");
    if (!zp::PallasBase::from_bytes(span32(cmx)))
        return R::failure("Invalid cmx");
    const zp::Bytes32 rho_bytes = rho->to_bytes();
    if (!zp::PallasBase::from_bytes(rho_bytes))
        return R::failure("Invalid nullifier");

    const auto parsed =
        zp::parse_note_plaintext(std::span<const std::uint8_t>(plaintext.bytes.data(), plaintext_size));
    zp::OrchardNote note;
    bool parsed_ok = parsed.has_value();
    if (parsed) {
        note.d = parsed->d;
        note.value = parsed->value;
        note.rho = *rho;
        note.rseed = parsed->rseed;
        // Lead bytes 1 and 2 are Orchard notes, whose trapdoor derives from the seed alone; 3 is the Ironwood
        // or issued-asset version. A native note in the Orchard pool is an Orchard note whatever form carried
        // it: that is the note the wallet's loaders rebuild from a stored pool-2 row without an asset.
        note.lead_byte = lead == 3 ? 3 : 2;
        if (parsed->asset_base) {
            const auto point = zp::PallasPoint::from_bytes(*parsed->asset_base);
            if (!point || point->is_identity())
                parsed_ok = false;
            else if (*parsed->asset_base != zp::orchard_native_asset_base().to_bytes())
                note.asset_base = parsed->asset_base;
            else
                note.lead_byte = 2;
        }
        if (parsed_ok)
            note.pk_d = zp::orchard_diversify_hash(note.d).mul(*ivk).to_bytes();
    }
    if (asset_form) {
        log::emit(log::Level::debug, kLogTarget,
                  "ZSA parsed result: height=" + std::to_string(height) + " vout=" + std::to_string(vout) +
                      " is_some=" + yes_no(parsed_ok));
    }
    if (!parsed_ok)
        return std::optional<OrchardDecrypted>{};

    const auto computed = zp::orchard_cmx(note);
    bool hit = same32(computed, cmx);
    if (!hit && asset_form) {
        // A sender that wrote another asset base than the one it committed to the native note: the note on
        // chain is the native one, and the synchronizer derives the nullifier from the note returned, so that
        // is the one we keep.
        zp::OrchardNote native = note;
        native.asset_base.reset();
        native.lead_byte = 2;
        const auto native_cmx = zp::orchard_cmx(native);
        hit = same32(native_cmx, cmx);
        log::emit(log::Level::debug, kLogTarget,
                  "ZSA legacy cmx: height=" + std::to_string(height) + " vout=" + std::to_string(vout) +
                      " matched=" + yes_no(hit));
        if (hit)
            note = native;
    }
    if (!hit)
        return std::optional<OrchardDecrypted>{};

    OrchardDecrypted out;
    out.note = note;
    out.record = base_record(account, scope, height, ivtx, vout);
    out.record.pool = (!asset_form && lead == 3) ? 3 : 2;
    out.record.diversifier = to_bytes(note.d);
    out.record.value = note.value;
    out.record.rcm = to_bytes(note.rseed);
    out.record.rho = to_bytes(nf);
    out.record.cmx = to_bytes(cmx);
    if (note.asset_base)
        out.record.asset_base = to_bytes(*note.asset_base);
    return std::optional<OrchardDecrypted>(std::move(out));
}

std::optional<SaplingDecrypted>
try_sapling_decrypt(const zcash_trees::Network& network, std::uint32_t account, std::uint8_t scope,
                    const zp::SaplingIncomingViewingKey& key_in, std::uint32_t height, std::uint32_t ivtx,
                    std::uint32_t vout, const lwd::rpc::CompactSaplingOutput& output) {
    const zp::Zip212 enforcement = zip212_at(network, height);
    const std::string& epk_bytes = output.epk();
    const std::string& ciphertext = output.ciphertext();
    if (epk_bytes.size() != 32 || ciphertext.size() != zp::kCompactCiphertextSize)
        return std::nullopt;
    const auto epk = zp::JubjubPoint::from_bytes(span32(epk_bytes));
    const WipedKey<zp::JubjubScalar> parsed_ivk(zp::JubjubScalar::from_bytes(key_in.ivk));
    const auto& ivk = parsed_ivk.key;
    if (!epk || !ivk)
        return std::nullopt;

    Wiped<32> shared, key;
    shared.bytes = epk->mul_by_cofactor().mul(*ivk).to_bytes();
    key.bytes = zp::sapling_kdf(shared.bytes, span32(epk_bytes));
    Wiped<zp::kCompactCiphertextSize> plaintext;
    keystream_xor(plaintext, key, ciphertext, zp::kCompactCiphertextSize);
    if (!zp::sapling_lead_byte_allowed(enforcement, plaintext.bytes[0]))
        return std::nullopt;
    const auto parsed = zp::parse_note_plaintext(plaintext.bytes);
    if (!parsed)
        return std::nullopt;
    const auto g_d = zp::sapling_diversify_hash(parsed->d);
    const auto rcm = zp::sapling_rcm(parsed->lead_byte, parsed->rseed);
    if (!g_d || !rcm)
        return std::nullopt;

    zp::SaplingNote note;
    note.d = parsed->d;
    note.pk_d = g_d->mul(*ivk).to_bytes();
    note.value = parsed->value;
    note.lead_byte = parsed->lead_byte;
    note.rseed = parsed->rseed;
    const std::string& cmu = output.cmu();
    const auto computed = zp::sapling_cmu(note);
    if (!same32(computed, cmu))
        return std::nullopt;

    SaplingDecrypted out;
    out.note = note;
    out.record = base_record(account, scope, height, ivtx, vout);
    out.record.pool = 1;
    out.record.diversifier = to_bytes(note.d);
    out.record.value = note.value;
    out.record.rcm = to_bytes(rcm->to_bytes());
    out.record.cmx = to_bytes(cmu);
    return out;
}

} // namespace zenvik::ruze
