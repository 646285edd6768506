#include "secrets/encrypt.h"

#include <qvcommon/bytes.h>
#include <qvcommon/cipher.h>
#include <qvcommon/hash.h>
#include <qvcommon/random.h>
#include <qvcommon/thread_state.h>

#include <QCoroFuture>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/crypto.h>

#include <array>
#include <optional>

#ifndef QV_WALLET_PASSWORD_KEY
#error "QV_WALLET_PASSWORD_KEY must name the 32-character key text of wallet passwords"
#endif

namespace qv {
namespace {

constexpr char kWalletPasswordKey[] = QV_WALLET_PASSWORD_KEY;
static_assert(sizeof(kWalletPasswordKey) == 33, "QV_WALLET_PASSWORD_KEY must be 32 characters");

const std::array<std::uint8_t, qvcommon::kAesBlockSize> kZeroCounter{};

qvcommon::SecureBytes utf8(const QString& text) {
    QByteArray bytes = text.toUtf8();
    qvcommon::SecureBytes out(bytes.begin(), bytes.end());
    qvcommon::secureWipe(bytes.data(), std::size_t(bytes.size()));
    return out;
}

qvcommon::ByteView bytesOf(QByteArrayView view) {
    return {reinterpret_cast<const std::uint8_t*>(view.data()), std::size_t(view.size())};
}

// ---- PIN hash ----

constexpr int kLogN = 15;
constexpr int kR = 8;
constexpr int kP = 1;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kHashSize = 32;

struct PinHash {
    int logN;
    int r;
    int p;
    QByteArray salt;
    QByteArray hash;
};

QByteArray base64(QByteArrayView bytes) {
    return bytes.toByteArray().toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
}

PinHash parsePinHash(const QString& stored) {
    static const QRegularExpression form(
        QStringLiteral(R"(^\$scrypt\$ln=(\d{1,2}),r=(\d{1,2}),p=(\d)\$([A-Za-z0-9+/]*)\$([A-Za-z0-9+/]+)$)"));
    const QRegularExpressionMatch match = form.match(stored);
    const auto bad = [] {
        return SecretEncodingException(QStringLiteral("The stored PIN is not a PIN hash"));
    };
    if (!match.hasMatch())
        throw bad();
    PinHash h{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(), {}, {}};
    const auto decode = [&](const QString& text) {
        auto result = QByteArray::fromBase64Encoding(
            text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            throw bad();
        return *result;
    };
    h.salt = decode(match.captured(4));
    h.hash = decode(match.captured(5));
    // Bounds on the work a stored text may ask for: at most 2^20 rounds and 256 MiB.
    const qint64 memory = qint64(128) * h.r * (qint64(1) << h.logN);
    if (h.logN < 1 || h.logN > 20 || h.r < 1 || h.p < 1 || h.p > 4 || memory > (qint64(256) << 20) ||
        h.salt.size() > 64 || h.hash.size() < 16 || h.hash.size() > 64)
        throw bad();
    return h;
}

// Runs scrypt on a worker thread; none when it failed there.
QCoro::Task<std::optional<qvcommon::SecureBytes>> scryptOnWorker(qvcommon::SecureBytes pin, QByteArray salt,
                                                                 int logN, int r, int p, std::size_t outLen) {
    QFuture<std::optional<qvcommon::SecureBytes>> future = QtConcurrent::run(
        [pin = std::move(pin), salt, logN, r, p, outLen]() -> std::optional<qvcommon::SecureBytes> {
            const qvcommon::ThreadCryptoStateRelease release;
            try {
                return qvcommon::scrypt(pin, bytesOf(salt), std::uint64_t(1) << logN, std::uint32_t(r),
                                        std::uint32_t(p), outLen);
            } catch (...) {
                return std::nullopt;
            }
        });
    co_return co_await future;
}

} // namespace

namespace detail {

QString encodeWithKeyText(QByteArrayView keyText, const QString& text) {
    qvcommon::SecureBytes padded = utf8(text);
    const std::size_t pad = qvcommon::kAesBlockSize - padded.size() % qvcommon::kAesBlockSize;
    padded.insert(padded.end(), pad, std::uint8_t(pad));
    const qvcommon::Bytes cipher = qvcommon::aesCtrEncrypt(bytesOf(keyText), kZeroCounter, padded);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(cipher.data()), qsizetype(cipher.size())).toBase64());
}

QString decodeWithKeyText(QByteArrayView keyText, const QString& encoded) {
    const auto bad = [] {
        return SecretEncodingException(
            QStringLiteral("The stored wallet password is not in the expected form"));
    };
    const auto cipher =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!cipher || (*cipher).isEmpty() || (*cipher).size() % qsizetype(qvcommon::kAesBlockSize) != 0)
        throw bad();
    const qvcommon::SecureBytes plain =
        qvcommon::aesCtrDecrypt(bytesOf(keyText), kZeroCounter, bytesOf(*cipher));
    const std::size_t pad = plain.back();
    if (pad == 0 || pad > qvcommon::kAesBlockSize)
        throw bad();
    for (std::size_t i = plain.size() - pad; i < plain.size(); ++i) {
        if (plain[i] != pad)
            throw bad();
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text =
        decoder(QByteArrayView(reinterpret_cast<const char*>(plain.data()), qsizetype(plain.size() - pad)));
    if (decoder.hasError())
        throw bad();
    return text;
}

} // namespace detail

QString encodeWalletPassword(const QString& password) {
    return detail::encodeWithKeyText(QByteArrayView(kWalletPasswordKey, 32), password);
}

QString decodeWalletPassword(const QString& encoded) {
    return detail::decodeWithKeyText(QByteArrayView(kWalletPasswordKey, 32), encoded);
}

QCoro::Task<QString> hashPinCode(QString pin) {
    const qvcommon::SecureBytes saltBytes = qvcommon::secureRandom(kSaltSize);
    const QByteArray salt(reinterpret_cast<const char*>(saltBytes.data()), qsizetype(saltBytes.size()));
    const std::optional<qvcommon::SecureBytes> hash =
        co_await scryptOnWorker(utf8(pin), salt, kLogN, kR, kP, kHashSize);
    if (!hash)
        throw QovaException(QStringLiteral("The PIN could not be hashed"));
    const QByteArray hashText =
        base64(QByteArrayView(reinterpret_cast<const char*>(hash->data()), qsizetype(hash->size())));
    co_return QStringLiteral("$scrypt$ln=%1,r=%2,p=%3$%4$%5")
        .arg(kLogN)
        .arg(kR)
        .arg(kP)
        .arg(QString::fromLatin1(base64(salt)), QString::fromLatin1(hashText));
}

QCoro::Task<bool> verifyPinCode(QString pin, QString stored) {
    const PinHash h = parsePinHash(stored);
    const std::optional<qvcommon::SecureBytes> hash =
        co_await scryptOnWorker(utf8(pin), h.salt, h.logN, h.r, h.p, std::size_t(h.hash.size()));
    if (!hash)
        throw QovaException(QStringLiteral("The PIN could not be checked"));
    co_return CRYPTO_memcmp(hash->data(), h.hash.constData(), hash->size()) == 0;
}

} // namespace qv
