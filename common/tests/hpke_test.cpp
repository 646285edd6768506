#include "qvcommon/encoding.h"
#include "qvcommon/hpke.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qvcommon;
namespace hpke = qvcommon::hpke;

Bytes hex(std::string_view text) {
    return fromHex(text);
}
template <class B> std::string hexOf(const B& bytes) {
    return toHex(ByteView(bytes.data(), bytes.size()));
}

struct Encryption {
    std::size_t sequence;
    const char* nonce;
    const char* aad;
    const char* pt;
    const char* ct;
};
struct Export {
    const char* context;
    std::size_t length;
    const char* value;
};
struct X25519Case {
    int mode;
    std::uint16_t aead;
    const char* info;
    const char* ikmE;
    const char* ikmR;
    const char* ikmS;
    const char* pkRm;
    const char* pkSm;
    const char* enc;
    const char* sharedSecret;
    const char* key;
    const char* baseNonce;
    const char* exporterSecret;
    std::vector<Encryption> encryptions;
    std::vector<Export> exports;
};

const std::vector<X25519Case> kX25519Cases = {
#include "vectors/hpke_x25519_cases.inc"
};

struct Secp256k1Case {
    int mode;
    const char* info;
    const char* ikmE;
    const char* skEm;
    const char* pkEm;
    const char* ikmR;
    const char* skRm;
    const char* pkRm;
    const char* ikmS;
    const char* sharedSecret;
    const char* key;
    const char* baseNonce;
    const char* exporterSecret;
};

const std::vector<Secp256k1Case> kSecp256k1Cases = {
#include "vectors/hpke_secp256k1_cases.inc"
};

struct Pair {
    hpke::SenderContext sender;
    hpke::Context recipient;
};

// Both sides of one exchange; auth mode when a sender key pair is given.
Pair setUp(const hpke::Suite& suite, const hpke::KeyPair& recipient, const hpke::KeyPair* sender,
           ByteView info, const hpke::KeyPair& ephemeral) {
    hpke::SenderContext s =
        sender ? hpke::setupAuthSender(suite, recipient.publicKey, info, sender->privateKey, &ephemeral)
               : hpke::setupBaseSender(suite, recipient.publicKey, info, &ephemeral);
    hpke::Context r =
        sender ? hpke::setupAuthRecipient(suite, s.enc, recipient.privateKey, info, sender->publicKey)
               : hpke::setupBaseRecipient(suite, s.enc, recipient.privateKey, info);
    return {std::move(s), std::move(r)};
}

void expectSchedule(const hpke::Context& c, const char* key, const char* baseNonce,
                    const char* exporterSecret) {
    EXPECT_EQ(hexOf(c.key()), key);
    EXPECT_EQ(hexOf(c.baseNonce()), baseNonce);
    EXPECT_EQ(hexOf(c.exporterSecret()), exporterSecret);
}

TEST(Hpke, PublishedX25519CasesSealOpenAndExportOnBothSides) {
    ASSERT_EQ(kX25519Cases.size(), 6u);
    for (const auto& c : kX25519Cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + " aead " + std::to_string(c.aead));
        const hpke::Suite suite{hpke::Kem::X25519Sha256, hpke::Kdf::HkdfSha256,
                                static_cast<hpke::Aead>(c.aead)};
        const hpke::KeyPair eph = hpke::deriveKeyPair(suite.kem, hex(c.ikmE));
        const hpke::KeyPair recipient = hpke::deriveKeyPair(suite.kem, hex(c.ikmR));
        ASSERT_EQ(toHex(recipient.publicKey), c.pkRm);
        const bool auth = c.mode == 2;
        hpke::KeyPair sender;
        if (auth) {
            sender = hpke::deriveKeyPair(suite.kem, hex(c.ikmS));
            ASSERT_EQ(toHex(sender.publicKey), c.pkSm);
        }
        auto [s, r] = setUp(suite, recipient, auth ? &sender : nullptr, hex(c.info), eph);
        EXPECT_EQ(toHex(s.enc), c.enc);
        expectSchedule(s.context, c.key, c.baseNonce, c.exporterSecret);
        expectSchedule(r, c.key, c.baseNonce, c.exporterSecret);
        std::size_t sequence = 0;
        for (const auto& e : c.encryptions) {
            for (; sequence < e.sequence; ++sequence)
                r.open(s.context.seal(toBytes("skip")));
            const Bytes ct = s.context.seal(hex(e.pt), hex(e.aad));
            EXPECT_EQ(toHex(ct), e.ct);
            EXPECT_EQ(hexOf(r.open(ct, hex(e.aad))), e.pt);
            ++sequence;
        }
        for (const auto& x : c.exports) {
            EXPECT_EQ(hexOf(s.context.exportSecret(hex(x.context), x.length)), x.value);
            EXPECT_EQ(hexOf(r.exportSecret(hex(x.context), x.length)), x.value);
        }
        const auto shared = auth ? hpke::authDecap(suite.kem, s.enc, recipient.privateKey, sender.publicKey)
                                 : hpke::decap(suite.kem, s.enc, recipient.privateKey);
        EXPECT_EQ(hexOf(shared), c.sharedSecret);
    }
}

