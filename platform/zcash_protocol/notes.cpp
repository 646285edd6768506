#include "notes.h"

#include "bits.h"
#include "blake2.h"
#include "pedersen.h"
#include "poseidon.h"
#include "sinsemilla.h"

#include <sodium.h>

#include <vector>

namespace zcash_protocol {

namespace {

// PRF^expand over a one-byte domain tag and the rest.
Bytes64 expand(std::span<const std::uint8_t, 32> key, std::uint8_t tag, std::span<const std::uint8_t> more = {}) {
    const std::uint8_t t[1] = {tag};
    return prf_expand(key, {t, more});
}

template <class F> F wide(Bytes64& bytes) {
    const F f = F::from_bytes_wide(bytes);
    sodium_memzero(bytes.data(), bytes.size());
    return f;
}

Bits value_bits(std::uint64_t v) {
    return bits_le(v, 64);
}

} // namespace

// ---- Sapling ----

std::optional<JubjubScalar> sapling_rcm(std::uint8_t lead_byte, std::span<const std::uint8_t, 32> rseed) {
    if (lead_byte == 1)
        return JubjubScalar::from_bytes(rseed);
    if (lead_byte == 2) {
        auto h = expand(rseed, 4);
        return wide<JubjubScalar>(h);
    }
    return std::nullopt;
}

JubjubScalar sapling_esk(std::span<const std::uint8_t, 32> rseed) {
    auto h = expand(rseed, 5);
    return wide<JubjubScalar>(h);
}

std::optional<JubjubPoint> sapling_note_commitment(const SaplingNote& note) {
    const auto g_d = sapling_diversify_hash(note.d);
    const auto rcm = sapling_rcm(note.lead_byte, note.rseed);
    if (!g_d || !rcm)
        return std::nullopt;
    Bits s = value_bits(note.value);
    append(s, bits_le(g_d->to_bytes()));
    append(s, bits_le(note.pk_d));
    return windowed_pedersen_commit(*rcm, s);
}

std::optional<Bytes32> sapling_cmu(const SaplingNote& note) {
    const auto cm = sapling_note_commitment(note);
    if (!cm)
        return std::nullopt;
    return cm->to_affine().u.to_bytes();
}

Bytes32 sapling_nullifier(std::span<const std::uint8_t, 32> nk, const JubjubPoint& cm, std::uint64_t position) {
    static const JubjubPoint j = *find_group_hash_jubjub("Zcash_J_", std::span<const std::uint8_t>{});
    static constexpr std::array<std::uint8_t, 8> domain = {'Z', 'c', 'a', 's', 'h', '_', 'n', 'f'};
    Bytes32 pos{};
    for (int i = 0; i < 8; ++i)
        pos[i] = std::uint8_t(position >> (8 * i));
    const Bytes32 rho = (cm + j.mul(pos)).to_bytes();
    return blake2s_256(domain, {nk, rho});
}

JubjubPoint sapling_value_commitment(const JubjubScalar& v, const JubjubScalar& rcv) {
    return homomorphic_pedersen_commit(v, rcv);
}

const JubjubPoint& sapling_value_commitment_randomness_base() {
    static const JubjubPoint r = *find_group_hash_jubjub("Zcash_cv", std::array<std::uint8_t, 1>{'r'});
    return r;
}

// ---- Orchard family ----

const PallasPoint& orchard_native_asset_base() {
    static const PallasPoint v = group_hash_pallas("z.cash:Orchard-cv", std::array<std::uint8_t, 1>{'v'});
    return v;
}

const PallasPoint& orchard_value_commitment_randomness_base() {
    static const PallasPoint r = group_hash_pallas("z.cash:Orchard-cv", std::array<std::uint8_t, 1>{'r'});
    return r;
}

const PallasFixedBase& orchard_native_asset_base_table() {
    static const PallasFixedBase table(orchard_native_asset_base());
    return table;
}

const PallasFixedBase& orchard_value_commitment_randomness_base_table() {
    static const PallasFixedBase table(orchard_value_commitment_randomness_base());
    return table;
}

PallasBase orchard_psi(std::span<const std::uint8_t, 32> rseed, const PallasBase& rho) {
    const Bytes32 r = rho.to_bytes();
    auto h = expand(rseed, 9, r);
    return wide<PallasBase>(h);
}

PallasScalar orchard_esk(std::span<const std::uint8_t, 32> rseed, const PallasBase& rho) {
    const Bytes32 r = rho.to_bytes();
    auto h = expand(rseed, 4, r);
    return wide<PallasScalar>(h);
}

std::optional<PallasScalar> orchard_rcm(const OrchardNote& note, std::span<const std::uint8_t, 32> g_d,
                                        const PallasBase& psi) {
    const Bytes32 rho = note.rho.to_bytes();
    if (note.lead_byte == 2) {
        auto h = expand(note.rseed, 5, rho);
        return wide<PallasScalar>(h);
    }
    if (note.lead_byte != 3)
        return std::nullopt;
    // The recoverable form: the trapdoor depends on every field, so no field changes without changing it.
    std::vector<std::uint8_t> t;
    t.reserve(32 + 32 + 8 + 32 + 32);
    t.insert(t.end(), g_d.begin(), g_d.end());
    t.insert(t.end(), note.pk_d.begin(), note.pk_d.end());
    for (int i = 0; i < 8; ++i)
        t.push_back(std::uint8_t(note.value >> (8 * i)));
    t.insert(t.end(), rho.begin(), rho.end());
    const Bytes32 p = psi.to_bytes();
    t.insert(t.end(), p.begin(), p.end());
    auto h = expand(note.rseed, 0x0B, t);
    sodium_memzero(t.data(), t.size());
    return wide<PallasScalar>(h);
}

std::optional<PallasPoint> orchard_note_commitment(const OrchardNote& note) {
    return orchard_note_commitment(note, orchard_diversify_hash(note.d));
}

std::optional<PallasPoint> orchard_note_commitment(const OrchardNote& note, const PallasPoint& g_d_point) {
    std::optional<PallasPoint> asset;
    if (note.asset_base) {
        asset = PallasPoint::from_bytes(*note.asset_base);
        if (!asset || asset->is_identity() || *asset == orchard_native_asset_base())
            return std::nullopt;
    }
    const Bytes32 g_d = g_d_point.to_bytes();
    const PallasBase psi = orchard_psi(note.rseed, note.rho);
    const auto rcm = orchard_rcm(note, g_d, psi);
    if (!rcm)
        return std::nullopt;
    Bits m = bits_le(g_d);
    append(m, bits_le(note.pk_d));
    append(m, value_bits(note.value));
    append(m, bits_le(note.rho.to_bytes(), 255));
    append(m, bits_le(psi.to_bytes(), 255));
    if (!asset)
        return sinsemilla_commit("z.cash:Orchard-NoteCommit", *rcm, m);
    // The trapdoor's base is the native notes' one.
    append(m, bits_le(*note.asset_base));
    return sinsemilla_hash_to_point("z.cash:ZSA-NoteCommit-M", m) +
           sinsemilla_commit_base("z.cash:Orchard-NoteCommit").mul(*rcm);
}

std::optional<Bytes32> orchard_cmx(const OrchardNote& note) {
    const auto cm = orchard_note_commitment(note);
    if (!cm)
        return std::nullopt;
    return extract_p(*cm).to_bytes();
}

Bytes32 orchard_nullifier(const PallasBase& nk, const PallasBase& rho, const PallasBase& psi,
                          const PallasPoint& cm) {
    static const PallasFixedBase k(group_hash_pallas("z.cash:Orchard", std::array<std::uint8_t, 1>{'K'}));
    // The base field's prime is below the scalar field's, so every base element is a canonical scalar.
    const auto scalar = PallasScalar::from_bytes((poseidon_hash(nk, rho) + psi).to_bytes());
    return extract_p(k.mul(*scalar) + cm).to_bytes();
}

std::optional<Bytes32> orchard_note_nullifier(const OrchardNote& note, const PallasBase& nk) {
    const auto cm = orchard_note_commitment(note);
    if (!cm)
        return std::nullopt;
    return orchard_nullifier(nk, note.rho, orchard_psi(note.rseed, note.rho), *cm);
}

PallasPoint orchard_value_commitment(const PallasScalar& v, const PallasScalar& rcv) {
    return orchard_native_asset_base_table().mul(v) +
           orchard_value_commitment_randomness_base_table().mul(rcv);
}

PallasPoint orchard_value_commitment(const PallasPoint& asset_base, const PallasScalar& v,
                                     const PallasScalar& rcv) {
    return asset_base.mul(v) + orchard_value_commitment_randomness_base_table().mul(rcv);
}

} // namespace zcash_protocol
