#pragma once
// Electrum version-2 ("segwit") seed phrases: generation, the version-digest checks and the seed.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <qvcommon/bytes.h>

#include <cstddef>
#include <functional>

namespace qv {

// The published BIP-39 English list, "abandon" .. "zoo".
const QStringList& englishWordlist();

// Exactly `count` secure random bytes; the default is the operating system's source.
using SecureBytesSource = std::function<qvcommon::SecureBytes(std::size_t count)>;

// A 24-word phrase whose version digest starts with "100". A source that fails, answers with the
// wrong number of bytes, or never yields a segwit phrase ends in a QovaException instead of a loop.
// The drawn bytes never leave wiping memory; the phrases drawn and refused are wiped.
QCoro::Task<QString> generateElectrumMnemonic(SecureBytesSource source = {});

// A new BIP-39 phrase of 16 (12 words) or 32 (24 words) bytes of entropy. A draw whose phrase is also an
// Electrum segwit phrase (about 1 in 4,096) is drawn again: restore reads such a phrase as Electrum and
// would open another wallet. A source that answers with the wrong number of bytes, or gives only such
// phrases, ends in a QovaException.
QString generateBip39Mnemonic(int entropyBytes, const SecureBytesSource& source = {});

// Keeps the lowest `bits` bits of the big-endian number the bytes spell, in place.
void maskBytes(QByteArray& bytes, int bits);
// "0"/"1" digits, 8 per byte, most significant first.
QString bufferToBin(const QByteArray& bytes);
// Masks the bytes in place, then writes floor(8·length / 11) words.
QString encode(QByteArray& bytes);

// One answer per prefix: whether the version digest (HMAC-SHA512 keyed "Seed version" over the
// normalised phrase, lower-case hex) starts with it.
QList<bool> prefixMatches(const QString& phrase, const QStringList& prefixes);
QCoro::Task<bool> checkIfMnemonicIsElectrum2(QString phrase);
// Whether the version digest starts with "100": restore takes such a phrase for an Electrum seed.
bool isElectrumSegwitPhrase(const QString& phrase);
bool matchesAnyPrefix(const QString& phrase);
// Never throws.
bool validateMnemonic(const QString& phrase);

// PBKDF2-HMAC-SHA512, 2048 rounds, 64 bytes; password the normalised phrase one byte per UTF-16 unit
// (UTF-8 for characters above U+00FF), salt "electrum" + the normalised passphrase in UTF-8.
QCoro::Task<QByteArray> mnemonicToSeedBytes(QString phrase, QString passphrase = {});

// The normalised form the digest and the seed are computed from.
QString normalizeElectrumText(const QString& text);

} // namespace qv
