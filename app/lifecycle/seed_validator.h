#pragma once
// Which word list a restore phrase is checked against, and when a typed phrase is good enough to
// enable the restore button (no checksum here: the derivation probe and the engines examine it later).

#include "core/wallet_type.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

class SeedValidator {
public:
    // Monero: the proxy's list of the language ("POLYSEED_" + English name for Polyseed lists); the
    // Bitcoin family and the other BIP-39 types: the BIP-39 English list, once the type's proxy is in
    // the build (BadWalletTypeException otherwise); none and haven: empty.
    static QStringList getWordList(const QString& language, WalletType type);
    static QStringList getBitcoinWordList();
    static bool needsNormalization(const QString& language);
};

// The restore page's acceptance rule. `isPolyseed` is the restore view model's answer for the phrase;
// `heightFieldText` is the restore height field's text when the seed form shows one.
bool isAcceptedRestorePhrase(const QString& phrase, WalletType type, bool isPolyseed,
                             const QStringList& wordList, const std::optional<QString>& heightFieldText);
// The same over a word list already held as a set, as the seed editor keeps it (no set per keystroke).
bool isAcceptedRestorePhrase(const QString& phrase, WalletType type, bool isPolyseed,
                             const QSet<QString>& words, const std::optional<QString>& heightFieldText);

} // namespace qv
