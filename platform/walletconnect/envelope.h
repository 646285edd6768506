#pragma once
// Typed envelopes, ChaCha20-Poly1305 (IETF, 12-byte IV, 16-byte tag): type 0 is tp + iv + sealbox for
// peers that share a key, type 1 is tp + pk + iv + sealbox where pk is the sender's X25519 public key,
// from which the receiver derives the key. Base64 (with padding) on the wire.

#include "walletconnect/errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qvwc {

enum class EnvelopeType : quint8 { Type0 = 0, Type1 = 1 };

inline constexpr qsizetype kIvBytes = 12;
inline constexpr qsizetype kTagBytes = 16;
// No JSON-RPC body of this protocol comes near this; anything larger is refused unread.
inline constexpr qsizetype kMaxPlaintextBytes = 1 << 20;

struct EnvelopeHeader {
    EnvelopeType type = EnvelopeType::Type0;
    QByteArray senderPublicKey; // type 1 only
};

// Sealed with a fresh random IV; an InvalidKey error for a key that is not 32 bytes, an InvalidEnvelope
// error for a plaintext above the cap.
QByteArray sealType0(const QByteArray& symKey, QByteArrayView plaintext);
QByteArray sealType1(const QByteArray& symKey, const QByteArray& senderPublicKey, QByteArrayView plaintext);
// The same with a given IV, for known-answer checks against other implementations; never reuse an IV
// with a key.
QByteArray sealWithIv(EnvelopeType type, const QByteArray& symKey, const QByteArray& senderPublicKey,
                      QByteArrayView plaintext, QByteArrayView iv);

// The type and sender key of a serialized envelope, for choosing the key; an InvalidEnvelope error for an
// unknown type or an envelope too short or too long for its type.
EnvelopeHeader readEnvelopeHeader(QByteArrayView serialized);

// The plaintext; InvalidEnvelope as above, DecryptionFailed when the tag does not check with this key.
QByteArray openEnvelope(QByteArrayView serialized, const QByteArray& symKey);
// Opens a type 1 envelope with the key derived from our private key and the sender key it carries.
QByteArray openType1Envelope(QByteArrayView serialized, const QByteArray& receiverPrivateKey);

QString envelopeToWire(QByteArrayView serialized);
// Strict base64, padded or not; an InvalidEnvelope error for other characters or text above the cap.
QByteArray envelopeFromWire(QStringView text);

} // namespace qvwc
