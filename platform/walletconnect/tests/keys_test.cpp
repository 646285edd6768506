#include "walletconnect/keys.h"

#include "sdk_oracle.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSet>

using namespace qvwc;

namespace {

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

struct Pair {
    QByteArray a; // private keys of the two peers
    QByteArray b;
};

// Fixed keys of both peers, the ends of the scalar range included.
const Pair kPairs[] = {
    {hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"),
     hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb")},
    {QByteArray(32, '\x01'), QByteArray(32, '\xfe')},
    {QByteArray(32, '\0'), QByteArray(32, '\xff')},
    {hex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4"),
     hex("4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d")},
};

} // namespace

TEST(Keys, agreeWithBothPeersAndTheSdk) {
    QJsonArray requests;
    for (const Pair& p : kPairs) {
        const X25519KeyPair a = x25519KeyPairFromPrivate(p.a);
        const X25519KeyPair b = x25519KeyPairFromPrivate(p.b);
        requests.append(QJsonObject{{"op", "publicKey"}, {"privateKey", test::hexOf(p.a)}});
        requests.append(QJsonObject{{"op", "deriveSymKey"},
                                    {"privateKey", test::hexOf(p.a)},
                                    {"publicKey", test::hexOf(b.publicKey)}});
        requests.append(QJsonObject{{"op", "deriveSymKey"},
                                    {"privateKey", test::hexOf(p.b)},
                                    {"publicKey", test::hexOf(a.publicKey)}});
        requests.append(QJsonObject{{"op", "hashKey"}, {"key", test::hexOf(deriveSymKey(p.a, b.publicKey))}});
    }
    const QJsonArray answers = test::askSdk(requests);
    ASSERT_EQ(answers.size(), requests.size());
    qsizetype n = 0;
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(test::hexOf(p.a).toStdString());
        const X25519KeyPair a = x25519KeyPairFromPrivate(p.a);
        const X25519KeyPair b = x25519KeyPairFromPrivate(p.b);
        const QByteArray ab = deriveSymKey(p.a, b.publicKey);
        EXPECT_EQ(ab, deriveSymKey(p.b, a.publicKey));
        EXPECT_EQ(answers[n++].toObject().value("publicKey").toString(), test::hexOf(a.publicKey));
        EXPECT_EQ(answers[n++].toObject().value("symKey").toString(), test::hexOf(ab));
        EXPECT_EQ(answers[n++].toObject().value("symKey").toString(), test::hexOf(ab));
        EXPECT_EQ(answers[n++].toObject().value("topic").toString(), topicOfKey(ab));
    }
    // The agreement of the first pair, as RFC 7748 gives it, goes through HKDF, never used bare.
    const QByteArray rfcShared = hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    EXPECT_NE(deriveSymKey(kPairs[0].a, x25519KeyPairFromPrivate(kPairs[0].b).publicKey), rfcShared);
    EXPECT_EQ(x25519KeyPairFromPrivate(kPairs[0].a).publicKey,
              hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
}

TEST(Keys, topicIsTheSha256OfTheKey) {
    // SHA-256 of 32 zero bytes.
    EXPECT_EQ(topicOfKey(QByteArray(32, '\0')),
              QStringLiteral("66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925"));
}

TEST(Keys, refusesUnusableKeys) {
    const QByteArray good(32, '\x07');
    struct Case {
        const char* name;
        QByteArray privateKey, publicKey;
    };
    const Case cases[] = {
        {"short private key", QByteArray(31, '\x07'), x25519KeyPairFromPrivate(good).publicKey},
        {"long public key", good, QByteArray(33, '\x09')},
        {"empty public key", good, {}},
        // Points of small order give an all-zero agreement, which would make the key public.
        {"zero point", good, QByteArray(32, '\0')},
        {"point of order 1", good, hex("0100000000000000000000000000000000000000000000000000000000000000")},
        {"point of order 8", good, hex("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            deriveSymKey(c.privateKey, c.publicKey);
            ADD_FAILURE() << "derived a key";
        } catch (const WalletConnectError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::InvalidKey);
        }
    }
    EXPECT_THROW(x25519KeyPairFromPrivate(QByteArray(16, 'x')), WalletConnectError);
}

TEST(Keys, randomKeysAreFreshAndWhole) {
    QSet<QByteArray> seen;
    for (int i = 0; i < 32; ++i) {
        const QByteArray sym = generateSymKey();
        const X25519KeyPair pair = generateX25519KeyPair();
        EXPECT_EQ(sym.size(), 32);
        EXPECT_EQ(pair.publicKey, x25519KeyPairFromPrivate(pair.privateKey).publicKey);
        seen << sym << pair.privateKey;
    }
    EXPECT_EQ(seen.size(), 64);
}

TEST(Keys, readsStrictHex) {
    EXPECT_EQ(bytesFromHex(u"00Ff", 2), hex("00ff"));
    for (QStringView bad : {u"0", u"00f", u"0g00", u"00 f", u"+0ff"})
        EXPECT_THROW(bytesFromHex(bad, 2), WalletConnectError) << bad.toString().toStdString();
}
