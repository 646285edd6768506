#include "walletconnect/relay_identity.h"

#include <sodium.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace qvwc {

namespace {

constexpr char kBase58Alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr unsigned char kEd25519Multicodec[] = {0xed, 0x01};
const QString kHeader = QStringLiteral(R"({"alg":"EdDSA","typ":"JWT"})");

void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not start");
}

[[noreturn]] void badJwt(const QString& why) {
    fail(ErrorKind::InvalidJwt, QStringLiteral("relay token refused: ") + why);
}

QString base58(QByteArrayView data) {
    std::vector<unsigned char> digits; // little-endian base-58 digits
    for (char byte : data) {
        unsigned carry = static_cast<unsigned char>(byte);
        for (unsigned char& digit : digits) {
            carry += static_cast<unsigned>(digit) << 8;
            digit = static_cast<unsigned char>(carry % 58);
            carry /= 58;
        }
        while (carry) {
            digits.push_back(static_cast<unsigned char>(carry % 58));
            carry /= 58;
        }
    }
    QString out;
    for (qsizetype i = 0; i < data.size() && data[i] == 0; ++i)
        out.append(u'1');
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        out.append(QLatin1Char(kBase58Alphabet[*it]));
    return out;
}

std::optional<QByteArray> unbase58(QStringView text) {
    std::vector<unsigned char> bytes; // little-endian
    for (QChar c : text) {
        const char* at =
            c.unicode() < 0x80 ? strchr(kBase58Alphabet, static_cast<char>(c.unicode())) : nullptr;
        if (!at || c.unicode() == 0)
            return std::nullopt;
        unsigned carry = static_cast<unsigned>(at - kBase58Alphabet);
        for (unsigned char& byte : bytes) {
            carry += static_cast<unsigned>(byte) * 58;
            byte = static_cast<unsigned char>(carry & 0xff);
            carry >>= 8;
        }
        while (carry) {
            bytes.push_back(static_cast<unsigned char>(carry & 0xff));
            carry >>= 8;
        }
    }
    QByteArray out;
    for (qsizetype i = 0; i < text.size() && text[i] == u'1'; ++i)
        out.append('\0');
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        out.append(static_cast<char>(*it));
    return out;
}

// JSON.stringify's form of a string, so that our token's bytes are the ones any peer would sign.
QString jsonString(const QString& s) {
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A surrogate pair is one character and is kept; only a lone half is escaped.
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += c;
            out += s[++i];
            continue;
        }
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\b':
            out += QStringLiteral("\\b");
            break;
        case '\f':
            out += QStringLiteral("\\f");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.isSurrogate())
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

QByteArray base64Url(const QByteArray& data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray unbase64Url(QStringView segment, const char* what) {
    for (QChar c : segment)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_')
            badJwt(QStringLiteral("its %1 is not base64url").arg(QLatin1String(what)));
    auto decoded = QByteArray::fromBase64Encoding(
        segment.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        badJwt(QStringLiteral("its %1 is not base64url").arg(QLatin1String(what)));
    return std::move(decoded.decoded);
}

QJsonObject jsonObject(QStringView segment, const char* what) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(unbase64Url(segment, what), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        badJwt(QStringLiteral("its %1 is not a JSON object").arg(QLatin1String(what)));
    return document.object();
}

// Whole seconds only: a fraction, a string or a number past 2^53 is not a time.
qint64 seconds(const QJsonObject& payload, const QString& name) {
    const QJsonValue value = payload.value(name);
    const double d = value.toDouble(-1);
    if (!value.isDouble() || d < 0 || d > 9007199254740991.0 ||
        d != static_cast<double>(static_cast<qint64>(d)))
        badJwt(QStringLiteral("its \"%1\" is not a time in seconds").arg(name));
    return static_cast<qint64>(d);
}

QString text(const QJsonObject& payload, const QString& name) {
    const QJsonValue value = payload.value(name);
    if (!value.isString() || value.toString().isEmpty())
        badJwt(QStringLiteral("its \"%1\" is not a text").arg(name));
    return value.toString();
}

} // namespace

RelayIdentity generateRelayIdentity() {
    ensureSodium();
    QByteArray seed(crypto_sign_SEEDBYTES, Qt::Uninitialized);
    randombytes_buf(seed.data(), seed.size());
    return relayIdentityFromSeed(seed);
}

RelayIdentity relayIdentityFromSeed(const QByteArray& seed) {
    ensureSodium();
    if (seed.size() != crypto_sign_SEEDBYTES)
        fail(ErrorKind::InvalidKey,
             QStringLiteral("the relay key seed is %1 bytes, not 32").arg(seed.size()));
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey, reinterpret_cast<const unsigned char*>(seed.constData()));
    sodium_memzero(secretKey, sizeof secretKey);
    return {seed, QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey)};
}

