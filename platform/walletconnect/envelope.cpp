#include "walletconnect/envelope.h"

#include "walletconnect/keys.h"

#include <sodium.h>

#include <pthread.h>

#include <atomic>
#include <cstring>

namespace qvwc {

namespace {

constexpr qsizetype kTypeBytes = 1;

qsizetype headerBytes(EnvelopeType type) {
    return kTypeBytes + (type == EnvelopeType::Type1 ? kKeyBytes : 0) + kIvBytes;
}

// Base64 of the largest type 1 envelope, padded.
constexpr qsizetype kMaxWireLength =
    (kTypeBytes + kKeyBytes + kIvBytes + kMaxPlaintextBytes + kTagBytes + 2) / 3 * 4;

const unsigned char* ubytes(const char* p) {
    return reinterpret_cast<const unsigned char*>(p);
}

void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not start");
}

// IVs come from the system's generator in batches: one call costs as much as sealing a kilobyte. An IV
// is public; what matters is that none is used twice, so a forked child drops the IVs it inherited.
std::atomic<unsigned> g_forks{0};

struct IvPool {
    unsigned char bytes[kIvBytes * 96];
    std::size_t used = sizeof bytes;
    unsigned forks = 0;
};

void nextIv(unsigned char* iv) {
    static const int registered = pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); });
    (void)registered;
    thread_local IvPool pool;
    const unsigned forks = g_forks.load(std::memory_order_relaxed);
    if (pool.used == sizeof pool.bytes || pool.forks != forks) {
        randombytes_buf(pool.bytes, sizeof pool.bytes);
        pool.used = 0;
        pool.forks = forks;
    }
    std::memcpy(iv, pool.bytes + pool.used, kIvBytes);
    sodium_memzero(pool.bytes + pool.used, kIvBytes);
    pool.used += kIvBytes;
}

void requireKey(const QByteArray& key, const char* what) {
    if (key.size() != kKeyBytes)
        fail(ErrorKind::InvalidKey,
             QStringLiteral("%1 is %2 bytes, not 32").arg(QLatin1String(what)).arg(key.size()));
}

EnvelopeType typeOf(QByteArrayView serialized) {
    if (serialized.isEmpty())
        fail(ErrorKind::InvalidEnvelope, QStringLiteral("the envelope is empty"));
    const auto tp = static_cast<quint8>(serialized[0]);
    if (tp != 0 && tp != 1)
        fail(ErrorKind::InvalidEnvelope, QStringLiteral("envelope type %1 is not supported").arg(tp));
    const auto type = static_cast<EnvelopeType>(tp);
    const qsizetype minimum = headerBytes(type) + kTagBytes;
    if (serialized.size() < minimum)
        fail(ErrorKind::InvalidEnvelope, QStringLiteral("a type %1 envelope of %2 bytes is shorter than %3")
                                             .arg(tp)
                                             .arg(serialized.size())
                                             .arg(minimum));
    if (serialized.size() > minimum + kMaxPlaintextBytes)
        fail(ErrorKind::InvalidEnvelope,
             QStringLiteral("the envelope is larger than %1 bytes").arg(minimum + kMaxPlaintextBytes));
    return type;
}

} // namespace

