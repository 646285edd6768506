#pragma once
// The byte form of FROST values: every top-level value starts with a version byte 0 and the ciphersuite's
// 4-byte identifier (big-endian); scalars and elements are the ciphersuite's fixed-size encodings; counts,
// lengths and small integers are unsigned LEB128; maps follow in ascending identifier order. A signature
// inside another value is a byte string of 64 bytes (R then z).
//
// Readers take outside bytes: a count or length that announces more than the bytes left is refused before
// anything of that size is made, and trailing bytes are refused too.

#include "frost.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace frost::codec {

inline const std::string kSerializeError = "Error serializing value.";
inline const std::string kDeserializeError = "Error deserializing value.";

template <class S> class Writer {
public:
    explicit Writer(bool header = true) {
        if (header)
            write_header();
    }
    void write_header() {
        m_out.push_back(0);
        for (int shift = 24; shift >= 0; shift -= 8)
            m_out.push_back(std::uint8_t(S::suite_id >> shift));
    }
    void varint(std::uint64_t v) {
        do {
            std::uint8_t b = v & 0x7f;
            v >>= 7;
            if (v != 0)
                b |= 0x80;
            m_out.push_back(b);
        } while (v != 0);
    }
    void raw(std::span<const std::uint8_t> bytes) { m_out.insert(m_out.end(), bytes.begin(), bytes.end()); }
    void bytes(std::span<const std::uint8_t> b) {
        varint(b.size());
        raw(b);
    }
    void scalar(const typename S::Scalar& s) { raw(S::serialize_scalar(s)); }
    void identifier(Identifier id) {
        if (id == 0)
            throw Error(kSerializeError);
        scalar(identifier_scalar<S>(id));
    }
    // Elements are never the identity in these values.
    void element(const typename S::Element& e) {
        if (S::is_identity(e))
            throw Error(kSerializeError);
        raw(S::serialize_element(e));
    }
    void elements(std::span<const typename S::Element> list) {
        varint(list.size());
        for (const auto& e : list)
            element(e);
    }
    void signature(const Signature<S>& sig) {
        varint(S::element_size + S::scalar_size);
        element(sig.R);
        scalar(sig.z);
    }
    void commitments(const SigningCommitments<S>& c) {
        write_header();
        element(c.hiding);
        element(c.binding);
    }
    Bytes take() { return std::move(m_out); }

private:
    Bytes m_out;
};

template <class S> class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in, bool header = true) : m_in(in) {
        if (header)
            read_header();
    }
    void read_header() {
        const auto h = take(5);
        std::uint32_t id = 0;
        for (int i = 1; i < 5; ++i)
            id = (id << 8) | h[std::size_t(i)];
        if (h[0] != 0 || id != S::suite_id)
            fail();
    }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = take(1)[0];
            v |= std::uint64_t(b & 0x7f) << shift;
            if ((b & 0x80) == 0)
                return v;
        }
        fail();
    }
    // A count of items of `item_size` bytes each, refused when the rest cannot hold them.
    std::size_t count(std::size_t item_size) {
        const std::uint64_t n = varint();
        if (item_size != 0 && n > left() / item_size)
            fail();
        return std::size_t(n);
    }
    std::span<const std::uint8_t> take(std::size_t n) {
        if (n > left())
            fail();
        const auto out = m_in.subspan(m_pos, n);
        m_pos += n;
        return out;
    }
    Bytes bytes() {
        const auto s = take(count(1));
        return Bytes(s.begin(), s.end());
    }
    typename S::Scalar scalar() {
        const auto s = S::deserialize_scalar(take(S::scalar_size));
        if (!s)
            fail();
        return *s;
    }
    Identifier identifier() {
        const auto id = identifier_from_scalar<S>(scalar());
        if (!id)
            fail();
        return *id;
    }
    typename S::Element element() {
        const auto e = S::deserialize_element(take(S::element_size));
        if (!e)
            fail();
        return *e;
    }
    std::vector<typename S::Element> elements() {
        const std::size_t n = count(S::element_size);
        std::vector<typename S::Element> out;
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(element());
        return out;
    }
    Signature<S> signature() {
        if (varint() != S::element_size + S::scalar_size)
            fail();
        Signature<S> sig;
        sig.R = element();
        sig.z = scalar();
        return sig;
    }
    SigningCommitments<S> commitments() {
        read_header();
        SigningCommitments<S> c;
        c.hiding = element();
        c.binding = element();
        return c;
    }
    std::uint16_t small() {
        const std::uint64_t v = varint();
        if (v > 0xffff)
            fail();
        return std::uint16_t(v);
    }
    void finish() const {
        if (m_pos != m_in.size())
            fail();
    }
    std::size_t left() const { return m_in.size() - m_pos; }
    [[noreturn]] static void fail() { throw Error(kDeserializeError); }

