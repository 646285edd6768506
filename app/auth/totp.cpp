#include "auth/totp.h"

#include "core/qova_exception.h"

#include <qvcommon/hash.h>
#include <qvcommon/random.h>

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <openssl/crypto.h>

namespace qv {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

int base32Value(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return u - u'A';
    if (u >= u'2' && u <= u'7')
        return u - u'2' + 26;
    return -1;
}
} // namespace

namespace detail {

QString base32Encode(qvcommon::ByteView bytes) {
    QString out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::uint8_t b : bytes) {
        buffer = (buffer << 8) | b;
        bits += 8;
        while (bits >= 5) {
            out += QLatin1Char(kAlphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    if (bits > 0)
        out += QLatin1Char(kAlphabet[(buffer << (5 - bits)) & 31]);
    while (out.size() % 8 != 0)
        out += QLatin1Char('=');
    return out;
}

qvcommon::SecureBytes base32Decode(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char('='))
        --end;
    qvcommon::SecureBytes out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const int v = base32Value(text[i]);
        if (v < 0)
            throw FormatException(QStringLiteral("Invalid Base32 characters"));
        buffer = (buffer << 5) | static_cast<std::uint32_t>(v);
        bits += 5;
        if (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(buffer >> (bits - 8)));
            bits -= 8;
        }
    }
    return out;
}

QString hotp(qvcommon::ByteView key, std::uint64_t counter, TotpHash hash, int digits) {
    const auto message = intToBytelist(counter);
    qvcommon::SecureBytes digest;
    switch (hash) {
    case TotpHash::sha1: {
        // Only for the published SHA-1 vectors; the codes the wallet uses are SHA-512.
        QMessageAuthenticationCode mac(QCryptographicHash::Sha1,
                                       QByteArray(reinterpret_cast<const char*>(key.data()), key.size()));
        mac.addData(reinterpret_cast<const char*>(message.data()), message.size());
        const QByteArray r = mac.result();
        digest.assign(r.begin(), r.end());
        break;
    }
    case TotpHash::sha256: {
        const auto r = qvcommon::hmacSha256(key, message);
        digest.assign(r.begin(), r.end());
        break;
    }
    case TotpHash::sha512: {
        const auto r = qvcommon::hmacSha512(key, message);
        digest.assign(r.begin(), r.end());
        break;
    }
    }
    const std::size_t offset = digest.back() & 0x0f;
    const std::uint32_t binary = (static_cast<std::uint32_t>(digest[offset] & 0x7f) << 24) |
                                 (static_cast<std::uint32_t>(digest[offset + 1]) << 16) |
                                 (static_cast<std::uint32_t>(digest[offset + 2]) << 8) |
                                 static_cast<std::uint32_t>(digest[offset + 3]);
    std::uint32_t modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    return QStringLiteral("%1").arg(binary % modulus, digits, 10, QLatin1Char('0'));
}

} // namespace detail

QString generateRandomBase32SecretKey() {
    const qvcommon::SecureBytes bytes = qvcommon::secureRandom(16);
    return detail::base32Encode(bytes);
}

qint64 timeFormat(const QDateTime& time) {
    // Whole seconds since the epoch (the millisecond count without its last three digits).
    return time.toMSecsSinceEpoch() / 1000 / kTotpStepSeconds;
}

std::array<std::uint8_t, 8> intToBytelist(std::uint64_t value) {
    std::array<std::uint8_t, 8> out{};
    for (int i = 7; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value & 0xff);
        value >>= 8;
    }
    return out;
}

QString generateOTP(qint64 counter, const QString& secret) {
    const qvcommon::SecureBytes key = detail::base32Decode(secret);
    return detail::hotp(key, static_cast<std::uint64_t>(counter), detail::TotpHash::sha512, kTotpDigits);
}

bool verify(const QString& code, const QString& secret, const QDateTime& now) {
    const QString expected = generateOTP(timeFormat(now), secret);
    const QByteArray a = code.toUtf8();
    const QByteArray b = expected.toUtf8();
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size())) == 0;
}

} // namespace qv
