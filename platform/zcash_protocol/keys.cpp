#include "keys.h"

#include "bits.h"
#include "blake2.h"
#include "sinsemilla.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <algorithm>

namespace zcash_protocol {

namespace {

using Personal16 = std::array<std::uint8_t, 16>;

constexpr Personal16 personal(const char (&text)[17]) {
    Personal16 p{};
    for (std::size_t i = 0; i < 16; ++i)
        p[i] = static_cast<std::uint8_t>(text[i]);
    return p;
}

constexpr std::size_t kMinSeed = 32;
constexpr std::size_t kMaxSeed = 252;

void check_seed(std::span<const std::uint8_t> seed) {
    if (seed.size() < kMinSeed || seed.size() > kMaxSeed)
        throw KeyError("a seed is 32 to 252 bytes");
}

void check_length(std::span<const std::uint8_t> bytes, std::size_t n, const char* what) {
    if (bytes.size() != n)
        throw KeyError(std::string(what) + " is " + std::to_string(n) + " bytes");
}

Bytes32 take32(std::span<const std::uint8_t> bytes, std::size_t at) {
    Bytes32 out{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 32, out.begin());
    return out;
}

std::array<std::uint8_t, 4> le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

std::uint32_t read_le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

Bytes64 blake2b_512(const Personal16& p, std::initializer_list<std::span<const std::uint8_t>> parts) {
    const auto v = blake2b(64, p, parts);
    Bytes64 out{};
    std::copy(v.begin(), v.end(), out.begin());
    return out;
}

Bytes32 blake2b_256(const Personal16& p, std::initializer_list<std::span<const std::uint8_t>> parts) {
    const auto v = blake2b(32, p, parts);
    Bytes32 out{};
    std::copy(v.begin(), v.end(), out.begin());
    return out;
}

// One byte of a hash input; the byte outlives the call it is passed to.
std::span<const std::uint8_t> one(const std::uint8_t& b) {
    return {&b, 1};
}

// A canonical point encoding in the prime-order subgroup (the identity only where allowed).
std::optional<JubjubPoint> subgroup_point(std::span<const std::uint8_t> bytes, bool allow_identity) {
    const auto p = JubjubPoint::from_bytes(std::span<const std::uint8_t, 32>(bytes.data(), 32));
    if (!p)
        return std::nullopt;
    if (!std::equal(bytes.begin(), bytes.begin() + 32, p->to_bytes().begin()))
        return std::nullopt; // the non-canonical encodings of u = 0
    if (!p->is_torsion_free() || (!allow_identity && p->is_identity()))
        return std::nullopt;
    return p;
}

template <class F> std::optional<F> canonical(std::span<const std::uint8_t> bytes, std::size_t at) {
    return F::from_bytes(std::span<const std::uint8_t, 32>(bytes.data() + at, 32));
}

std::array<std::uint8_t, 4> tag_of(const Bytes32& fingerprint) {
    return {fingerprint[0], fingerprint[1], fingerprint[2], fingerprint[3]};
}

// 256 bits of an index, little-endian, plus one: nullopt past 2^88 - 1.
std::optional<DiversifierIndex> next_index(DiversifierIndex j) {
    for (auto& b : j) {
        if (++b != 0)
            return j;
    }
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Sapling

const JubjubPoint& sapling_spend_auth_base() {
    static const JubjubPoint g = *find_group_hash_jubjub("Zcash_G_", {});
    return g;
}

const JubjubPoint& sapling_proof_generation_base() {
    static const JubjubPoint h = *find_group_hash_jubjub("Zcash_H_", {});
    return h;
}

std::optional<JubjubPoint> sapling_diversify_hash(const Diversifier& d) {
    static constexpr std::array<std::uint8_t, 8> domain = {'Z', 'c', 'a', 's', 'h', '_', 'g', 'd'};
    return group_hash_jubjub(domain, d);
}

Bytes32 sapling_crh_ivk(const Bytes32& ak, const Bytes32& nk) {
    static constexpr std::array<std::uint8_t, 8> domain = {'Z', 'c', 'a', 's', 'h', 'i', 'v', 'k'};
    Bytes32 ivk = blake2s_256(domain, {ak, nk});
    ivk[31] &= 0x07;
    return ivk;
}

std::array<std::uint8_t, 43> SaplingPaymentAddress::to_bytes() const {
    std::array<std::uint8_t, 43> out{};
    std::copy(d.begin(), d.end(), out.begin());
    const auto pk = pk_d.to_bytes();
    std::copy(pk.begin(), pk.end(), out.begin() + 11);
    return out;
}

SaplingPaymentAddress SaplingPaymentAddress::from_bytes(std::span<const std::uint8_t> bytes) {
    check_length(bytes, 43, "a Sapling address");
    SaplingPaymentAddress a;
    std::copy_n(bytes.begin(), 11, a.d.begin());
    if (!sapling_diversify_hash(a.d))
        throw KeyError("the Sapling address has an invalid diversifier");
    const auto pk = subgroup_point(bytes.subspan(11), false);
    if (!pk)
        throw KeyError("the Sapling address has an invalid transmission key");
    a.pk_d = *pk;
    return a;
}

bool SaplingPaymentAddress::operator==(const SaplingPaymentAddress& o) const {
    return d == o.d && pk_d == o.pk_d;
}

std::array<std::uint8_t, 96> SaplingFullViewingKey::to_bytes() const {
    std::array<std::uint8_t, 96> out{};
    const auto a = ak.to_bytes(), n = nk.to_bytes();
    std::copy(a.begin(), a.end(), out.begin());
    std::copy(n.begin(), n.end(), out.begin() + 32);
    std::copy(ovk.begin(), ovk.end(), out.begin() + 64);
    return out;
}

SaplingFullViewingKey SaplingFullViewingKey::from_bytes(std::span<const std::uint8_t> bytes) {
    check_length(bytes, 96, "a Sapling full viewing key");
    const auto ak = subgroup_point(bytes.subspan(0, 32), false);
    if (!ak)
        throw KeyError("the Sapling key has an invalid ak");
    const auto nk = subgroup_point(bytes.subspan(32, 32), true);
    if (!nk)
        throw KeyError("the Sapling key has an invalid nk");
    SaplingFullViewingKey fvk{*ak, *nk, take32(bytes, 64)};
    const Bytes32 zero{};
    if (fvk.ivk() == zero)
        throw KeyError("the Sapling key has a zero ivk");
    return fvk;
}

Bytes32 SaplingFullViewingKey::ivk() const {
    return sapling_crh_ivk(ak.to_bytes(), nk.to_bytes());
}

Bytes32 SaplingFullViewingKey::fingerprint() const {
    return blake2b_256(personal("ZcashSaplingFVFP"), {to_bytes()});
}

bool SaplingFullViewingKey::operator==(const SaplingFullViewingKey& o) const {
    return ak == o.ak && nk == o.nk && ovk == o.ovk;
}

SaplingExpandedSpendingKey
SaplingExpandedSpendingKey::from_spending_key(std::span<const std::uint8_t, 32> sk) {
    const std::uint8_t t0 = 0, t1 = 1, t2 = 2;
    return {to_scalar_sapling(prf_expand(sk, {one(t0)})), to_scalar_sapling(prf_expand(sk, {one(t1)})),
            first_half(prf_expand(sk, {one(t2)}))};
}

SaplingFullViewingKey SaplingExpandedSpendingKey::to_full_viewing_key() const {
    return {sapling_spend_auth_base().mul(ask), sapling_proof_generation_base().mul(nsk), ovk};
}

std::optional<Diversifier> sapling_default_diversifier(std::span<const std::uint8_t, 32> sk) {
    for (int i = 0; i < 256; ++i) {
        const std::array<std::uint8_t, 2> t = {3, static_cast<std::uint8_t>(i)};
        const auto r = prf_expand(sk, {t});
        Diversifier d{};
        std::copy_n(r.begin(), 11, d.begin());
        if (sapling_diversify_hash(d))
            return d;
    }
    return std::nullopt;
}

std::array<std::uint8_t, 64> SaplingIncomingViewingKey::to_bytes() const {
    std::array<std::uint8_t, 64> out{};
    std::copy(dk.begin(), dk.end(), out.begin());
    std::copy(ivk.begin(), ivk.end(), out.begin() + 32);
    return out;
}

SaplingIncomingViewingKey SaplingIncomingViewingKey::from_bytes(std::span<const std::uint8_t> bytes) {
    check_length(bytes, 64, "a Sapling incoming viewing key");
    SaplingIncomingViewingKey k{take32(bytes, 0), take32(bytes, 32)};
    const Bytes32 zero{};
    if ((k.ivk[31] & 0xf8) != 0 || k.ivk == zero)
        throw KeyError("the Sapling incoming viewing key is out of range");
    return k;
}

SaplingPaymentAddress SaplingIncomingViewingKey::address_for_diversifier(const Diversifier& d) const {
    const auto gd = sapling_diversify_hash(d);
    if (!gd)
        throw KeyError("invalid Sapling diversifier");
    return {d, gd->mul(ivk)};
}

std::optional<SaplingPaymentAddress> SaplingIncomingViewingKey::address(const DiversifierIndex& j) const {
    const Diversifier d = diversifier_of_index(dk, j);
    const auto gd = sapling_diversify_hash(d);
    if (!gd)
        return std::nullopt;
    return SaplingPaymentAddress{d, gd->mul(ivk)};
}

std::optional<std::pair<DiversifierIndex, SaplingPaymentAddress>>
SaplingIncomingViewingKey::find_address(const DiversifierIndex& j) const {
    std::optional<DiversifierIndex> at = j;
    // About half of all diversifiers are valid: the search ends after a few steps.
    while (at) {
        if (auto a = address(*at))
            return std::pair{*at, *a};
        at = next_index(*at);
    }
    return std::nullopt;
}

std::optional<DiversifierIndex>
SaplingIncomingViewingKey::decrypt_diversifier(const SaplingPaymentAddress& addr) const {
    const auto gd = sapling_diversify_hash(addr.d);
    if (!gd || !(gd->mul(ivk) == addr.pk_d))
        return std::nullopt;
    return index_of_diversifier(dk, addr.d);
}

std::array<std::uint8_t, 128> SaplingDiversifiableFullViewingKey::to_bytes() const {
    std::array<std::uint8_t, 128> out{};
    const auto f = fvk.to_bytes();
    std::copy(f.begin(), f.end(), out.begin());
    std::copy(dk.begin(), dk.end(), out.begin() + 96);
    return out;
}

SaplingDiversifiableFullViewingKey
SaplingDiversifiableFullViewingKey::from_bytes(std::span<const std::uint8_t> bytes) {
    check_length(bytes, 128, "a Sapling diversifiable full viewing key");
    return {SaplingFullViewingKey::from_bytes(bytes.subspan(0, 96)), take32(bytes, 96)};
}

namespace {

// I, I_nsk and R of the internal key, shared by the spending and the viewing side.
struct SaplingInternal {
    JubjubScalar i_nsk;
    Bytes32 dk;
    Bytes32 ovk;
};

SaplingInternal sapling_internal(const SaplingFullViewingKey& fvk, const Bytes32& dk) {
    const auto parts = fvk.to_bytes();
    const Bytes32 i = blake2b_256(personal("Zcash_SaplingInt"), {parts, dk});
    const std::uint8_t t17 = 0x17, t18 = 0x18;
    const auto r = prf_expand(i, {one(t18)});
    return {to_scalar_sapling(prf_expand(i, {one(t17)})), first_half(r), second_half(r)};
}

} // namespace

SaplingDiversifiableFullViewingKey SaplingDiversifiableFullViewingKey::derive_internal() const {
    const auto in = sapling_internal(fvk, dk);
    return {{fvk.ak, sapling_proof_generation_base().mul(in.i_nsk) + fvk.nk, in.ovk}, in.dk};
}

std::pair<DiversifierIndex, SaplingPaymentAddress>
SaplingDiversifiableFullViewingKey::default_address() const {
    auto found = to_ivk().find_address(DiversifierIndex{});
    if (!found)
        throw KeyError("the Sapling key has no valid diversifier");
    return *found;
}

namespace {

// The child's I of normal derivation, from the viewing parts.
Bytes64 sapling_normal_i(const Bytes32& c, const SaplingFullViewingKey& fvk, const Bytes32& dk,
                         std::uint32_t i) {
    const std::uint8_t t = 0x12;
    return prf_expand(c, {one(t), fvk.to_bytes(), dk, le32(i)});
}

struct SaplingTweak {
    JubjubScalar i_ask;
    JubjubScalar i_nsk;
    Bytes32 ovk;
    Bytes32 dk;
    Bytes32 c;
};

SaplingTweak sapling_tweak(const Bytes64& big_i, const Bytes32& ovk_par, const Bytes32& dk_par) {
    const Bytes32 il = first_half(big_i);
    const std::uint8_t t13 = 0x13, t14 = 0x14, t15 = 0x15, t16 = 0x16;
    return {to_scalar_sapling(prf_expand(il, {one(t13)})), to_scalar_sapling(prf_expand(il, {one(t14)})),
            first_half(prf_expand(il, {one(t15), ovk_par})), first_half(prf_expand(il, {one(t16), dk_par})),
            second_half(big_i)};
}

std::uint8_t child_depth(std::uint8_t depth) {
    if (depth == 255)
        throw KeyError("the key is at the deepest level");
    return static_cast<std::uint8_t>(depth + 1);
}

// m / purpose' / coin_type' / account'.
std::array<std::uint32_t, 3> account_path(std::uint32_t purpose, std::uint32_t coin_type,
                                          std::uint32_t account) {
    if (coin_type >= kHardenedIndex || account >= kHardenedIndex)
        throw KeyError("coin type and account are below 2^31");
    return {purpose | kHardenedIndex, coin_type | kHardenedIndex, account | kHardenedIndex};
}

template <class K> K derive_along(K k, std::span<const std::uint32_t> path) {
    for (const auto i : path)
        k = k.derive_child(i);
    return k;
}

// depth || parent tag || index || chain code, the first 41 bytes of every extended key.
template <class K> void read_header(K& k, std::span<const std::uint8_t> bytes) {
    k.depth = bytes[0];
    std::copy_n(bytes.begin() + 1, 4, k.parent_fvk_tag.begin());
    k.child_index = read_le32(bytes, 5);
    k.chain_code = take32(bytes, 9);
}

template <std::size_t N>
void put_header(std::array<std::uint8_t, N>& out, std::uint8_t depth, const Bytes4& tag, std::uint32_t index,
                const Bytes32& c) {
    out[0] = depth;
    std::copy(tag.begin(), tag.end(), out.begin() + 1);
    const auto i = le32(index);
    std::copy(i.begin(), i.end(), out.begin() + 5);
    std::copy(c.begin(), c.end(), out.begin() + 9);
}

} // namespace

SaplingExtendedFullViewingKey SaplingExtendedFullViewingKey::derive_child(std::uint32_t i) const {
    if (i >= kHardenedIndex)
        throw KeyError("a viewing key cannot derive a hardened child");
    const auto t = sapling_tweak(sapling_normal_i(chain_code, fvk, dk, i), fvk.ovk, dk);
    SaplingExtendedFullViewingKey child;
    child.depth = child_depth(depth);
    child.parent_fvk_tag = tag_of(fvk.fingerprint());
    child.child_index = i;
    child.chain_code = t.c;
    child.fvk = {sapling_spend_auth_base().mul(t.i_ask) + fvk.ak,
                 sapling_proof_generation_base().mul(t.i_nsk) + fvk.nk, t.ovk};
    child.dk = t.dk;
    if (child.fvk.ak.is_identity())
        throw KeyError("the child key is invalid");
    return child;
}

SaplingExtendedFullViewingKey SaplingExtendedFullViewingKey::derive_internal() const {
    SaplingExtendedFullViewingKey k = *this;
    const auto in = to_dfvk().derive_internal();
    k.fvk = in.fvk;
    k.dk = in.dk;
    return k;
}

std::array<std::uint8_t, 169> SaplingExtendedFullViewingKey::to_bytes() const {
    std::array<std::uint8_t, 169> out{};
    put_header(out, depth, parent_fvk_tag, child_index, chain_code);
    const auto d = to_dfvk().to_bytes();
    std::copy(d.begin(), d.end(), out.begin() + 41);
    return out;
}

SaplingExtendedFullViewingKey SaplingExtendedFullViewingKey::from_bytes(std::span<const std::uint8_t> bytes) {
    check_length(bytes, 169, "a Sapling extended full viewing key");
    SaplingExtendedFullViewingKey k;
    read_header(k, bytes);
    const auto d = SaplingDiversifiableFullViewingKey::from_bytes(bytes.subspan(41));
    k.fvk = d.fvk;
    k.dk = d.dk;
    return k;
}

SaplingExtendedSpendingKey SaplingExtendedSpendingKey::master(std::span<const std::uint8_t> seed) {
    check_seed(seed);
    const Bytes64 i = blake2b_512(personal("ZcashIP32Sapling"), {seed});
    const Bytes32 sk = first_half(i);
    SaplingExtendedSpendingKey k;
    k.chain_code = second_half(i);
    k.expsk = SaplingExpandedSpendingKey::from_spending_key(sk);
    const std::uint8_t t10 = 0x10;
    k.dk = first_half(prf_expand(sk, {one(t10)}));
    return k;
}

SaplingExtendedSpendingKey SaplingExtendedSpendingKey::derive_child(std::uint32_t i) const {
    const SaplingFullViewingKey fvk = expsk.to_full_viewing_key();
    Bytes64 big_i;
    if (i >= kHardenedIndex) {
        const std::uint8_t t = 0x11;
        big_i = prf_expand(chain_code,
                           {one(t), expsk.ask.to_bytes(), expsk.nsk.to_bytes(), expsk.ovk, dk, le32(i)});
    } else {
        big_i = sapling_normal_i(chain_code, fvk, dk, i);
    }
    const auto t = sapling_tweak(big_i, expsk.ovk, dk);
    SaplingExtendedSpendingKey child;
    child.depth = child_depth(depth);
    child.parent_fvk_tag = tag_of(fvk.fingerprint());
    child.child_index = i;
    child.chain_code = t.c;
    child.expsk = {t.i_ask + expsk.ask, t.i_nsk + expsk.nsk, t.ovk};
    child.dk = t.dk;
    if (child.expsk.ask.is_zero())
        throw KeyError("the child key is invalid");
    return child;
}

SaplingExtendedSpendingKey
SaplingExtendedSpendingKey::derive_path(std::span<const std::uint32_t> path) const {
    return derive_along(*this, path);
}

SaplingExtendedSpendingKey SaplingExtendedSpendingKey::account(std::span<const std::uint8_t> seed,
                                                               std::uint32_t coin_type,
                                                               std::uint32_t account) {
    const auto path = account_path(32, coin_type, account);
    return master(seed).derive_path(path);
}

SaplingExtendedSpendingKey SaplingExtendedSpendingKey::derive_internal() const {
    const auto in = sapling_internal(expsk.to_full_viewing_key(), dk);
    SaplingExtendedSpendingKey k = *this;
    k.expsk.nsk = in.i_nsk + expsk.nsk;
    k.expsk.ovk = in.ovk;
    k.dk = in.dk;
    return k;
}

SaplingExtendedFullViewingKey SaplingExtendedSpendingKey::to_extended_full_viewing_key() const {
    SaplingExtendedFullViewingKey k;
    k.depth = depth;
    k.parent_fvk_tag = parent_fvk_tag;
    k.child_index = child_index;
    k.chain_code = chain_code;
    k.fvk = expsk.to_full_viewing_key();
    k.dk = dk;
    return k;
}

std::array<std::uint8_t, 169> SaplingExtendedSpendingKey::to_bytes() const {
    std::array<std::uint8_t, 169> out{};
    put_header(out, depth, parent_fvk_tag, child_index, chain_code);
    const auto a = expsk.ask.to_bytes(), n = expsk.nsk.to_bytes();
    std::copy(a.begin(), a.end(), out.begin() + 41);
    std::copy(n.begin(), n.end(), out.begin() + 73);
    std::copy(expsk.ovk.begin(), expsk.ovk.end(), out.begin() + 105);
    std::copy(dk.begin(), dk.end(), out.begin() + 137);
    return out;
}

SaplingExtendedSpendingKey SaplingExtendedSpendingKey::from_bytes(std::span<const std::uint8_t> bytes) {
    check_length(bytes, 169, "a Sapling extended spending key");
    SaplingExtendedSpendingKey k;
    read_header(k, bytes);
    const auto ask = canonical<JubjubScalar>(bytes, 41);
    const auto nsk = canonical<JubjubScalar>(bytes, 73);
    if (!ask || !nsk || ask->is_zero())
        throw KeyError("the Sapling spending key is out of range");
    k.expsk = {*ask, *nsk, take32(bytes, 105)};
    k.dk = take32(bytes, 137);
    return k;
}

// ---------------------------------------------------------------------------------------------------------
// Orchard

const PallasPoint& orchard_spend_auth_base() {
    static const std::uint8_t g = 'G';
    static const PallasPoint base = group_hash_pallas("z.cash:Orchard", one(g));
    return base;
}

const PallasFixedBase& orchard_spend_auth_base_table() {
    static const PallasFixedBase table(orchard_spend_auth_base());
    return table;
}

PallasPoint orchard_diversify_hash(const Diversifier& d) {
    const PallasPoint p = group_hash_pallas("z.cash:Orchard-gd", d);
    if (!p.is_identity())
        return p;
    return group_hash_pallas("z.cash:Orchard-gd", {});
}

std::array<std::uint8_t, 43> OrchardPaymentAddress::to_bytes() const {
    std::array<std::uint8_t, 43> out{};
    std::copy(d.begin(), d.end(), out.begin());
    const auto pk = pk_d.to_bytes();
    std::copy(pk.begin(), pk.end(), out.begin() + 11);
    return out;
}

OrchardPaymentAddress OrchardPaymentAddress::from_bytes(std::span<const std::uint8_t> bytes) {
    check_length(bytes, 43, "an Orchard address");
    OrchardPaymentAddress a;
    std::copy_n(bytes.begin(), 11, a.d.begin());
    const auto pk = PallasPoint::from_bytes(std::span<const std::uint8_t, 32>(bytes.data() + 11, 32));
    if (!pk || pk->is_identity())
        throw KeyError("the Orchard address has an invalid transmission key");
    a.pk_d = *pk;
    return a;
}

std::array<std::uint8_t, 64> OrchardIncomingViewingKey::to_bytes() const {
    std::array<std::uint8_t, 64> out{};
    std::copy(dk.begin(), dk.end(), out.begin());
    const auto i = ivk.to_bytes();
    std::copy(i.begin(), i.end(), out.begin() + 32);
    return out;
}

OrchardIncomingViewingKey OrchardIncomingViewingKey::from_bytes(std::span<const std::uint8_t> bytes) {
    check_length(bytes, 64, "an Orchard incoming viewing key");
    const auto ivk = canonical<PallasBase>(bytes, 32);
    if (!ivk || ivk->is_zero())
        throw KeyError("the Orchard incoming viewing key is out of range");
    return {take32(bytes, 0), *ivk};
}

OrchardPaymentAddress OrchardIncomingViewingKey::address_for_diversifier(const Diversifier& d) const {
    return {d, orchard_diversify_hash(d).mul(ivk.to_bytes())};
}

OrchardPaymentAddress OrchardIncomingViewingKey::address(const DiversifierIndex& j) const {
    return address_for_diversifier(diversifier_of_index(dk, j));
}

std::optional<DiversifierIndex>
OrchardIncomingViewingKey::decrypt_diversifier(const OrchardPaymentAddress& addr) const {
    if (address_for_diversifier(addr.d) != addr)
        return std::nullopt;
    return index_of_diversifier(dk, addr.d);
}

namespace {

PallasBase commit_ivk(const PallasBase& ak, const PallasBase& nk, const PallasScalar& rivk) {
    Bits m = bits_le(ak.to_bytes(), 255);
    append(m, bits_le(nk.to_bytes(), 255));
    return sinsemilla_short_commit("z.cash:Orchard-CommitIvk", rivk, m);
}

PallasScalar internal_rivk(const PallasBase& ak, const PallasBase& nk, const PallasScalar& rivk) {
    const std::uint8_t t = 0x83;
    return to_scalar_orchard(prf_expand(rivk.to_bytes(), {one(t), ak.to_bytes(), nk.to_bytes()}));
}

} // namespace

std::optional<OrchardFullViewingKey>
OrchardFullViewingKey::from_spending_key(std::span<const std::uint8_t, 32> sk) {
    const auto ask = orchard_spend_authorizing_key(sk);
    if (!ask)
        return std::nullopt;
    const std::uint8_t t7 = 7, t8 = 8;
    OrchardFullViewingKey fvk{extract_p(orchard_spend_auth_base_table().mul(*ask)),
                              to_base_orchard(prf_expand(sk, {one(t7)})),
                              to_scalar_orchard(prf_expand(sk, {one(t8)}))};
    if (fvk.ivk(Scope::External).is_zero() || fvk.ivk(Scope::Internal).is_zero())
        return std::nullopt;
    return fvk;
}

std::optional<PallasScalar> orchard_spend_authorizing_key(std::span<const std::uint8_t, 32> sk) {
    const std::uint8_t t6 = 6;
    PallasScalar ask = to_scalar_orchard(prf_expand(sk, {one(t6)}));
    if (ask.is_zero())
        return std::nullopt;
    const auto ak = orchard_spend_auth_base_table().mul(ask).to_bytes();
    if (ak[31] >> 7)
        ask = -ask;
    return ask;
}

std::array<std::uint8_t, 96> OrchardFullViewingKey::to_bytes() const {
    std::array<std::uint8_t, 96> out{};
    const auto a = ak.to_bytes(), n = nk.to_bytes(), r = rivk.to_bytes();
    std::copy(a.begin(), a.end(), out.begin());
    std::copy(n.begin(), n.end(), out.begin() + 32);
    std::copy(r.begin(), r.end(), out.begin() + 64);
    return out;
}

OrchardFullViewingKey OrchardFullViewingKey::from_bytes(std::span<const std::uint8_t> bytes) {
    check_length(bytes, 96, "an Orchard full viewing key");
    const auto ak = canonical<PallasBase>(bytes, 0);
    const auto nk = canonical<PallasBase>(bytes, 32);
    const auto rivk = canonical<PallasScalar>(bytes, 64);
    if (!ak || !nk || !rivk)
        throw KeyError("the Orchard full viewing key is out of range");
    // ak is the x coordinate of a point other than the identity (its y taken even).
    const auto point = PallasPoint::from_bytes(std::span<const std::uint8_t, 32>(bytes.data(), 32));
    if (ak->is_zero() || !point || point->is_identity())
        throw KeyError("the Orchard full viewing key has an invalid ak");
    OrchardFullViewingKey fvk{*ak, *nk, *rivk};
    if (fvk.ivk(Scope::External).is_zero() || fvk.ivk(Scope::Internal).is_zero())
        throw KeyError("the Orchard full viewing key has a zero ivk");
    return fvk;
}

OrchardFullViewingKey OrchardFullViewingKey::derive_internal() const {
    return {ak, nk, internal_rivk(ak, nk, rivk)};
}

PallasBase OrchardFullViewingKey::ivk(Scope scope) const {
    const PallasScalar r = scope == Scope::External ? rivk : internal_rivk(ak, nk, rivk);
    return commit_ivk(ak, nk, r);
}

std::pair<Bytes32, Bytes32> OrchardFullViewingKey::dk_ovk(Scope scope) const {
    const PallasScalar r = scope == Scope::External ? rivk : internal_rivk(ak, nk, rivk);
    const std::uint8_t t = 0x82;
    const auto out = prf_expand(r.to_bytes(), {one(t), ak.to_bytes(), nk.to_bytes()});
    return {first_half(out), second_half(out)};
}

OrchardIncomingViewingKey OrchardFullViewingKey::to_ivk(Scope scope) const {
    return {dk_ovk(scope).first, ivk(scope)};
}

Bytes32 OrchardFullViewingKey::fingerprint() const {
    return blake2b_256(personal("ZcashOrchardFVFP"), {to_bytes()});
}

OrchardExtendedSpendingKey OrchardExtendedSpendingKey::master(std::span<const std::uint8_t> seed) {
    check_seed(seed);
    const HardenedKey m = hardened_master(personal("ZcashIP32Orchard"), seed);
    OrchardExtendedSpendingKey k;
    k.sk = m.sk;
    k.chain_code = m.chain_code;
    if (!OrchardFullViewingKey::from_spending_key(k.sk))
        throw KeyError("the seed gives an unusable Orchard key");
    return k;
}

OrchardExtendedSpendingKey OrchardExtendedSpendingKey::derive_child(std::uint32_t i) const {
    if (i < kHardenedIndex)
        throw KeyError("Orchard keys have hardened children only");
    const auto parent_fvk = to_full_viewing_key();
    const HardenedKey c = hardened_child({sk, chain_code}, 0x81, i, 0, {});
    OrchardExtendedSpendingKey child;
    child.depth = child_depth(depth);
    child.parent_fvk_tag = tag_of(parent_fvk.fingerprint());
    child.child_index = i;
    child.chain_code = c.chain_code;
    child.sk = c.sk;
    if (!OrchardFullViewingKey::from_spending_key(child.sk))
        throw KeyError("the child key is invalid");
    return child;
}

OrchardExtendedSpendingKey
OrchardExtendedSpendingKey::derive_path(std::span<const std::uint32_t> path) const {
    return derive_along(*this, path);
}

OrchardExtendedSpendingKey OrchardExtendedSpendingKey::account(std::span<const std::uint8_t> seed,
                                                               std::uint32_t coin_type,
                                                               std::uint32_t account) {
    const auto path = account_path(32, coin_type, account);
    return master(seed).derive_path(path);
}

OrchardFullViewingKey OrchardExtendedSpendingKey::to_full_viewing_key() const {
    const auto fvk = OrchardFullViewingKey::from_spending_key(sk);
    if (!fvk)
        throw KeyError("the Orchard spending key is unusable");
    return *fvk;
}

std::array<std::uint8_t, 73> OrchardExtendedSpendingKey::to_bytes() const {
    std::array<std::uint8_t, 73> out{};
    put_header(out, depth, parent_fvk_tag, child_index, chain_code);
    std::copy(sk.begin(), sk.end(), out.begin() + 41);
    return out;
}

OrchardExtendedSpendingKey OrchardExtendedSpendingKey::from_bytes(std::span<const std::uint8_t> bytes) {
    check_length(bytes, 73, "an Orchard extended spending key");
    OrchardExtendedSpendingKey k;
    read_header(k, bytes);
    k.sk = take32(bytes, 41);
    if (!OrchardFullViewingKey::from_spending_key(k.sk))
        throw KeyError("the Orchard spending key is unusable");
    return k;
}

// ---------------------------------------------------------------------------------------------------------
// Hardened-only trees

HardenedKey hardened_master(std::span<const std::uint8_t, 16> domain, std::span<const std::uint8_t> ikm) {
    const auto i = blake2b(64, domain, {ikm});
    HardenedKey k;
    std::copy_n(i.begin(), 32, k.sk.begin());
    std::copy_n(i.begin() + 32, 32, k.chain_code.begin());
    return k;
}

HardenedKey hardened_child(const HardenedKey& parent, std::uint8_t ckd_domain, std::uint32_t i,
                           std::uint8_t lead, std::span<const std::uint8_t> tag) {
    if (i < kHardenedIndex)
        throw KeyError("only hardened children can be derived here");
    // A zero lead with no tag is left out, as derivation did before it had them.
    const bool plain = lead == 0 && tag.empty();
    const auto index = le32(i);
    const auto out = plain
                         ? prf_expand(parent.chain_code, {one(ckd_domain), parent.sk, index})
                         : prf_expand(parent.chain_code, {one(ckd_domain), parent.sk, index, one(lead), tag});
    return {first_half(out), second_half(out)};
}

namespace {

// [len(context)] || context || [len(seed)] || seed.
std::vector<std::uint8_t> context_ikm(std::span<const std::uint8_t> context,
                                      std::span<const std::uint8_t> seed) {
    if (context.empty() || context.size() > 252)
        throw KeyError("a context string is 1 to 252 bytes");
    check_seed(seed);
    std::vector<std::uint8_t> ikm;
    ikm.push_back(static_cast<std::uint8_t>(context.size()));
    ikm.insert(ikm.end(), context.begin(), context.end());
    ikm.push_back(static_cast<std::uint8_t>(seed.size()));
    ikm.insert(ikm.end(), seed.begin(), seed.end());
    return ikm;
}

constexpr std::uint8_t kRegisteredDomain = 0xAC;
constexpr std::uint8_t kAdhocDomain = 0xAB;

} // namespace

HardenedKey registered_subtree_root(std::span<const std::uint8_t> context, std::span<const std::uint8_t> seed,
                                    std::uint32_t zip_number) {
    if (zip_number >= kHardenedIndex)
        throw KeyError("a ZIP number is below 2^31");
    auto ikm = context_ikm(context, seed);
    const HardenedKey m = hardened_master(personal("ZIPRegistered_KD"), ikm);
    qvcommon::secureWipe(ikm.data(), ikm.size());
    return hardened_child(m, kRegisteredDomain, zip_number | kHardenedIndex, 0, {});
}

HardenedKey registered_child(const HardenedKey& parent, std::uint32_t i, std::span<const std::uint8_t> tag) {
    return hardened_child(parent, kRegisteredDomain, i, 0, tag);
}

Bytes64 registered_child_cryptovalue(const HardenedKey& parent, std::uint32_t i,
                                     std::span<const std::uint8_t> tag) {
    const HardenedKey k = hardened_child(parent, kRegisteredDomain, i, 1, tag);
    Bytes64 out{};
    std::copy(k.sk.begin(), k.sk.end(), out.begin());
    std::copy(k.chain_code.begin(), k.chain_code.end(), out.begin() + 32);
    return out;
}

HardenedKey adhoc_master(std::span<const std::uint8_t> context, std::span<const std::uint8_t> seed) {
    auto ikm = context_ikm(context, seed);
    const HardenedKey m = hardened_master(personal("ZcashArbitraryKD"), ikm);
    qvcommon::secureWipe(ikm.data(), ikm.size());
    return m;
}

HardenedKey adhoc_child(const HardenedKey& parent, std::uint32_t i) {
    return hardened_child(parent, kAdhocDomain, i, 0, {});
}

// ---------------------------------------------------------------------------------------------------------
// Transparent

namespace {

// A BIP-32 public key built from its chain code and point, at a depth that carries no parent constraints.
qvcommon::bip32::ExtendedKey extended_public(const TransparentKey& k) {
    qvcommon::Bytes raw;
    const auto version = qvcommon::bip32::kXpubVersion;
    for (int s = 24; s >= 0; s -= 8)
        raw.push_back(static_cast<std::uint8_t>(version >> s));
    raw.push_back(3);
    raw.insert(raw.end(), 8, 0); // parent fingerprint and child number: unknown here, unused
    raw.insert(raw.end(), k.chain_code.begin(), k.chain_code.end());
    raw.insert(raw.end(), k.pubkey.begin(), k.pubkey.end());
    return qvcommon::bip32::ExtendedKey::parse(qvcommon::base58CheckEncode(raw));
}

TransparentKey from_extended(const qvcommon::bip32::ExtendedKey& k) {
    TransparentKey out;
    std::copy_n(k.chainCode().begin(), 32, out.chain_code.begin());
    std::copy_n(k.publicKey().begin(), 33, out.pubkey.begin());
    return out;
}

qvcommon::bip32::ExtendedKey transparent_account(std::span<const std::uint8_t> seed, std::uint32_t coin_type,
                                                 std::uint32_t account) {
    const auto path = account_path(44, coin_type, account);
    return qvcommon::bip32::ExtendedKey::fromSeed(seed).derivePath(path);
}

} // namespace

std::array<std::uint8_t, 65> TransparentKey::to_bytes() const {
    std::array<std::uint8_t, 65> out{};
    std::copy(chain_code.begin(), chain_code.end(), out.begin());
    std::copy(pubkey.begin(), pubkey.end(), out.begin() + 32);
    return out;
}

TransparentKey TransparentKey::from_bytes(std::span<const std::uint8_t> bytes) {
    check_length(bytes, 65, "a transparent viewing key");
    TransparentKey k;
    std::copy_n(bytes.begin(), 32, k.chain_code.begin());
    std::copy_n(bytes.begin() + 32, 33, k.pubkey.begin());
    if ((k.pubkey[0] != 2 && k.pubkey[0] != 3) || !qvcommon::secp256k1::isValidPublicKey(k.pubkey))
        throw KeyError("the transparent viewing key has an invalid public key");
    return k;
}

TransparentKey TransparentKey::derive_child(std::uint32_t i) const {
    if (i >= kHardenedIndex)
        throw KeyError("a public key cannot derive a hardened child");
    try {
        return from_extended(extended_public(*this).derive(i));
    } catch (const qvcommon::CryptoError& e) {
        throw KeyError(e.what());
    }
}

std::array<std::uint8_t, 20> TransparentKey::pubkey_hash() const {
    const auto h = qvcommon::hash160(pubkey);
    std::array<std::uint8_t, 20> out{};
    std::copy_n(h.begin(), 20, out.begin());
    return out;
}

TransparentKey transparent_account_key(std::span<const std::uint8_t> seed, std::uint32_t coin_type,
                                       std::uint32_t account) {
    return from_extended(transparent_account(seed, coin_type, account).neutered());
}

Bytes32 transparent_private_key(std::span<const std::uint8_t> seed, std::uint32_t coin_type,
                                std::uint32_t account, Scope scope, std::uint32_t index) {
    if (index >= kHardenedIndex)
        throw KeyError("an address index is below 2^31");
    const std::array<std::uint32_t, 2> path = {static_cast<std::uint32_t>(scope), index};
    const auto k = transparent_account(seed, coin_type, account).derivePath(path);
    Bytes32 out{};
    std::copy_n(k.privateKey().begin(), 32, out.begin());
    return out;
}

std::pair<Bytes32, Bytes32> transparent_ovks(const TransparentKey& account_key) {
    const std::uint8_t t = 0xd0;
    const auto i = prf_expand(account_key.chain_code, {one(t), account_key.pubkey});
    return {first_half(i), second_half(i)};
}

std::array<std::uint8_t, 20> transparent_receiver(const TransparentKey& external_key, std::uint32_t index) {
    return external_key.derive_child(index).pubkey_hash();
}

// ---------------------------------------------------------------------------------------------------------
// Seeds

Bytes32 seed_fingerprint(std::span<const std::uint8_t> seed) {
    check_seed(seed);
    const std::uint8_t len = static_cast<std::uint8_t>(seed.size());
    return blake2b_256(personal("Zcash_HD_Seed_FP"), {one(len), seed});
}

std::string encode_seed_fingerprint(const Bytes32& fingerprint) {
    return qvcommon::bech32Encode("zip32seedfp", qvcommon::convertBits(fingerprint, 8, 5, true),
                                  qvcommon::Bech32Variant::bech32m);
}

Bytes32 decode_seed_fingerprint(std::string_view text) {
    qvcommon::Bech32Decoded d;
    qvcommon::Bytes data;
    try {
        d = qvcommon::bech32Decode(text);
        data = qvcommon::convertBits(d.data, 5, 8, false);
    } catch (const qvcommon::CryptoError& e) {
        throw KeyError(std::string("not a seed fingerprint: ") + e.what());
    }
    if (d.hrp != "zip32seedfp" || d.variant != qvcommon::Bech32Variant::bech32m || data.size() != 32)
        throw KeyError("not a seed fingerprint");
    return take32(data, 0);
}

} // namespace zcash_protocol