private:
    std::span<const std::uint8_t> m_in;
    std::size_t m_pos = 0;
};

// A map's identifiers must ascend strictly: a repeated or unordered entry is refused.
inline void check_ascending(std::optional<Identifier>& last, Identifier id) {
    if (last && id <= *last)
        throw Error(kDeserializeError);
    last = id;
}

template <class S> Bytes to_bytes(const SigningCommitments<S>& c) {
    Writer<S> w(false);
    w.commitments(c);
    return w.take();
}
template <class S> SigningCommitments<S> signing_commitments_from_bytes(std::span<const std::uint8_t> in) {
    Reader<S> r(in, false);
    auto c = r.commitments();
    r.finish();
    return c;
}

template <class S> Bytes to_bytes(const SigningNonces<S>& n) {
    Writer<S> w;
    w.scalar(n.hiding);
    w.scalar(n.binding);
    w.commitments(n.commitments);
    return w.take();
}
template <class S> SigningNonces<S> signing_nonces_from_bytes(std::span<const std::uint8_t> in) {
    Reader<S> r(in);
    SigningNonces<S> n;
    n.hiding = r.scalar();
    n.binding = r.scalar();
    n.commitments = r.commitments();
    r.finish();
    // The commitments must be those of the nonces.
    if (!(S::mul(S::generator(), n.hiding) == n.commitments.hiding) ||
        !(S::mul(S::generator(), n.binding) == n.commitments.binding))
        Reader<S>::fail();
    return n;
}

template <class S> Bytes to_bytes(const SigningPackage<S>& p) {
    Writer<S> w;
    w.varint(p.commitments.size());
    for (const auto& [id, c] : p.commitments) {
        w.identifier(id);
        w.commitments(c);
    }
    w.bytes(p.message);
    return w.take();
}
template <class S> SigningPackage<S> signing_package_from_bytes(std::span<const std::uint8_t> in) {
    Reader<S> r(in);
    SigningPackage<S> p;
    const std::size_t n = r.count(S::scalar_size + 5 + 2 * S::element_size);
    std::optional<Identifier> last;
    for (std::size_t i = 0; i < n; ++i) {
        const Identifier id = r.identifier();
        check_ascending(last, id);
        p.commitments[id] = r.commitments();
    }
    p.message = r.bytes();
    r.finish();
    return p;
}

template <class S> Bytes to_bytes(const KeyPackage<S>& k) {
    Writer<S> w;
    w.identifier(k.identifier);
    w.scalar(k.signing_share);
    w.element(k.verifying_share);
    w.element(k.group_key);
    w.varint(k.min_signers);
    return w.take();
}
template <class S> KeyPackage<S> key_package_from_bytes(std::span<const std::uint8_t> in) {
    Reader<S> r(in);
    KeyPackage<S> k;
    k.identifier = r.identifier();
    k.signing_share = r.scalar();
    k.verifying_share = r.element();
    k.group_key = r.element();
    k.min_signers = r.small();
    r.finish();
    if (k.min_signers < 2 || !(S::mul(S::generator(), k.signing_share) == k.verifying_share))
        Reader<S>::fail();
    return k;
}

