#pragma once
// The current wallet's secrets and identity: keys, the seed in its forms, the seed passphrase.
// Everything here runs on the calling thread and answers an empty text without a wallet.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace qv::monero {

QString getPassphrase();
QString getSecretSpendKey();
QString getSecretViewKey();
QString getPublicSpendKey();
QString getPublicViewKey();
// The polyseed, else a stored BIP-39 text, else the stored seed (a polyseed encrypted with the
// passphrase when one is set), else the legacy 25 words.
QString getSeed();
// The 25 words in `language` (through the language map); throws MoneroWalletException with the
// library's text when it cannot give them.
QString getSeedLegacy(const std::optional<QString>& language = std::nullopt);
// The language the library is handed for a seed language name.
QString getSeedLanguage(const QString& language);
// The outputs of every account by account and coin handle.
QVariantMap getAllUnspent();

} // namespace qv::monero
