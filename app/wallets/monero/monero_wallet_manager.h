#pragma once
// The native side of creating, opening and restoring Monero wallets. Each successful call makes the new
// native wallet current and keeps it in openedWalletsByPath under its path; a wallet that fails is
// neither. Opening and the Ledger restore run on pool workers; the rest on the calling (UI) thread.

#include "core/qova_exception.h"

#include <QCoroTask>
#include <QString>

namespace qv {

#define QV_MONERO_SERVICE_EXCEPTION(Name)                                                                    \
    class Name : public QovaException {                                                                      \
    public:                                                                                                  \
        explicit Name(QString message) : QovaException(std::move(message)) {}                                \
    }

QV_MONERO_SERVICE_EXCEPTION(WalletCreationException);
QV_MONERO_SERVICE_EXCEPTION(WalletRestoreFromKeysException);
QV_MONERO_SERVICE_EXCEPTION(WalletRestoreFromSeedException);
QV_MONERO_SERVICE_EXCEPTION(MoneroCApiException);

#undef QV_MONERO_SERVICE_EXCEPTION

} // namespace qv

namespace qv::monero {

// Cache attributes the service keeps in a wallet's cache.
inline constexpr const char* kPassphraseAttribute = "qovawallet.passphrase";
inline constexpr const char* kSeedAttribute = "qovawallet.seed";
inline constexpr const char* kBip39SeedAttribute = "qovawallet.seed.bip39";

// A new wallet with a 25-word seed. Throws WalletCreationException.
void createWallet(const QString& language, const QString& passphrase, const QString& password,
                  const QString& path);
// Reuses the cached wallet of the path (nothing native happens); else stores the current wallet in the
// background and opens the path on a worker. Throws WalletOpeningException with the library's text.
QCoro::Task<void> loadWallet(QString password, QString path);
// An empty spend key gives a view-only wallet. A view key that the spend key does not yield starts over
// from all three keys, so only that wallet's files remain. Throws WalletRestoreFromKeysException.
void restoreWalletFromKeys(const QString& address, const QString& password, const QString& path, int height,
                           const QString& spendKey, const QString& viewKey);
// Throws WalletRestoreFromSeedException.
void restoreWalletFromSeedSync(const QString& passphrase, const QString& password, const QString& path,
                               int height, const QString& seed);
// A deterministic wallet from a polyseed's key, remembering the phrase. Throws
// WalletRestoreFromKeysException.
QCoro::Task<void> restoreWalletFromSpendKeySync(QString language, QString password, QString path, int height,
                                                QString phrase, QString spendKey);
QCoro::Task<void> restoreWalletFromPolyseedWithOffset(QString password, QString path, QString phrase,
                                                      QString offset);
// On a Ledger, on a worker. Throws WalletRestoreFromSeedException with the library's text.
QCoro::Task<void> restoreWalletFromHardwareWallet(QString password, QString path, int height);

void setCacheAttribute(void* wallet, const char* key, const QString& value);
QString getCacheAttribute(void* wallet, const char* key);
// Writes the passphrase attribute on the current wallet and stores it at the path.
void storePassphrase(const QString& passphrase, const QString& path);

// The opened library's build checksums against this build's. Throws MoneroCApiException.
void checkIfMoneroCApiIsFine();

} // namespace qv::monero
