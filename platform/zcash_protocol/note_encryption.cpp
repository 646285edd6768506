#include "note_encryption.h"

#include "blake2.h"
#include "sinsemilla.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace zcash_protocol {

namespace {

constexpr std::array<std::uint8_t, 16> personal(const char (&s)[17]) {
    std::array<std::uint8_t, 16> p{};
    for (int i = 0; i < 16; ++i)
        p[i] = std::uint8_t(s[i]);
    return p;
}

constexpr auto kSaplingKdf = personal("Zcash_SaplingKDF");
constexpr auto kOrchardKdf = personal("Zcash_OrchardKDF");
constexpr auto kSaplingOck = personal("Zcash_Derive_ock");
constexpr auto kOrchardOck = personal("Zcash_Orchardock");
// Every key is used for one message only, so the nonce is fixed.
constexpr std::array<std::uint8_t, 12> kNonce{};

std::optional<Bytes32> bytes32(std::span<const std::uint8_t> s) {
    if (s.size() != 32)
        return std::nullopt;
    Bytes32 out{};
    std::copy(s.begin(), s.end(), out.begin());
    return out;
}

Bytes32 hash32(const std::array<std::uint8_t, 16>& p, std::initializer_list<std::span<const std::uint8_t>> parts) {
    const auto h = blake2b(32, p, parts);
    Bytes32 out{};
    std::copy(h.begin(), h.end(), out.begin());
    return out;
}

// Key material on the stack is wiped when it goes out of scope.
struct Wiped {
    Bytes32 bytes{};
    ~Wiped() { sodium_memzero(bytes.data(), bytes.size()); }
};

struct WipedVector {
    std::vector<std::uint8_t> bytes;
    ~WipedVector() { sodium_memzero(bytes.data(), bytes.size()); }
};

std::vector<std::uint8_t> aead_encrypt(const Bytes32& key, std::span<const std::uint8_t> message) {
    std::vector<std::uint8_t> out(message.size() + crypto_aead_chacha20poly1305_ietf_ABYTES);
    unsigned long long len = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(out.data(), &len, message.data(), message.size(), nullptr, 0,
                                              nullptr, kNonce.data(), key.data());
    out.resize(std::size_t(len));
    return out;
}

bool aead_decrypt(const Bytes32& key, std::span<const std::uint8_t> ciphertext, std::vector<std::uint8_t>& out) {
    if (ciphertext.size() < crypto_aead_chacha20poly1305_ietf_ABYTES)
        return false;
    out.assign(ciphertext.size() - crypto_aead_chacha20poly1305_ietf_ABYTES, 0);
    unsigned long long len = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(out.data(), &len, nullptr, ciphertext.data(), ciphertext.size(),
                                                  nullptr, 0, kNonce.data(), key.data()) != 0) {
        sodium_memzero(out.data(), out.size());
        out.clear();
        return false;
    }
    return true;
}

template <class F> F random_scalar() {
    std::array<std::uint8_t, 64> wide{};
    randombytes_buf(wide.data(), wide.size());
    const F f = F::from_bytes_wide(wide);
    sodium_memzero(wide.data(), wide.size());
    return f;
}

std::array<std::uint8_t, kOutCiphertextSize> seal_out(const std::optional<Bytes32>& ock,
                                                      std::span<const std::uint8_t, 32> pk_d, const Bytes32& esk) {
    Wiped key;
    WipedVector op;
    op.bytes.resize(64);
    if (ock) {
        key.bytes = *ock;
        std::copy(pk_d.begin(), pk_d.end(), op.bytes.begin());
        std::copy(esk.begin(), esk.end(), op.bytes.begin() + 32);
    } else {
        // Nobody can recover this output: a random key over random bytes.
        randombytes_buf(key.bytes.data(), key.bytes.size());
        randombytes_buf(op.bytes.data(), op.bytes.size());
    }
    const auto sealed = aead_encrypt(key.bytes, op.bytes);
    std::array<std::uint8_t, kOutCiphertextSize> out{};
    std::copy(sealed.begin(), sealed.end(), out.begin());
    return out;
}

