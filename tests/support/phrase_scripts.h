#pragma once
// The output scripts that pay the first receive key (m/<account>/0/0) of a BIP-39 phrase, for tests that
// put coins on a chain where a restore of the phrase must find them.

#include <qvcommon/bip32.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>

#include <QByteArray>
#include <QString>

#include <string_view>

namespace qv::test {

// The hex hash160 of the first receive key below an account path of the phrase.
inline QString firstReceiveKeyHash(const QString& phrase, const char* accountPath) {
    const QByteArray bytes = phrase.toUtf8();
    const qvcommon::SecureBytes seed =
        qvcommon::bip39::toSeed(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    const auto account =
        qvcommon::bip32::ExtendedKey::fromSeed(seed).derivePath(std::string_view(accountPath));
    return QString::fromStdString(
        qvcommon::toHex(qvcommon::hash160(account.derive(0).derive(0).publicKey())));
}

// Native SegWit (P2WPKH).
inline QString segwitScriptOf(const QString& phrase, const char* accountPath) {
    return QStringLiteral("0014") + firstReceiveKeyHash(phrase, accountPath);
}

// Legacy (P2PKH).
inline QString legacyScriptOf(const QString& phrase, const char* accountPath) {
    return QStringLiteral("76a914") + firstReceiveKeyHash(phrase, accountPath) + QStringLiteral("88ac");
}

} // namespace qv::test
