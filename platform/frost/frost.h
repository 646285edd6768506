#pragma once
// Stands in for a FROST library: two-round threshold Schnorr signatures (RFC 9591), generic over a
// ciphersuite, with the re-randomised signing of ZIP-312 and a two-round distributed key generation.
//
// A ciphersuite `S` supplies:
//   types `S::Scalar` (+, -, *, ==, static zero(), one(), from_u64()) and `S::Element` (+, ==);
//   `S::generator()`, `S::identity()`, `S::mul(Element, Scalar)`, `S::is_identity(Element)`,
//   `S::invert(Scalar)`, `S::random_scalar()`, `S::random_bytes32()`;
//   `S::serialize_element` / `S::deserialize_element` (refuses the identity and non-canonical bytes),
//   `S::serialize_scalar` / `S::deserialize_scalar` (refuses values not below the order);
//   the hashes `S::H1`..`S::H3` and `S::HDKG` (to a scalar) and `S::H4`, `S::H5` (to bytes).
//
// Identifiers are the small non-zero integers 1..65535 as scalars, which keeps every list ordered by
// identifier the same way for all ciphersuites.
//
// Distributed key generation (RFC 9591 leaves it out): each participant i picks a polynomial f_i of degree
// t - 1 and broadcasts its coefficient commitments C_i = ([a_i0]G, ..., [a_i,t-1]G) with a Schnorr proof of
// knowledge of a_i0: k random, R = [k]G, mu = k + a_i0 * c with the challenge
//     c = S::HDKG(SerializeScalar(i) || SerializeElement(C_i0) || SerializeElement(R)),
// so a proof is bound to its sender and cannot be replayed for another commitment. In the second round i
// sends f_i(j) to each peer j privately; each share is checked against the sender's commitments (the VSS
// check of RFC 9591's appendix), and the signing share is the sum of all shares received and its own.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace frost {

using Identifier = std::uint16_t;
using Bytes = std::vector<std::uint8_t>;

// A FROST failure. `culprit` names the participant whose data caused it, when one did.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& what, std::optional<Identifier> culprit = std::nullopt)
        : std::runtime_error(what), culprit(culprit) {}
    std::optional<Identifier> culprit;
};

template <class S> struct SigningCommitments {
    typename S::Element hiding;
    typename S::Element binding;
    bool operator==(const SigningCommitments&) const = default;
};

template <class S> struct SigningNonces {
    typename S::Scalar hiding;
    typename S::Scalar binding;
    SigningCommitments<S> commitments;
};

template <class S> struct Signature {
    typename S::Element R;
    typename S::Scalar z;
};

// The message and the commitments of the signers taking part, ordered by identifier.
template <class S> struct SigningPackage {
    std::map<Identifier, SigningCommitments<S>> commitments;
    Bytes message;
};

template <class S> struct KeyPackage {
    Identifier identifier = 0;
    typename S::Scalar signing_share;
    typename S::Element verifying_share;
    typename S::Element group_key;
    std::uint16_t min_signers = 0;
};

template <class S> struct PublicKeyPackage {
    std::map<Identifier, typename S::Element> verifying_shares;
    typename S::Element group_key;
};

template <class S> typename S::Scalar identifier_scalar(Identifier id) {
    if (id == 0)
        throw Error("Invalid identifier: zero");
    return S::Scalar::from_u64(id);
}

// The identifier a serialised scalar names; nullopt unless it is one of 1..65535.
template <class S> std::optional<Identifier> identifier_from_scalar(const typename S::Scalar& s) {
    const std::optional<std::uint64_t> v = S::small_value(s);
    if (!v || *v == 0 || *v > 0xffff)
        return std::nullopt;
    return Identifier(*v);
}

// --- polynomials and secret sharing ---

template <class S>
typename S::Scalar evaluate_polynomial(const typename S::Scalar& x,
                                       std::span<const typename S::Scalar> coeffs) {
    auto value = S::Scalar::zero();
    for (auto it = coeffs.rbegin(); it != coeffs.rend(); ++it)
        value = value * x + *it;
    return value;
}

// The Lagrange coefficient of x_i over the identifiers in `ids` evaluated at zero.
template <class S>
typename S::Scalar derive_interpolating_value(std::span<const Identifier> ids, Identifier x_i) {
    if (std::find(ids.begin(), ids.end(), x_i) == ids.end())
        throw Error("Unknown identifier", x_i);
    auto numerator = S::Scalar::one();
    auto denominator = S::Scalar::one();
    const auto xi = identifier_scalar<S>(x_i);
    for (const Identifier x_j : ids) {
        if (x_j == x_i)
            continue;
        const auto xj = identifier_scalar<S>(x_j);
        numerator = numerator * xj;
        denominator = denominator * (xj - xi);
    }
    return numerator * S::invert(denominator);
}