// The note ciphertext under the symmetric key, and the recovery ciphertext under ock (or unrecoverable
// without one). The plaintext and esk are wiped here.
void seal_note(EncryptedNote& out, const Bytes32& key, NotePlaintext p, const std::optional<Bytes32>& ock,
               std::span<const std::uint8_t, 32> pk_d, Bytes32 esk) {
    WipedVector plaintext;
    plaintext.bytes = encode_note_plaintext(p);
    sodium_memzero(p.rseed.data(), p.rseed.size());
    out.enc_ciphertext = aead_encrypt(key, plaintext.bytes);
    out.out_ciphertext = seal_out(ock, pk_d, esk);
    sodium_memzero(esk.data(), esk.size());
}

// What the recovery plaintext holds once its tag checked.
template <class Scalar> struct Recovered {
    Bytes32 pk_d{};
    Scalar esk;
};

template <class Scalar>
std::optional<Recovered<Scalar>> open_out(const Bytes32& ock, std::span<const std::uint8_t> out_ciphertext) {
    if (out_ciphertext.size() != kOutCiphertextSize)
        return std::nullopt;
    WipedVector op;
    if (!aead_decrypt(ock, out_ciphertext, op.bytes))
        return std::nullopt;
    Recovered<Scalar> r;
    std::copy_n(op.bytes.begin(), 32, r.pk_d.begin());
    Wiped esk;
    std::copy_n(op.bytes.begin() + 32, 32, esk.bytes.begin());
    const auto s = Scalar::from_bytes(esk.bytes);
    if (!s)
        return std::nullopt;
    r.esk = *s;
    return r;
}

} // namespace

Zip212 zip212_enforcement(std::uint32_t height, std::optional<std::uint32_t> canopy_height) {
    if (!canopy_height)
        return Zip212::On;
    if (height < *canopy_height)
        return Zip212::Off;
    if (std::uint64_t(height) < std::uint64_t(*canopy_height) + kZip212GracePeriod)
        return Zip212::GracePeriod;
    return Zip212::On;
}

bool sapling_lead_byte_allowed(Zip212 enforcement, std::uint8_t lead_byte) {
    if (lead_byte == 1)
        return enforcement != Zip212::On;
    if (lead_byte == 2)
        return enforcement != Zip212::Off;
    return false;
}

bool orchard_lead_byte_allowed(Zip212 enforcement, std::uint8_t lead_byte, bool asset_form) {
    if (lead_byte == 3)
        return true;
    return !asset_form && sapling_lead_byte_allowed(enforcement, lead_byte);
}

std::vector<std::uint8_t> encode_note_plaintext(const NotePlaintext& p) {
    std::vector<std::uint8_t> out;
    out.reserve(kAssetNotePlaintextSize);
    out.push_back(p.lead_byte);
    out.insert(out.end(), p.d.begin(), p.d.end());
    for (int i = 0; i < 8; ++i)
        out.push_back(std::uint8_t(p.value >> (8 * i)));
    out.insert(out.end(), p.rseed.begin(), p.rseed.end());
    if (p.asset_base)
        out.insert(out.end(), p.asset_base->begin(), p.asset_base->end());
    out.insert(out.end(), p.memo.begin(), p.memo.end());
    return out;
}

std::optional<NotePlaintext> parse_note_plaintext(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    const bool asset = n == kAssetNotePlaintextSize || n == kAssetCompactCiphertextSize;
    const bool full = n == kNotePlaintextSize || n == kAssetNotePlaintextSize;
    if (!asset && !full && n != kCompactCiphertextSize)
        return std::nullopt;
    NotePlaintext p;
    p.lead_byte = bytes[0];
    std::copy_n(bytes.begin() + 1, 11, p.d.begin());
    for (int i = 0; i < 8; ++i)
        p.value |= std::uint64_t(bytes[12 + i]) << (8 * i);
    std::copy_n(bytes.begin() + 20, 32, p.rseed.begin());
    std::size_t at = 52;
    if (asset) {
        p.asset_base.emplace();
        std::copy_n(bytes.begin() + 52, 32, p.asset_base->begin());
        at = 84;
    }
    if (full)
        std::copy_n(bytes.begin() + at, kMemoSize, p.memo.begin());
    return p;
}

Bytes32 sapling_kdf(std::span<const std::uint8_t, 32> shared_secret, std::span<const std::uint8_t, 32> epk) {
    return hash32(kSaplingKdf, {shared_secret, epk});
}

