#pragma once
// How PINs and wallet passwords are kept in the secure store.

#include "core/qova_exception.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QString>

namespace qv {

// A stored text that is not in the form this unit writes.
class SecretEncodingException : public QovaException {
public:
    using QovaException::QovaException;
};

// Wallet passwords have to be read back to open the wallets, so they are kept reversibly: AES-256 in
// counter mode from a zero counter block under a fixed key (the build setting QV_WALLET_PASSWORD_KEY,
// 32 hexadecimal characters whose UTF-8 bytes are the key), the UTF-8 text PKCS#7-padded to whole
// blocks, then standard base64. The fixed key only keeps the text from being read at a glance; the
// protection is the secure store. Changing the setting makes stored passwords unreadable.
QString encodeWalletPassword(const QString& password);
// Throws SecretEncodingException for text that is not valid base64, not whole blocks or not validly
// padded UTF-8.
QString decodeWalletPassword(const QString& encoded);

// The PIN and the duress PIN are only ever checked, never read back, so they are kept as a salted
// slow hash: scrypt (N = 2^15, r = 8, p = 1, about 100 ms), a 16-byte random salt and a 32-byte
// result, written as "$scrypt$ln=15,r=8,p=1$<salt>$<hash>" in unpadded base64. The work runs on a
// worker thread.
QCoro::Task<QString> hashPinCode(QString pin);
// Whether pin is the PIN that `stored` was made from, compared in constant time. Parameters are taken
// from the stored text, within bounds that keep a forged entry from exhausting memory. Throws
// SecretEncodingException for a text that is not such a hash.
QCoro::Task<bool> verifyPinCode(QString pin, QString stored);

namespace detail {
// The reversible encoding under the key whose text is given.
QString encodeWithKeyText(QByteArrayView keyText, const QString& text);
QString decodeWithKeyText(QByteArrayView keyText, const QString& encoded);
} // namespace detail

} // namespace qv
