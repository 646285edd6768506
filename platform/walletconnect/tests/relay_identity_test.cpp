#include "walletconnect/relay_identity.h"

#include "sdk_oracle.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace qvwc;

namespace {

// The published relay-token example: its seed, subject, audience, time and the token it gives.
const QByteArray kSeed =
    QByteArray::fromHex("58e0254c211b858ef7896b00e3f36beeb13d568d47c6031c4218b87718061295");
const QString kSub = QStringLiteral("c479fe5dc464e771e78b193d239a65b58d278cad1c34bfb0b5716e5bb514928e");
const QString kAud = QStringLiteral("wss://relay.walletconnect.com");
constexpr qint64 kIat = 1656910097;
constexpr qint64 kTtl = 86400;
const QString kJwt =
    QStringLiteral("eyJhbGciOiJFZERTQSIsInR5cCI6IkpXVCJ9."
                   "eyJpc3MiOiJkaWQ6a2V5Ono2TWtvZEhad25lVlJTaHRhTGY4SktZa3hwREdwMXZHWm5wR21kQnBY"
                   "OE0yZXh4SCIsInN1YiI6ImM0NzlmZTVkYzQ2NGU3NzFlNzhiMTkzZDIzOWE2NWI1OGQyNzhjYWQxYzM0YmZiMGI1N"
                   "zE2ZTViYjUxNDkyOGUiLCJh"
                   "dWQiOiJ3c3M6Ly9yZWxheS53YWxsZXRjb25uZWN0LmNvbSIsImlhdCI6MTY1NjkxMDA5NywiZXhwIjoxNjU2OTk2N"
                   "Dk3fQ.bAKl1swvwqqV_Fgw"
                   "vD4Bx3Yp987B9gTpZctyBviA-EkAuWc8iI8SyokOjkv9GJESgid4U8Tf2foCgrQp2qrxBA");

QString b64url(const QByteArray& b) {
    return QString::fromLatin1(b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

TEST(RelayIdentity, signsThePublishedExample) {
    const RelayIdentity identity = relayIdentityFromSeed(kSeed);
    EXPECT_EQ(identity.publicKey.toHex(),
              QByteArray("884ab67f787b69e534bfdba8d5beb4e719700e90ac06317ed177d49e5a33be5a"));
    EXPECT_EQ(didKeyOf(identity.publicKey),
              QStringLiteral("did:key:z6MkodHZwneVRShtaLf8JKYkxpDGp1vGZnpGmdBpX8M2exxH"));
    EXPECT_EQ(publicKeyOfDidKey(didKeyOf(identity.publicKey)), identity.publicKey);
    EXPECT_EQ(signRelayJwt(identity, kSub, kAud, kIat, kTtl), kJwt);
    const RelayJwtClaims claims = verifyRelayJwt(kJwt, kIat + 10);
    EXPECT_EQ(claims.iss, didKeyOf(identity.publicKey));
    EXPECT_EQ(claims.sub, kSub);
    EXPECT_EQ(claims.aud, kAud);
    EXPECT_EQ(claims.iat, kIat);
    EXPECT_EQ(claims.exp, kIat + kTtl);
    EXPECT_EQ(claims.publicKey, identity.publicKey);
}

// Other seeds, subjects and audiences (escapes and non-ASCII text included): the SDK's token is ours
// to the byte, it verifies ours and we verify its.
TEST(RelayIdentity, agreesWithTheSdk) {
    struct Case {
        QByteArray seed;
        QString sub, aud;
        qint64 iat, ttl;
    };
    const Case cases[] = {
        {generateRelayIdentity().seed, randomJwtSubject(), QStringLiteral("ws://127.0.0.1:40123"), 1767225600,
         3600},
        {QByteArray(32, '\0'), QStringLiteral("s"), QStringLiteral("wss://relay.example/\"q\"\\\n\t\u0001"),
         0, 1},
        {QByteArray(32, '\xff'), QStringLiteral(u"gr\u00fc\u00dfe \u20ac \U0001F600"), kAud, 4102444800,
         86400},
    };
    QJsonArray requests;
    for (const Case& c : cases) {
        requests.append(QJsonObject{{"op", "signJwt"},
                                    {"seed", test::hexOf(c.seed)},
                                    {"sub", c.sub},
                                    {"aud", c.aud},
                                    {"ttl", double(c.ttl)},
                                    {"iat", double(c.iat)}});
        requests.append(
            QJsonObject{{"op", "verifyJwt"},
                        {"jwt", signRelayJwt(relayIdentityFromSeed(c.seed), c.sub, c.aud, c.iat, c.ttl)}});
    }
    const QJsonArray answers = test::askSdk(requests);
    ASSERT_EQ(answers.size(), requests.size());
    qsizetype n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const RelayIdentity identity = relayIdentityFromSeed(c.seed);
        const QJsonObject signedBySdk = answers[n++].toObject();
        const QJsonObject verifiedBySdk = answers[n++].toObject();
        ASSERT_TRUE(signedBySdk.value("ok").toBool()) << signedBySdk.value("error").toString().toStdString();
        EXPECT_EQ(signedBySdk.value("publicKey").toString(), test::hexOf(identity.publicKey));
        EXPECT_EQ(signedBySdk.value("did").toString(), didKeyOf(identity.publicKey));
        EXPECT_EQ(signRelayJwt(identity, c.sub, c.aud, c.iat, c.ttl).toStdString(),
                  signedBySdk.value("jwt").toString().toStdString());
        const RelayJwtClaims claims = verifyRelayJwt(signedBySdk.value("jwt").toString(), c.iat);
        EXPECT_EQ(claims.sub, c.sub);
        EXPECT_EQ(claims.aud, c.aud);
        EXPECT_TRUE(verifiedBySdk.value("valid").toBool());
        EXPECT_EQ(verifiedBySdk.value("payload").toObject().value("iss").toString(),
                  didKeyOf(identity.publicKey));
    }
}

TEST(RelayIdentity, refusesBadTokens) {
    const QStringList parts = kJwt.split(u'.');
    const RelayIdentity other = relayIdentityFromSeed(QByteArray(32, '\x09'));
    const QString otherSignature = signRelayJwt(other, kSub, kAud, kIat, kTtl).split(u'.').at(2);
    const QString header = parts[0], payload = parts[1], signature = parts[2];
    auto withPayload = [&](const QByteArray& json) {
        const QString body = header + u'.' + b64url(json);
        return body + u'.' + signature;
    };
    QString flipped = signature;
    flipped[10] = flipped[10] == u'A' ? u'B' : u'A';
    const QString iss = didKeyOf(relayIdentityFromSeed(kSeed).publicKey);
    struct Case {
        const char* name;
        QString jwt;
        qint64 now;
        const char* why;
    };
    const Case cases[] = {
        {"two parts", header + u'.' + payload, kIat, "three parts"},
        {"four parts", kJwt + QStringLiteral(".x"), kIat, "three parts"},
        {"alg none", b64url(R"({"alg":"none","typ":"JWT"})") + u'.' + payload + u'.' + signature, kIat,
         "not an EdDSA"},
        {"header not JSON", b64url("{") + u'.' + payload + u'.' + signature, kIat,
         "header is not a JSON object"},
        {"header not base64url", QStringLiteral("ey+J.") + payload + u'.' + signature, kIat,
         "header is not base64url"},
        {"padded signature", kJwt + QStringLiteral("=="), kIat, "signature is not base64url"},
        {"flipped signature", header + u'.' + payload + u'.' + flipped, kIat, "does not check"},
        {"another key's signature", header + u'.' + payload + u'.' + otherSignature, kIat, "does not check"},
        {"short signature", header + u'.' + payload + u'.' + signature.left(40), kIat, "not 64 bytes"},
        {"changed audience",
         withPayload(QStringLiteral(R"({"iss":"%1","sub":"%2","aud":"wss://evil","iat":%3,"exp":%4})")
                         .arg(iss, kSub)
                         .arg(kIat)
                         .arg(kIat + kTtl)
                         .toUtf8()),
         kIat, "does not check"},
        {"expired", kJwt, kIat + kTtl, "has expired"},
        {"exp as text",
         withPayload(
             QStringLiteral(R"({"iss":"%1","sub":"s","aud":"a","iat":1,"exp":"2"})").arg(iss).toUtf8()),
         0, "\"exp\" is not a time"},
        {"fractional iat",
         withPayload(
             QStringLiteral(R"({"iss":"%1","sub":"s","aud":"a","iat":1.5,"exp":2})").arg(iss).toUtf8()),
         0, "\"iat\" is not a time"},
        {"no sub", withPayload(QStringLiteral(R"({"iss":"%1","aud":"a","iat":1,"exp":2})").arg(iss).toUtf8()),
         0, "\"sub\" is not a text"},
        {"iss not did:key", withPayload(R"({"iss":"did:web:x","sub":"s","aud":"a","iat":1,"exp":2})"), 0,
         "not an ed25519 did:key"},
        {"too long", kJwt + QString(kMaxJwtLength, u'A'), kIat, "too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            verifyRelayJwt(c.jwt, c.now);
            ADD_FAILURE() << "accepted";
        } catch (const WalletConnectError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::InvalidJwt);
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

TEST(RelayIdentity, readsOnlyEd25519DidKeys) {
    const QByteArray key = relayIdentityFromSeed(kSeed).publicKey;
    const QString did = didKeyOf(key);
    // An X25519 key's did:key (0xec 0x01) and other methods are not a relay identity.
    for (const QString& bad : {QStringLiteral("did:key:z6LSbysY2xFMRpGMhb7tFTLMpeuPRaqaWM1yECx2AtzE3KCc"),
                               QStringLiteral("did:web:example.com"), did.left(did.size() - 1), did + u'1',
                               did.left(20) + u'0' + did.mid(21), QString()})
        EXPECT_THROW(publicKeyOfDidKey(bad), WalletConnectError) << bad.toStdString();
    EXPECT_THROW(relayIdentityFromSeed(QByteArray(31, 's')), WalletConnectError);
    EXPECT_THROW(signRelayJwt(relayIdentityFromSeed(kSeed), kSub, kAud, kIat, 0), WalletConnectError);
    EXPECT_NE(randomJwtSubject(), randomJwtSubject());
    EXPECT_EQ(randomJwtSubject().size(), 64);
}

// Every cut of the token and every single-character change is refused as a token, never accepted and
// never another failure.
TEST(RelayIdentity, cutsAndChangesAreRefused) {
    const QString replacements = QStringLiteral(".=_-A0+/\u0000\u00e9");
    for (qsizetype i = 0; i < kJwt.size(); ++i) {
        QList<QString> variants{kJwt.left(i)};
        for (QChar r : replacements)
            if (kJwt[i] != r) {
                QString changed = kJwt;
                changed[i] = r;
                variants.append(changed);
            }
        for (const QString& v : variants) {
            try {
                verifyRelayJwt(v, kIat);
                // base64url's last character carries spare bits: only there may a change leave the bytes alone.
                EXPECT_TRUE(v.size() == kJwt.size() && v.chopped(1) == kJwt.chopped(1)) << v.toStdString();
            } catch (const WalletConnectError& e) {
                EXPECT_EQ(e.kind(), ErrorKind::InvalidJwt);
            }
        }
    }
}