Bytes32 orchard_kdf(std::span<const std::uint8_t, 32> shared_secret, std::span<const std::uint8_t, 32> epk) {
    return hash32(kOrchardKdf, {shared_secret, epk});
}

Bytes32 sapling_ock(std::span<const std::uint8_t, 32> ovk, std::span<const std::uint8_t, 32> cv,
                    std::span<const std::uint8_t, 32> cmu, std::span<const std::uint8_t, 32> epk) {
    return hash32(kSaplingOck, {ovk, cv, cmu, epk});
}

Bytes32 orchard_ock(std::span<const std::uint8_t, 32> ovk, std::span<const std::uint8_t, 32> cv,
                    std::span<const std::uint8_t, 32> cmx, std::span<const std::uint8_t, 32> epk) {
    return hash32(kOrchardOck, {ovk, cv, cmx, epk});
}

std::vector<std::uint8_t> decrypt_compact(std::span<const std::uint8_t, 32> key,
                                          std::span<const std::uint8_t> ciphertext) {
    std::vector<std::uint8_t> out(ciphertext.size());
    crypto_stream_chacha20_ietf_xor_ic(out.data(), ciphertext.data(), ciphertext.size(), kNonce.data(), 1,
                                       key.data());
    return out;
}

// ---- Sapling ----

namespace {

// From a plaintext to a note whose commitment is `cmu`. `pk_d` is the recipient's key when known (recovery),
// else derived from ivk; `esk` is checked against the seed and the ephemeral key when given.
std::optional<SaplingDecryptedNote> sapling_finish(Zip212 enforcement, std::span<const std::uint8_t> plaintext,
                                                   const JubjubScalar* ivk, const Bytes32* pk_d,
                                                   const JubjubScalar* esk, const Bytes32& epk,
                                                   const Bytes32& cmu, bool check_ephemeral_key) {
    if (plaintext.empty() || !sapling_lead_byte_allowed(enforcement, plaintext[0]))
        return std::nullopt;
    const auto p = parse_note_plaintext(plaintext);
    if (!p || p->asset_base)
        return std::nullopt;
    const auto g_d = sapling_diversify_hash(p->d);
    if (!g_d)
        return std::nullopt;
    // A seed-derived note's ephemeral key is the one its seed fixes: the sender could not pick another.
    if (check_ephemeral_key) {
        if (esk && p->lead_byte != 1 && !(sapling_esk(p->rseed) == *esk))
            return std::nullopt;
        if (esk || p->lead_byte != 1) {
            const JubjubScalar e = esk ? *esk : sapling_esk(p->rseed);
            if (g_d->mul(e).to_bytes() != epk)
                return std::nullopt;
        }
    }
    SaplingDecryptedNote out;
    out.note.d = p->d;
    out.note.pk_d = pk_d ? *pk_d : g_d->mul(*ivk).to_bytes();
    out.note.value = p->value;
    out.note.lead_byte = p->lead_byte;
    out.note.rseed = p->rseed;
    out.memo = p->memo;
    const auto computed = sapling_cmu(out.note);
    if (!computed || *computed != cmu)
        return std::nullopt;
    return out;
}

struct SaplingInput {
    Bytes32 epk;
    Bytes32 cmu;
    JubjubPoint epk_point;
};

std::optional<SaplingInput> sapling_input(std::span<const std::uint8_t> epk, std::span<const std::uint8_t> cmu) {
    const auto e = bytes32(epk);
    const auto c = bytes32(cmu);
    if (!e || !c)
        return std::nullopt;
    const auto point = JubjubPoint::from_bytes(*e);
    if (!point)
        return std::nullopt;
    return SaplingInput{*e, *c, *point};
}

} // namespace