QString didKeyOf(const QByteArray& ed25519PublicKey) {
    if (ed25519PublicKey.size() != crypto_sign_PUBLICKEYBYTES)
        fail(ErrorKind::InvalidKey, QStringLiteral("an ed25519 public key is 32 bytes"));
    QByteArray multicodec(reinterpret_cast<const char*>(kEd25519Multicodec), sizeof kEd25519Multicodec);
    multicodec += ed25519PublicKey;
    return QStringLiteral("did:key:z") + base58(multicodec);
}

QByteArray publicKeyOfDidKey(QStringView did) {
    if (!did.startsWith(u"did:key:z") || did.size() > 64)
        fail(ErrorKind::InvalidKey, QStringLiteral("not a base58btc did:key"));
    const std::optional<QByteArray> multicodec = unbase58(did.sliced(9));
    if (!multicodec || multicodec->size() != 2 + crypto_sign_PUBLICKEYBYTES ||
        static_cast<unsigned char>(multicodec->at(0)) != kEd25519Multicodec[0] ||
        static_cast<unsigned char>(multicodec->at(1)) != kEd25519Multicodec[1])
        fail(ErrorKind::InvalidKey, QStringLiteral("not the did:key of an ed25519 key"));
    return multicodec->sliced(2);
}

QString randomJwtSubject() {
    ensureSodium();
    QByteArray bytes(32, Qt::Uninitialized);
    randombytes_buf(bytes.data(), bytes.size());
    return QString::fromLatin1(bytes.toHex());
}

QString signRelayJwt(const RelayIdentity& identity, const QString& subject, const QString& audience,
                     qint64 issuedAt, qint64 ttlSeconds) {
    ensureSodium();
    const RelayIdentity checked = relayIdentityFromSeed(identity.seed);
    if (ttlSeconds <= 0 || issuedAt < 0)
        fail(ErrorKind::InvalidJwt, QStringLiteral("a relay token needs a time of issue and a lifetime"));
    // The claims in this order, as the relay's other clients write them.
    const QString payload = QStringLiteral("{\"iss\":") + jsonString(didKeyOf(checked.publicKey)) +
                            QStringLiteral(",\"sub\":") + jsonString(subject) + QStringLiteral(",\"aud\":") +
                            jsonString(audience) + QStringLiteral(",\"iat\":") + QString::number(issuedAt) +
                            QStringLiteral(",\"exp\":") + QString::number(issuedAt + ttlSeconds) + u'}';
    const QByteArray signingInput = base64Url(kHeader.toUtf8()) + '.' + base64Url(payload.toUtf8());

    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey,
                             reinterpret_cast<const unsigned char*>(checked.seed.constData()));
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(signingInput.constData()),
                         signingInput.size(), secretKey);
    sodium_memzero(secretKey, sizeof secretKey);
    return QString::fromLatin1(signingInput + '.' + base64Url(signature));
}

RelayJwtClaims verifyRelayJwt(QStringView jwt, qint64 now) {
    ensureSodium();
    if (jwt.size() > kMaxJwtLength)
        badJwt(QStringLiteral("it is too long"));
    const QList<QStringView> parts = jwt.split(u'.');
    if (parts.size() != 3)
        badJwt(QStringLiteral("it is not three parts"));
    const QJsonObject header = jsonObject(parts[0], "header");
    if (header.value(QStringLiteral("alg")) != QStringLiteral("EdDSA") ||
        header.value(QStringLiteral("typ")) != QStringLiteral("JWT"))
        badJwt(QStringLiteral("it is not an EdDSA JWT"));
    const QJsonObject payload = jsonObject(parts[1], "payload");
    RelayJwtClaims claims;
    claims.iss = text(payload, QStringLiteral("iss"));
    claims.sub = text(payload, QStringLiteral("sub"));
    claims.aud = text(payload, QStringLiteral("aud"));
    claims.iat = seconds(payload, QStringLiteral("iat"));
    claims.exp = seconds(payload, QStringLiteral("exp"));
    try {
        claims.publicKey = publicKeyOfDidKey(claims.iss);
    } catch (const WalletConnectError&) {
        badJwt(QStringLiteral("its issuer is not an ed25519 did:key"));
    }
    const QByteArray signature = unbase64Url(parts[2], "signature");
    if (signature.size() != crypto_sign_BYTES)
        badJwt(QStringLiteral("its signature is not 64 bytes"));
    const QByteArray signingInput = jwt.first(parts[0].size() + 1 + parts[1].size()).toLatin1();
    if (crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(signature.constData()),
            reinterpret_cast<const unsigned char*>(signingInput.constData()), signingInput.size(),
            reinterpret_cast<const unsigned char*>(claims.publicKey.constData())) != 0)
        badJwt(QStringLiteral("its signature does not check with its issuer's key"));
    if (claims.exp <= claims.iat)
        badJwt(QStringLiteral("it expires before it was issued"));
    if (now >= claims.exp)
        badJwt(QStringLiteral("it has expired"));
    return claims;
}

} // namespace qvwc