template <class S> Bytes to_bytes(const PublicKeyPackage<S>& p) {
    Writer<S> w;
    w.varint(p.verifying_shares.size());
    for (const auto& [id, e] : p.verifying_shares) {
        w.identifier(id);
        w.element(e);
    }
    w.element(p.group_key);
    return w.take();
}
template <class S> PublicKeyPackage<S> public_key_package_from_bytes(std::span<const std::uint8_t> in) {
    Reader<S> r(in);
    PublicKeyPackage<S> p;
    const std::size_t n = r.count(S::scalar_size + S::element_size);
    std::optional<Identifier> last;
    for (std::size_t i = 0; i < n; ++i) {
        const Identifier id = r.identifier();
        check_ascending(last, id);
        p.verifying_shares[id] = r.element();
    }
    p.group_key = r.element();
    r.finish();
    return p;
}

template <class S> Bytes to_bytes(const dkg::Round1Package<S>& p) {
    Writer<S> w;
    w.elements(p.commitment);
    w.signature(p.proof_of_knowledge);
    return w.take();
}
template <class S> dkg::Round1Package<S> round1_package_from_bytes(std::span<const std::uint8_t> in) {
    Reader<S> r(in);
    dkg::Round1Package<S> p;
    p.commitment = r.elements();
    p.proof_of_knowledge = r.signature();
    r.finish();
    return p;
}

template <class S> Bytes to_bytes(const dkg::Round2Package<S>& p) {
    Writer<S> w;
    w.scalar(p.signing_share);
    return w.take();
}
template <class S> dkg::Round2Package<S> round2_package_from_bytes(std::span<const std::uint8_t> in) {
    Reader<S> r(in);
    dkg::Round2Package<S> p{r.scalar()};
    r.finish();
    return p;
}

template <class S> Bytes to_bytes(const dkg::Round1SecretPackage<S>& p) {
    Writer<S> w;
    w.identifier(p.identifier);
    w.varint(p.coefficients.size());
    for (const auto& c : p.coefficients)
        w.scalar(c);
    w.elements(p.commitment);
    w.varint(p.min_signers);
    w.varint(p.max_signers);
    return w.take();
}
template <class S>
dkg::Round1SecretPackage<S> round1_secret_package_from_bytes(std::span<const std::uint8_t> in) {
    Reader<S> r(in);
    dkg::Round1SecretPackage<S> p;
    p.identifier = r.identifier();
    const std::size_t n = r.count(S::scalar_size);
    for (std::size_t i = 0; i < n; ++i)
        p.coefficients.push_back(r.scalar());
    p.commitment = r.elements();
    p.min_signers = r.small();
    p.max_signers = r.small();
    r.finish();
    if (p.coefficients.size() != p.min_signers || p.commitment.size() != p.min_signers)
        Reader<S>::fail();
    return p;
}

template <class S> Bytes to_bytes(const dkg::Round2SecretPackage<S>& p) {
    Writer<S> w;
    w.identifier(p.identifier);
    w.elements(p.commitment);
    w.scalar(p.secret_share);
    w.varint(p.min_signers);
    w.varint(p.max_signers);
    return w.take();
}
template <class S>
dkg::Round2SecretPackage<S> round2_secret_package_from_bytes(std::span<const std::uint8_t> in) {
    Reader<S> r(in);
    dkg::Round2SecretPackage<S> p;
    p.identifier = r.identifier();
    p.commitment = r.elements();
    p.secret_share = r.scalar();
    p.min_signers = r.small();
    p.max_signers = r.small();
    r.finish();
    if (p.commitment.size() != p.min_signers)
        Reader<S>::fail();
    return p;
}

// A signature on its own: R then z, with no header or length.
template <class S> Bytes signature_to_bytes(const Signature<S>& sig) {
    Writer<S> w(false);
    w.element(sig.R);
    w.scalar(sig.z);
    return w.take();
}
template <class S> Signature<S> signature_from_bytes(std::span<const std::uint8_t> in) {
    Reader<S> r(in, false);
    Signature<S> sig;
    sig.R = r.element();
    sig.z = r.scalar();
    r.finish();
    return sig;
}

// A signature share or a randomizer travels as its bare scalar.
template <class S> Bytes scalar_to_bytes(const typename S::Scalar& s) {
    return S::serialize_scalar(s);
}
template <class S> typename S::Scalar scalar_from_bytes(std::span<const std::uint8_t> in) {
    Reader<S> r(in, false);
    auto s = r.scalar();
    r.finish();
    return s;
}

} // namespace frost::codec