std::optional<EncryptedNote> sapling_encrypt_note(const SaplingNote& note, const Memo& memo,
                                                  const std::optional<Bytes32>& ovk,
                                                  std::span<const std::uint8_t, 32> cv,
                                                  const std::optional<JubjubScalar>& esk_given) {
    const auto g_d = sapling_diversify_hash(note.d);
    const auto pk_d = JubjubPoint::from_bytes(note.pk_d);
    const auto cmu = sapling_cmu(note);
    if (!g_d || !pk_d || !cmu)
        return std::nullopt;
    const JubjubScalar esk = note.lead_byte == 2 ? sapling_esk(note.rseed)
                             : esk_given         ? *esk_given
                                                 : random_scalar<JubjubScalar>();
    EncryptedNote out;
    out.ephemeral_key = g_d->mul(esk).to_bytes();
    Wiped shared, key;
    shared.bytes = pk_d->mul(esk).mul_by_cofactor().to_bytes();
    key.bytes = sapling_kdf(shared.bytes, out.ephemeral_key);
    std::optional<Bytes32> ock;
    if (ovk)
        ock = sapling_ock(*ovk, cv, *cmu, out.ephemeral_key);
    seal_note(out, key.bytes, {note.lead_byte, note.d, note.value, note.rseed, std::nullopt, memo}, ock,
              note.pk_d, esk.to_bytes());
    return out;
}

std::optional<SaplingDecryptedNote> sapling_decrypt_note(const JubjubScalar& ivk, Zip212 enforcement,
                                                         std::span<const std::uint8_t> epk,
                                                         std::span<const std::uint8_t> cmu,
                                                         std::span<const std::uint8_t> enc_ciphertext) {
    const auto in = sapling_input(epk, cmu);
    if (!in || enc_ciphertext.size() != kEncCiphertextSize)
        return std::nullopt;
    Wiped shared, key;
    shared.bytes = in->epk_point.mul_by_cofactor().mul(ivk).to_bytes();
    key.bytes = sapling_kdf(shared.bytes, in->epk);
    WipedVector plaintext;
    if (!aead_decrypt(key.bytes, enc_ciphertext, plaintext.bytes))
        return std::nullopt;
    return sapling_finish(enforcement, plaintext.bytes, &ivk, nullptr, nullptr, in->epk, in->cmu, true);
}

std::optional<SaplingNote> sapling_decrypt_compact(const JubjubScalar& ivk, Zip212 enforcement,
                                                   std::span<const std::uint8_t> epk,
                                                   std::span<const std::uint8_t> cmu,
                                                   std::span<const std::uint8_t> ciphertext) {
    const auto in = sapling_input(epk, cmu);
    if (!in || ciphertext.size() != kCompactCiphertextSize)
        return std::nullopt;
    Wiped shared, key;
    shared.bytes = in->epk_point.mul_by_cofactor().mul(ivk).to_bytes();
    key.bytes = sapling_kdf(shared.bytes, in->epk);
    WipedVector plaintext;
    plaintext.bytes = decrypt_compact(key.bytes, ciphertext);
    auto out = sapling_finish(enforcement, plaintext.bytes, &ivk, nullptr, nullptr, in->epk, in->cmu, false);
    if (!out)
        return std::nullopt;
    return out->note;
}

std::optional<SaplingDecryptedNote> sapling_recover_output(std::span<const std::uint8_t, 32> ovk,
                                                           Zip212 enforcement,
                                                           std::span<const std::uint8_t> cv,
                                                           std::span<const std::uint8_t> cmu,
                                                           std::span<const std::uint8_t> epk,
                                                           std::span<const std::uint8_t> enc_ciphertext,
                                                           std::span<const std::uint8_t> out_ciphertext) {
    const auto in = sapling_input(epk, cmu);
    const auto cv32 = bytes32(cv);
    if (!in || !cv32 || enc_ciphertext.size() != kEncCiphertextSize)
        return std::nullopt;
    Wiped ock;
    ock.bytes = sapling_ock(ovk, *cv32, in->cmu, in->epk);
    const auto op = open_out<JubjubScalar>(ock.bytes, out_ciphertext);
    if (!op)
        return std::nullopt;
    // The recipient key must be a point of the prime-order subgroup other than the identity.
    const auto pk_d = JubjubPoint::from_bytes(op->pk_d);
    if (!pk_d || pk_d->is_identity() || !pk_d->is_torsion_free())
        return std::nullopt;
    Wiped shared, key;
    shared.bytes = pk_d->mul(op->esk).mul_by_cofactor().to_bytes();
    key.bytes = sapling_kdf(shared.bytes, in->epk);
    WipedVector plaintext;
    if (!aead_decrypt(key.bytes, enc_ciphertext, plaintext.bytes))
        return std::nullopt;
    return sapling_finish(enforcement, plaintext.bytes, nullptr, &op->pk_d, &op->esk, in->epk, in->cmu, true);
}