QByteArray sealWithIv(EnvelopeType type, const QByteArray& symKey, const QByteArray& senderPublicKey,
                      QByteArrayView plaintext, QByteArrayView iv) {
    ensureSodium();
    if (type != EnvelopeType::Type0 && type != EnvelopeType::Type1)
        fail(ErrorKind::InvalidEnvelope, QStringLiteral("only type 0 and type 1 envelopes are sealed"));
    requireKey(symKey, "the symmetric key");
    if (type == EnvelopeType::Type1)
        requireKey(senderPublicKey, "the sender's public key");
    else if (!senderPublicKey.isEmpty())
        fail(ErrorKind::InvalidKey, QStringLiteral("a type 0 envelope carries no public key"));
    if (iv.size() != kIvBytes)
        fail(ErrorKind::InvalidEnvelope, QStringLiteral("the IV is %1 bytes, not 12").arg(iv.size()));
    if (plaintext.size() > kMaxPlaintextBytes)
        fail(ErrorKind::InvalidEnvelope,
             QStringLiteral("the message is larger than %1 bytes").arg(kMaxPlaintextBytes));

    const qsizetype header = headerBytes(type);
    QByteArray out(header + plaintext.size() + kTagBytes, Qt::Uninitialized);
    char* p = out.data();
    *p++ = static_cast<char>(type);
    if (type == EnvelopeType::Type1) {
        memcpy(p, senderPublicKey.constData(), kKeyBytes);
        p += kKeyBytes;
    }
    memcpy(p, iv.data(), kIvBytes);
    unsigned long long sealedLength = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(out.data() + header), &sealedLength, ubytes(plaintext.data()),
        plaintext.size(), nullptr, 0, nullptr, ubytes(iv.data()), ubytes(symKey.constData()));
    return out;
}

QByteArray sealType0(const QByteArray& symKey, QByteArrayView plaintext) {
    ensureSodium();
    unsigned char iv[kIvBytes];
    nextIv(iv);
    return sealWithIv(EnvelopeType::Type0, symKey, {}, plaintext,
                      QByteArrayView(reinterpret_cast<const char*>(iv), kIvBytes));
}

QByteArray sealType1(const QByteArray& symKey, const QByteArray& senderPublicKey, QByteArrayView plaintext) {
    ensureSodium();
    unsigned char iv[kIvBytes];
    nextIv(iv);
    return sealWithIv(EnvelopeType::Type1, symKey, senderPublicKey, plaintext,
                      QByteArrayView(reinterpret_cast<const char*>(iv), kIvBytes));
}

EnvelopeHeader readEnvelopeHeader(QByteArrayView serialized) {
    EnvelopeHeader header;
    header.type = typeOf(serialized);
    if (header.type == EnvelopeType::Type1)
        header.senderPublicKey = serialized.sliced(kTypeBytes, kKeyBytes).toByteArray();
    return header;
}

QByteArray openEnvelope(QByteArrayView serialized, const QByteArray& symKey) {
    ensureSodium();
    const EnvelopeType type = typeOf(serialized);
    requireKey(symKey, "the symmetric key");
    const qsizetype header = headerBytes(type);
    const char* iv = serialized.data() + header - kIvBytes;
    const qsizetype sealedLength = serialized.size() - header;
    QByteArray plaintext(sealedLength - kTagBytes, Qt::Uninitialized);
    unsigned long long plaintextLength = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plaintext.data()),
                                                  &plaintextLength, nullptr,
                                                  ubytes(serialized.data() + header), sealedLength, nullptr,
                                                  0, ubytes(iv), ubytes(symKey.constData())) != 0)
        fail(ErrorKind::DecryptionFailed, QStringLiteral("the envelope does not open with this key"));
    return plaintext;
}

QByteArray openType1Envelope(QByteArrayView serialized, const QByteArray& receiverPrivateKey) {
    const EnvelopeHeader header = readEnvelopeHeader(serialized);
    if (header.type != EnvelopeType::Type1)
        fail(ErrorKind::InvalidEnvelope, QStringLiteral("a type 1 envelope was expected"));
    return openEnvelope(serialized, deriveSymKey(receiverPrivateKey, header.senderPublicKey));
}

QString envelopeToWire(QByteArrayView serialized) {
    return QString::fromLatin1(serialized.toByteArray().toBase64());
}

QByteArray envelopeFromWire(QStringView text) {
    if (text.size() > kMaxWireLength)
        fail(ErrorKind::InvalidEnvelope,
             QStringLiteral("the envelope text is longer than %1 characters").arg(kMaxWireLength));
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            fail(ErrorKind::InvalidEnvelope, QStringLiteral("the envelope text is not base64"));
    auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        fail(ErrorKind::InvalidEnvelope, QStringLiteral("the envelope text is not base64"));
    return std::move(decoded.decoded);
}

} // namespace qvwc
