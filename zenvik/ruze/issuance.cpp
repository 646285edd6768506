#include "ruze/issuance.h"

#include "zcash_protocol/blake2.h"
#include "zcash_protocol/pallas.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace zenvik::ruze {

namespace zp = zcash_protocol;
using zcash_trees::types::Bytes;

namespace {

std::span<const std::uint8_t> span_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::span<const std::uint8_t, 32> span32(const std::string& s) {
    return std::span<const std::uint8_t, 32>(reinterpret_cast<const std::uint8_t*>(s.data()), 32);
}

// The recipient of an issue note as an address; nullopt when its transmission key is no point or the
// identity.
std::optional<zp::OrchardPaymentAddress> address_of(const std::string& recipient) {
    try {
        return zp::OrchardPaymentAddress::from_bytes(span_of(recipient));
    } catch (const zp::KeyError&) {
        return std::nullopt;
    }
}

} // namespace

zp::Bytes32 asset_base_of(std::span<const std::uint8_t> issuer,
                          std::span<const std::uint8_t, 32> asset_desc_hash) {
    static constexpr std::array<std::uint8_t, 16> personal{'Z', 'S', 'A', '-', 'A', 's', 's', 'e',
                                                           't', '-', 'D', 'i', 'g', 'e', 's', 't'};
    static constexpr std::array<std::uint8_t, 1> version{0x00};
    const auto digest = zp::blake2b(64, personal, {version, issuer, asset_desc_hash});
    return zp::group_hash_pallas("z.cash:OrchardZSA", digest).to_bytes();
}

zcash_trees::Result<IssuanceNote> construct_issuance_note(const lwd::rpc::CompactIssueNote& in,
                                                          std::span<const std::uint8_t, 32> asset_base) {
    using R = zcash_trees::Result<IssuanceNote>;
    if (in.recipient().size() != 43)
        return R::failure("Invalid issuance note recipient length");
    const auto address = address_of(in.recipient());
    if (!address)
        return R::failure("Invalid issuance note recipient address");
    if (in.rho().size() != 32)
        return R::failure("Invalid issuance note rho length");
    const auto rho = zp::PallasBase::from_bytes(span32(in.rho()));
    if (!rho)
        return R::failure("Invalid issuance note rho");
    if (in.rseed().size() != 32)
        return R::failure("Invalid issuance note rseed length");
    zp::Bytes32 rseed{};
    std::memcpy(rseed.data(), in.rseed().data(), 32);
    // A seed fits its rho when the ephemeral secret it fixes is not zero.
    if (zp::orchard_esk(rseed, *rho).is_zero())
        return R::failure("Invalid issuance note rseed");

    IssuanceNote out;
    out.note.d = address->d;
    out.note.pk_d = address->pk_d.to_bytes();
    out.note.value = in.value();
    out.note.rho = *rho;
    out.note.rseed = rseed;
    zp::Bytes32 base{};
    std::copy(asset_base.begin(), asset_base.end(), base.begin());
    if (base == zp::orchard_native_asset_base().to_bytes()) {
        out.note.lead_byte = 2;
    } else {
        out.note.lead_byte = 3;
        out.note.asset_base = base;
    }
    // No commitment: an asset base that is no point (or the identity), or a hash with no result.
    const auto cmx = zp::orchard_cmx(out.note);
    if (!cmx)
        return R::failure("Invalid issuance note");
    out.cmx = *cmx;
    return out;
}

zcash_trees::Result<zp::Bytes32> compute_issuance_cmx(const lwd::rpc::CompactIssueNote& note,
                                                      std::span<const std::uint8_t, 32> asset_base) {
    const auto built = construct_issuance_note(note, asset_base);
    if (!built)
        return zcash_trees::Result<zp::Bytes32>::failure(built.error());
    return built->cmx;
}

OrchardDecryptResult try_decrypt_issuance(std::uint32_t account, std::uint8_t scope,
                                          std::span<const std::uint8_t, 64> ivk_bytes, std::uint32_t height,
                                          std::uint32_t ivtx, std::uint32_t vout,
                                          const lwd::rpc::CompactIssueNote& note,
                                          std::span<const std::uint8_t, 32> asset_base) {
    using R = OrchardDecryptResult;
    if (note.recipient().size() != 43)
        return R::failure("Invalid issuance note recipient length");
    const auto recipient = address_of(note.recipient());
    if (!recipient)
        return std::optional<OrchardDecrypted>{};
    zp::OrchardIncomingViewingKey ivk;
    try {
        ivk = zp::OrchardIncomingViewingKey::from_bytes(ivk_bytes);
    } catch (const zp::KeyError& e) {
        return R::failure(e.what());
    }
    const auto ours = ivk.address_for_diversifier(recipient->d).to_bytes();
    if (std::memcmp(ours.data(), note.recipient().data(), ours.size()) != 0)
        return std::optional<OrchardDecrypted>{};

    const auto built = construct_issuance_note(note, asset_base);
    if (!built)
        return R::failure(built.error());
    OrchardDecrypted out;
    out.note = built->note;
    auto& r = out.record;
    r.account = account;
    r.scope = scope;
    r.height = height;
    r.pool = 2;
    r.vout = vout;
    r.ivtx = ivtx;
    r.diversifier = Bytes(built->note.d.begin(), built->note.d.end());
    r.value = built->note.value;
    r.rcm = Bytes(built->note.rseed.begin(), built->note.rseed.end());
    r.rho = Bytes(note.rho().begin(), note.rho().end());
    r.cmx = Bytes(built->cmx.begin(), built->cmx.end());
    if (built->note.asset_base)
        r.asset_base = Bytes(built->note.asset_base->begin(), built->note.asset_base->end());
    return std::optional<OrchardDecrypted>(std::move(out));
}

std::optional<ZsaDecrypted> try_zsa_decrypt(const zp::OrchardAction& action,
                                            std::span<const std::uint8_t> enc_note,
                                            const zp::PallasScalar& ivk,
                                            std::span<const std::uint8_t, 32> ovk) {
    if (enc_note.size() != zp::kAssetEncCiphertextSize)
        return std::nullopt;
    // Issued assets exist only after seed-derived notes became the rule.
    constexpr zp::Zip212 enforcement = zp::Zip212::On;
    auto opened = zp::orchard_decrypt_note(ivk, enforcement, action.nullifier, action.ephemeral_key,
                                           action.cmx, enc_note);
    if (!opened)
        opened = zp::orchard_recover_output(ovk, enforcement, action.nullifier, action.cv, action.cmx,
                                            action.ephemeral_key, enc_note, action.out_ciphertext);
    if (!opened)
        return std::nullopt;
    const auto pk_d = zp::PallasPoint::from_bytes(opened->note.pk_d);
    if (!pk_d)
        return std::nullopt;
    ZsaDecrypted out;
    out.note = opened->note;
    out.address.d = opened->note.d;
    out.address.pk_d = *pk_d;
    out.memo = opened->memo;
    return out;
}

} // namespace zenvik::ruze