// ---- Orchard family ----

namespace {

std::optional<OrchardDecryptedNote> orchard_finish(Zip212 enforcement, std::span<const std::uint8_t> plaintext,
                                                   const PallasBase& rho, const PallasScalar* ivk,
                                                   const Bytes32* pk_d, const PallasScalar* esk,
                                                   const Bytes32& ephemeral_key, const Bytes32& cmx,
                                                   bool check_ephemeral_key) {
    const bool asset_form =
        plaintext.size() == kAssetNotePlaintextSize || plaintext.size() == kAssetCompactCiphertextSize;
    if (plaintext.empty() || !orchard_lead_byte_allowed(enforcement, plaintext[0], asset_form))
        return std::nullopt;
    const auto p = parse_note_plaintext(plaintext);
    if (!p)
        return std::nullopt;
    const PallasPoint g_d = orchard_diversify_hash(p->d);
    if (check_ephemeral_key) {
        if (esk && p->lead_byte != 1 && !(orchard_esk(p->rseed, rho) == *esk))
            return std::nullopt;
        if (esk || p->lead_byte != 1) {
            const PallasScalar e = esk ? *esk : orchard_esk(p->rseed, rho);
            if (g_d.mul(e).to_bytes() != ephemeral_key)
                return std::nullopt;
        }
    }
    OrchardDecryptedNote out;
    out.note.d = p->d;
    out.note.pk_d = pk_d ? *pk_d : g_d.mul(*ivk).to_bytes();
    out.note.value = p->value;
    out.note.rho = rho;
    out.note.rseed = p->rseed;
    out.note.lead_byte = p->lead_byte;
    if (p->asset_base && *p->asset_base != orchard_native_asset_base().to_bytes())
        out.note.asset_base = p->asset_base;
    out.memo = p->memo;
    const auto computed = orchard_cmx(out.note);
    if (!computed || *computed != cmx)
        return std::nullopt;
    return out;
}

struct OrchardInput {
    PallasBase rho;
    Bytes32 ephemeral_key;
    Bytes32 cmx;
    PallasPoint epk;
};

std::optional<OrchardInput> orchard_input(std::span<const std::uint8_t> rho, std::span<const std::uint8_t> ek,
                                          std::span<const std::uint8_t> cmx) {
    const auto r = bytes32(rho);
    const auto e = bytes32(ek);
    const auto c = bytes32(cmx);
    if (!r || !e || !c)
        return std::nullopt;
    const auto rho_base = PallasBase::from_bytes(*r);
    const auto epk = PallasPoint::from_bytes(*e);
    if (!rho_base || !epk || !PallasBase::from_bytes(*c))
        return std::nullopt;
    return OrchardInput{*rho_base, *e, *c, *epk};
}

bool orchard_full_size(std::size_t n) {
    return n == kEncCiphertextSize || n == kAssetEncCiphertextSize;
}

} // namespace

std::optional<EncryptedNote> orchard_encrypt_note(const OrchardNote& note, const Memo& memo,
                                                  const std::optional<Bytes32>& ovk,
                                                  std::span<const std::uint8_t, 32> cv) {
    const auto g_d = orchard_diversify_hash(note.d);
    const auto cm = orchard_note_commitment(note, g_d);
    if (!cm)
        return std::nullopt;
    return orchard_encrypt_note(note, memo, ovk, cv, g_d, extract_p(*cm).to_bytes());
}

std::optional<EncryptedNote> orchard_encrypt_note(const OrchardNote& note, const Memo& memo,
                                                  const std::optional<Bytes32>& ovk,
                                                  std::span<const std::uint8_t, 32> cv,
                                                  const PallasPoint& g_d,
                                                  std::span<const std::uint8_t, 32> cmx) {
    const auto pk_d = PallasPoint::from_bytes(note.pk_d);
    if (!pk_d || pk_d->is_identity())
        return std::nullopt;
    const PallasScalar esk = orchard_esk(note.rseed, note.rho);
    EncryptedNote out;
    out.ephemeral_key = g_d.mul(esk).to_bytes();
    Wiped shared, key;
    shared.bytes = pk_d->mul(esk).to_bytes();
    key.bytes = orchard_kdf(shared.bytes, out.ephemeral_key);
    std::optional<Bytes32> ock;
    if (ovk)
        ock = orchard_ock(*ovk, cv, cmx, out.ephemeral_key);
    seal_note(out, key.bytes, {note.lead_byte, note.d, note.value, note.rseed, note.asset_base, memo}, ock,
              note.pk_d, esk.to_bytes());
    return out;
}