TEST(Hpke, PublishedSecp256k1CasesDeriveTheKeyScheduleOnBothSides) {
    ASSERT_EQ(kSecp256k1Cases.size(), 6u);
    const hpke::Suite suite{};
    for (const auto& c : kSecp256k1Cases) {
        SCOPED_TRACE(c.info);
        const hpke::KeyPair eph = hpke::deriveKeyPair(suite.kem, hex(c.ikmE));
        ASSERT_EQ(hexOf(eph.privateKey), c.skEm);
        ASSERT_EQ(toHex(eph.publicKey), c.pkEm);
        const hpke::KeyPair recipient = hpke::deriveKeyPair(suite.kem, hex(c.ikmR));
        ASSERT_EQ(hexOf(recipient.privateKey), c.skRm);
        ASSERT_EQ(toHex(recipient.publicKey), c.pkRm);
        const bool auth = c.mode == 2;
        const hpke::KeyPair sender = auth ? hpke::deriveKeyPair(suite.kem, hex(c.ikmS)) : hpke::KeyPair{};
        const hpke::Encapsulation e =
            auth ? hpke::authEncap(suite.kem, recipient.publicKey, sender.privateKey, &eph)
                 : hpke::encap(suite.kem, recipient.publicKey, &eph);
        EXPECT_EQ(toHex(e.enc), c.pkEm);
        EXPECT_EQ(hexOf(e.sharedSecret), c.sharedSecret);
        auto [s, r] = setUp(suite, recipient, auth ? &sender : nullptr, hex(c.info), eph);
        expectSchedule(s.context, c.key, c.baseNonce, c.exporterSecret);
        expectSchedule(r, c.key, c.baseNonce, c.exporterSecret);
        const Bytes ct = s.context.seal(toBytes("payjoin"), toBytes("aad"));
        EXPECT_EQ(r.open(ct, toBytes("aad")), toSecure(toBytes("payjoin")));
    }
}

TEST(Hpke, OpenRefusesTamperingTheWrongSenderAndKeysOffTheCurve) {
    const hpke::Suite suite{};
    const hpke::KeyPair recipient = hpke::generateKeyPair(suite.kem);
    const hpke::KeyPair sender = hpke::generateKeyPair(suite.kem);
    const hpke::KeyPair impostor = hpke::generateKeyPair(suite.kem);
    hpke::SenderContext s =
        hpke::setupAuthSender(suite, recipient.publicKey, toBytes("i"), sender.privateKey);
    Bytes ct = s.context.seal(toBytes("hello"));

    hpke::Context wrongSender =
        hpke::setupAuthRecipient(suite, s.enc, recipient.privateKey, toBytes("i"), impostor.publicKey);
    EXPECT_THROW(wrongSender.open(ct), CryptoError);
    hpke::Context wrongInfo =
        hpke::setupAuthRecipient(suite, s.enc, recipient.privateKey, toBytes("j"), sender.publicKey);
    EXPECT_THROW(wrongInfo.open(ct), CryptoError);

    hpke::Context r =
        hpke::setupAuthRecipient(suite, s.enc, recipient.privateKey, toBytes("i"), sender.publicKey);
    ct.back() ^= 1;
    EXPECT_THROW(r.open(ct), CryptoError);
    ct.back() ^= 1;
    // A failed open does not advance the nonce, so the genuine message still opens.
    EXPECT_EQ(r.open(ct), toSecure(toBytes("hello")));

    Bytes offCurve = recipient.publicKey;
    offCurve[64] ^= 1;
    EXPECT_THROW(hpke::setupBaseSender(suite, offCurve, {}), CryptoError);
    Bytes compressed(recipient.publicKey.begin(), recipient.publicKey.begin() + 33);
    compressed[0] = 0x02;
    EXPECT_THROW(hpke::setupBaseSender(suite, compressed, {}), CryptoError);
    // The all-zero X25519 point is a low-order key whose shared secret would be public.
    EXPECT_THROW(hpke::setupBaseSender({hpke::Kem::X25519Sha256}, Bytes(32, 0), {}), CryptoError);

    hpke::SenderContext exportOnly =
        hpke::setupBaseSender({hpke::Kem::X25519Sha256, hpke::Kdf::HkdfSha256, hpke::Aead::ExportOnly},
                              hpke::generateKeyPair(hpke::Kem::X25519Sha256).publicKey, {});
    EXPECT_THROW(exportOnly.context.seal(toBytes("x")), CryptoError);
}

} // namespace