template <class S> std::vector<typename S::Element> vss_commit(std::span<const typename S::Scalar> coeffs) {
    std::vector<typename S::Element> out;
    out.reserve(coeffs.size());
    for (const auto& c : coeffs)
        out.push_back(S::mul(S::generator(), c));
    return out;
}

// Σ C_j · x^j: the public image of the polynomial at x.
template <class S>
typename S::Element evaluate_commitment(Identifier x, std::span<const typename S::Element> commitment) {
    const auto xs = identifier_scalar<S>(x);
    auto power = S::Scalar::one();
    auto acc = S::identity();
    for (const auto& c : commitment) {
        acc = acc + S::mul(c, power);
        power = power * xs;
    }
    return acc;
}

template <class S>
bool vss_verify(Identifier id, const typename S::Scalar& share,
                std::span<const typename S::Element> commitment) {
    return S::mul(S::generator(), share) == evaluate_commitment<S>(id, commitment);
}

template <class S> struct SecretShare {
    Identifier identifier;
    typename S::Scalar value;
};

// Shamir shares of coeffs[0] for identifiers 1..max_signers, coeffs having min_signers entries.
template <class S>
std::vector<SecretShare<S>> secret_share_shard(std::span<const typename S::Scalar> coeffs,
                                               std::uint16_t max_signers) {
    if (coeffs.size() < 2 || max_signers < coeffs.size())
        throw Error("Invalid parameters");
    std::vector<SecretShare<S>> shares;
    for (std::uint32_t i = 1; i <= max_signers; ++i)
        shares.push_back(
            {Identifier(i), evaluate_polynomial<S>(identifier_scalar<S>(Identifier(i)), coeffs)});
    return shares;
}

// Key packages for every participant and the public package, from the secret and the other coefficients.
template <class S> struct DealerOutput {
    std::vector<KeyPackage<S>> key_packages;
    PublicKeyPackage<S> public_package;
};

template <class S>
DealerOutput<S> trusted_dealer_keygen(const typename S::Scalar& secret,
                                      std::span<const typename S::Scalar> other_coeffs,
                                      std::uint16_t max_signers, std::uint16_t min_signers) {
    if (min_signers < 2 || min_signers > max_signers || other_coeffs.size() + 1 != min_signers)
        throw Error("Invalid parameters");
    std::vector<typename S::Scalar> coeffs{secret};
    coeffs.insert(coeffs.end(), other_coeffs.begin(), other_coeffs.end());
    const auto commitment = vss_commit<S>(coeffs);
    DealerOutput<S> out;
    out.public_package.group_key = commitment[0];
    for (const auto& share : secret_share_shard<S>(coeffs, max_signers)) {
        const auto verifying = S::mul(S::generator(), share.value);
        out.public_package.verifying_shares[share.identifier] = verifying;
        out.key_packages.push_back({share.identifier, share.value, verifying, commitment[0], min_signers});
    }
    return out;
}

// --- signing ---

template <class S>
typename S::Scalar nonce_generate(std::span<const std::uint8_t, 32> random,
                                  const typename S::Scalar& secret) {
    Bytes input(random.begin(), random.end());
    const Bytes enc = S::serialize_scalar(secret);
    input.insert(input.end(), enc.begin(), enc.end());
    return S::H3(input);
}

template <class S> SigningNonces<S> commit(const typename S::Scalar& signing_share) {
    const auto r1 = S::random_bytes32();
    const auto r2 = S::random_bytes32();
    const auto hiding = nonce_generate<S>(r1, signing_share);
    const auto binding = nonce_generate<S>(r2, signing_share);
    return {hiding, binding, {S::mul(S::generator(), hiding), S::mul(S::generator(), binding)}};
}