std::optional<OrchardDecryptedNote> orchard_decrypt_note(const PallasScalar& ivk, Zip212 enforcement,
                                                         std::span<const std::uint8_t> rho,
                                                         std::span<const std::uint8_t> ephemeral_key,
                                                         std::span<const std::uint8_t> cmx,
                                                         std::span<const std::uint8_t> enc_ciphertext) {
    const auto in = orchard_input(rho, ephemeral_key, cmx);
    if (!in || !orchard_full_size(enc_ciphertext.size()))
        return std::nullopt;
    Wiped shared, key;
    shared.bytes = in->epk.mul(ivk).to_bytes();
    key.bytes = orchard_kdf(shared.bytes, in->ephemeral_key);
    WipedVector plaintext;
    if (!aead_decrypt(key.bytes, enc_ciphertext, plaintext.bytes))
        return std::nullopt;
    return orchard_finish(enforcement, plaintext.bytes, in->rho, &ivk, nullptr, nullptr, in->ephemeral_key,
                          in->cmx, true);
}

std::optional<OrchardNote> orchard_decrypt_compact(const PallasScalar& ivk, Zip212 enforcement,
                                                   std::span<const std::uint8_t> rho,
                                                   std::span<const std::uint8_t> ephemeral_key,
                                                   std::span<const std::uint8_t> cmx,
                                                   std::span<const std::uint8_t> ciphertext) {
    const auto in = orchard_input(rho, ephemeral_key, cmx);
    if (!in || (ciphertext.size() != kCompactCiphertextSize && ciphertext.size() != kAssetCompactCiphertextSize))
        return std::nullopt;
    Wiped shared, key;
    shared.bytes = in->epk.mul(ivk).to_bytes();
    key.bytes = orchard_kdf(shared.bytes, in->ephemeral_key);
    WipedVector plaintext;
    plaintext.bytes = decrypt_compact(key.bytes, ciphertext);
    auto out = orchard_finish(enforcement, plaintext.bytes, in->rho, &ivk, nullptr, nullptr, in->ephemeral_key,
                              in->cmx, false);
    if (!out)
        return std::nullopt;
    return out->note;
}

std::optional<OrchardDecryptedNote> orchard_recover_output(std::span<const std::uint8_t, 32> ovk,
                                                           Zip212 enforcement,
                                                           std::span<const std::uint8_t> rho,
                                                           std::span<const std::uint8_t> cv,
                                                           std::span<const std::uint8_t> cmx,
                                                           std::span<const std::uint8_t> ephemeral_key,
                                                           std::span<const std::uint8_t> enc_ciphertext,
                                                           std::span<const std::uint8_t> out_ciphertext) {
    const auto in = orchard_input(rho, ephemeral_key, cmx);
    const auto cv32 = bytes32(cv);
    if (!in || !cv32 || !orchard_full_size(enc_ciphertext.size()))
        return std::nullopt;
    Wiped ock;
    ock.bytes = orchard_ock(ovk, *cv32, in->cmx, in->ephemeral_key);
    const auto op = open_out<PallasScalar>(ock.bytes, out_ciphertext);
    if (!op)
        return std::nullopt;
    const auto pk_d = PallasPoint::from_bytes(op->pk_d);
    if (!pk_d || pk_d->is_identity())
        return std::nullopt;
    Wiped shared, key;
    shared.bytes = pk_d->mul(op->esk).to_bytes();
    key.bytes = orchard_kdf(shared.bytes, in->ephemeral_key);
    WipedVector plaintext;
    if (!aead_decrypt(key.bytes, enc_ciphertext, plaintext.bytes))
        return std::nullopt;
    return orchard_finish(enforcement, plaintext.bytes, in->rho, nullptr, &op->pk_d, &op->esk, in->ephemeral_key,
                          in->cmx, true);
}

} // namespace zcash_protocol