template <class S>
Bytes encode_group_commitment_list(const std::map<Identifier, SigningCommitments<S>>& list) {
    Bytes out;
    for (const auto& [id, c] : list) {
        for (const Bytes& part : {S::serialize_scalar(identifier_scalar<S>(id)),
                                  S::serialize_element(c.hiding), S::serialize_element(c.binding)})
            out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The prefix of every binding factor's input: the group key, H4(msg) and H5(commitment list).
template <class S>
Bytes binding_factor_prefix(const typename S::Element& group_key, const SigningPackage<S>& package) {
    Bytes prefix = S::serialize_element(group_key);
    const Bytes msg_hash = S::H4(package.message);
    const Bytes com_hash = S::H5(encode_group_commitment_list<S>(package.commitments));
    prefix.insert(prefix.end(), msg_hash.begin(), msg_hash.end());
    prefix.insert(prefix.end(), com_hash.begin(), com_hash.end());
    return prefix;
}

template <class S>
std::map<Identifier, typename S::Scalar> compute_binding_factors(const typename S::Element& group_key,
                                                                 const SigningPackage<S>& package) {
    const Bytes prefix = binding_factor_prefix<S>(group_key, package);
    std::map<Identifier, typename S::Scalar> out;
    for (const auto& [id, c] : package.commitments) {
        Bytes input = prefix;
        const Bytes enc = S::serialize_scalar(identifier_scalar<S>(id));
        input.insert(input.end(), enc.begin(), enc.end());
        out.emplace(id, S::H1(input));
    }
    return out;
}

template <class S>
typename S::Element compute_group_commitment(const SigningPackage<S>& package,
                                             const std::map<Identifier, typename S::Scalar>& factors) {
    auto acc = S::identity();
    for (const auto& [id, c] : package.commitments)
        acc = acc + c.hiding + S::mul(c.binding, factors.at(id));
    return acc;
}

template <class S>
typename S::Scalar compute_challenge(const typename S::Element& R, const typename S::Element& group_key,
                                     std::span<const std::uint8_t> message) {
    Bytes input = S::serialize_element(R);
    const Bytes pk = S::serialize_element(group_key);
    input.insert(input.end(), pk.begin(), pk.end());
    input.insert(input.end(), message.begin(), message.end());
    return S::H2(input);
}

template <class S> std::vector<Identifier> participants(const SigningPackage<S>& package) {
    std::vector<Identifier> ids;
    for (const auto& [id, c] : package.commitments)
        ids.push_back(id);
    return ids;
}

// What every signer and the aggregator derive from the package and the (possibly randomised) group key.
template <class S> struct SigningContext {
    std::map<Identifier, typename S::Scalar> binding_factors;
    typename S::Element group_commitment;
    typename S::Scalar challenge;
};

template <class S>
SigningContext<S> signing_context(const SigningPackage<S>& package, const typename S::Element& group_key) {
    SigningContext<S> ctx;
    ctx.binding_factors = compute_binding_factors<S>(group_key, package);
    ctx.group_commitment = compute_group_commitment<S>(package, ctx.binding_factors);
    ctx.challenge = compute_challenge<S>(ctx.group_commitment, group_key, package.message);
    return ctx;
}

template <class S> void check_package(const SigningPackage<S>& package, std::uint16_t min_signers) {
    if (package.commitments.size() < min_signers)
        throw Error("Incorrect number of commitments");
    if (package.commitments.count(0) != 0)
        throw Error("Invalid identifier: zero");
}

// The randomised keys of ZIP-312: PK + [alpha]G. With no randomizer the key is unchanged.
template <class S>
typename S::Element randomize_key(const typename S::Element& key,
                                  const std::optional<typename S::Scalar>& randomizer) {
    if (!randomizer)
        return key;
    return key + S::mul(S::generator(), *randomizer);
}

// Round two: this signer's share. With a randomizer the share is the one of ZIP-312 (sk_i + alpha under
// PK + [alpha]G).
template <class S>
typename S::Scalar sign(const SigningPackage<S>& package, const SigningNonces<S>& nonces,
                        const KeyPackage<S>& key,
                        const std::optional<typename S::Scalar>& randomizer = std::nullopt) {
    check_package<S>(package, key.min_signers);
    const auto own = package.commitments.find(key.identifier);
    if (own == package.commitments.end())
        throw Error("Missing signing commitment for this participant", key.identifier);
    if (!(own->second == nonces.commitments))
        throw Error("Incorrect signing commitment", key.identifier);
    const auto group_key = randomize_key<S>(key.group_key, randomizer);
    const auto secret = randomizer ? key.signing_share + *randomizer : key.signing_share;
    const auto ctx = signing_context<S>(package, group_key);
    const auto ids = participants<S>(package);
    const auto lambda = derive_interpolating_value<S>(ids, key.identifier);
    return nonces.hiding + nonces.binding * ctx.binding_factors.at(key.identifier) +
           lambda * secret * ctx.challenge;
}

template <class S>
bool verify_signature_share(Identifier id, const typename S::Element& verifying_share,
                            const typename S::Scalar& share, const SigningPackage<S>& package,
                            const SigningContext<S>& ctx,
                            const std::optional<typename S::Scalar>& randomizer) {
    const auto found = package.commitments.find(id);
    if (found == package.commitments.end())
        return false;
    const auto comm_share = found->second.hiding + S::mul(found->second.binding, ctx.binding_factors.at(id));
    const auto ids = participants<S>(package);
    const auto lambda = derive_interpolating_value<S>(ids, id);
    const auto pk_i = randomize_key<S>(verifying_share, randomizer);
    return S::mul(S::generator(), share) == comm_share + S::mul(pk_i, ctx.challenge * lambda);
}

template <class S>
bool verify(const Signature<S>& sig, const typename S::Element& key, std::span<const std::uint8_t> message) {
    const auto c = compute_challenge<S>(sig.R, key, message);
    return S::mul(S::generator(), sig.z) == sig.R + S::mul(key, c);
}

// Sums the shares into the signature under the (randomised) group key; each randomised share already
// carries its part of the randomizer, since the Lagrange coefficients sum to one. When the sum does not
// verify, each share is checked and the first bad one is named as the culprit.
template <class S>
Signature<S> aggregate(const SigningPackage<S>& package,
                       const std::map<Identifier, typename S::Scalar>& shares, const PublicKeyPackage<S>& pub,
                       const std::optional<typename S::Scalar>& randomizer = std::nullopt) {
    if (package.commitments.size() < 2)
        throw Error("Incorrect number of commitments");
    if (shares.size() != package.commitments.size())
        throw Error("Incorrect number of signature shares");
    for (const auto& [id, c] : package.commitments)
        if (shares.count(id) == 0)
            throw Error("Missing signature share", id);
    const auto group_key = randomize_key<S>(pub.group_key, randomizer);
    const auto ctx = signing_context<S>(package, group_key);
    auto z = S::Scalar::zero();
    for (const auto& [id, share] : shares)
        z = z + share;
    Signature<S> sig{ctx.group_commitment, z};
    if (verify<S>(sig, group_key, package.message))
        return sig;
    for (const auto& [id, share] : shares) {
        const auto vs = pub.verifying_shares.find(id);
        if (vs == pub.verifying_shares.end())
            throw Error("Unknown identifier", id);
        if (!verify_signature_share<S>(id, vs->second, share, package, ctx, randomizer))
            throw Error("Invalid signature share", id);
    }
    throw Error("Invalid signature");
}

// ZIP-312's randomizer: HR of fresh randomness and the signing package's encoding.
template <class S>
typename S::Scalar randomizer_generate(const SigningPackage<S>& package,
                                       std::span<const std::uint8_t, 32> random) {
    Bytes input(random.begin(), random.end());
    const Bytes enc = S::encode_signing_package(package);
    input.insert(input.end(), enc.begin(), enc.end());
    return S::HR(input);
}

// --- distributed key generation ---

namespace dkg {

template <class S> struct Round1Package {
    std::vector<typename S::Element> commitment;
    Signature<S> proof_of_knowledge;
};

template <class S> struct Round1SecretPackage {
    Identifier identifier = 0;
    std::vector<typename S::Scalar> coefficients;
    std::vector<typename S::Element> commitment;
    std::uint16_t min_signers = 0;
    std::uint16_t max_signers = 0;
};

template <class S> struct Round2Package { typename S::Scalar signing_share; };

template <class S> struct Round2SecretPackage {
    Identifier identifier = 0;
    std::vector<typename S::Element> commitment;
    typename S::Scalar secret_share; // f_i(i)
    std::uint16_t min_signers = 0;
    std::uint16_t max_signers = 0;
};

template <class S>
typename S::Scalar pok_challenge(Identifier id, const typename S::Element& phi0,
                                 const typename S::Element& R) {
    Bytes input = S::serialize_scalar(identifier_scalar<S>(id));
    for (const Bytes& part : {S::serialize_element(phi0), S::serialize_element(R)})
        input.insert(input.end(), part.begin(), part.end());
    return S::HDKG(input);
}

template <class S> bool verify_proof_of_knowledge(Identifier id, const Round1Package<S>& package) {
    if (package.commitment.empty())
        return false;
    const auto& pok = package.proof_of_knowledge;
    const auto c = pok_challenge<S>(id, package.commitment[0], pok.R);
    return pok.R == S::mul(S::generator(), pok.z) + S::mul(package.commitment[0], S::Scalar::zero() - c);
}

template <class S> void check_params(Identifier id, std::uint16_t max_signers, std::uint16_t min_signers) {
    if (min_signers < 2 || min_signers > max_signers)
        throw Error("Invalid parameters");
    if (id == 0 || id > max_signers)
        throw Error("Invalid identifier");
}

template <class S> struct Part1 {
    Round1SecretPackage<S> secret;
    Round1Package<S> package;
};

template <class S> Part1<S> part1(Identifier id, std::uint16_t max_signers, std::uint16_t min_signers) {
    check_params<S>(id, max_signers, min_signers);
    Part1<S> out;
    for (std::uint16_t i = 0; i < min_signers; ++i)
        out.secret.coefficients.push_back(S::random_scalar());
    out.secret.identifier = id;
    out.secret.commitment = vss_commit<S>(out.secret.coefficients);
    out.secret.min_signers = min_signers;
    out.secret.max_signers = max_signers;
    const auto k = S::random_scalar();
    const auto R = S::mul(S::generator(), k);
    const auto c = pok_challenge<S>(id, out.secret.commitment[0], R);
    out.package = {out.secret.commitment, {R, k + out.secret.coefficients[0] * c}};
    return out;
}

template <class S> struct Part2 {
    Round2SecretPackage<S> secret;
    std::map<Identifier, Round2Package<S>> packages; // to each peer
};

// Checks every peer's commitment and proof, then evaluates this participant's polynomial for each peer.
template <class S>
Part2<S> part2(const Round1SecretPackage<S>& secret, const std::map<Identifier, Round1Package<S>>& peers) {
    if (peers.size() + 1 != secret.max_signers)
        throw Error("Incorrect number of packages");
    Part2<S> out;
    for (const auto& [id, package] : peers) {
        if (id == 0 || id > secret.max_signers || id == secret.identifier)
            throw Error("Unknown identifier", id);
        if (package.commitment.size() != secret.min_signers)
            throw Error("Incorrect number of commitments", id);
        if (!verify_proof_of_knowledge<S>(id, package))
            throw Error("The proof of knowledge is not valid", id);
        out.packages[id] = {evaluate_polynomial<S>(identifier_scalar<S>(id), secret.coefficients)};
    }
    out.secret = {secret.identifier, secret.commitment,
                  evaluate_polynomial<S>(identifier_scalar<S>(secret.identifier), secret.coefficients),
                  secret.min_signers, secret.max_signers};
    return out;
}

template <class S> struct Part3 {
    KeyPackage<S> key_package;
    PublicKeyPackage<S> public_package;
};

// Checks each share received against its sender's commitments and derives the key packages.
template <class S>
Part3<S> part3(const Round2SecretPackage<S>& secret, const std::map<Identifier, Round1Package<S>>& round1,
               const std::map<Identifier, Round2Package<S>>& round2) {
    if (round1.size() + 1 != secret.max_signers || round2.size() != round1.size())
        throw Error("Incorrect number of packages");
    auto signing_share = secret.secret_share;
    for (const auto& [id, package] : round2) {
        const auto r1 = round1.find(id);
        if (r1 == round1.end() || id == secret.identifier)
            throw Error("Unknown identifier", id);
        if (r1->second.commitment.size() != secret.min_signers)
            throw Error("Incorrect number of commitments", id);
        if (!vss_verify<S>(secret.identifier, package.signing_share, r1->second.commitment))
            throw Error("Invalid secret share", id);
        signing_share = signing_share + package.signing_share;
    }
    // The group's commitment is the sum of everyone's: every verifying share follows from it.
    std::vector<typename S::Element> group_commitment = secret.commitment;
    for (const auto& [id, package] : round1)
        for (std::size_t j = 0; j < group_commitment.size(); ++j)
            group_commitment[j] = group_commitment[j] + package.commitment[j];
    Part3<S> out;
    out.public_package.group_key = group_commitment[0];
    for (std::uint32_t j = 1; j <= secret.max_signers; ++j)
        out.public_package.verifying_shares[Identifier(j)] =
            evaluate_commitment<S>(Identifier(j), group_commitment);
    const auto verifying_share = S::mul(S::generator(), signing_share);
    if (!(verifying_share == out.public_package.verifying_shares.at(secret.identifier)))
        throw Error("Invalid secret share");
    out.key_package = {secret.identifier, signing_share, verifying_share, group_commitment[0],
                       secret.min_signers};
    return out;
}

} // namespace dkg

} // namespace frost
