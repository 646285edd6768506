#include "wallets/monero/monero_wallet_manager.h"

#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/library_pool.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_wallet_api.h"
#include "wallets/monero/monero_wallet_keys.h"

#include <drazmel_checksums.h>

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qv::monero {

namespace {

constexpr int kMainNetwork = 0;

void remember(const QString& path, void* wallet) {
    setCurrentWallet(wallet);
    openedWalletsByPath()[path] = wallet;
}

// The library's status after a creating call; the text raised as E when it is not 0.
template <class E> void requireOk(void* wallet, const char* logPrefix = nullptr) {
    if (walletStatus(wallet) == 0)
        return;
    const QString error = walletErrorString(wallet);
    if (logPrefix != nullptr)
        printV(QString::fromLatin1(logPrefix) + error);
    throw E(error);
}

void storeAt(void* wallet, const QString& path) {
    DRAZMEL(MONERO_Wallet_store)(wallet, path.toUtf8().constData());
}

// Deletes one file of a wallet that is being made again; never a relative or empty name.
void removeWalletFile(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        throw WalletRestoreFromKeysException(
            QStringLiteral("Refusing to delete a wallet file by a relative name"));
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw WalletRestoreFromKeysException(QStringLiteral("Could not delete %1").arg(path));
}

} // namespace

void createWallet(const QString& language, const QString& passphrase, const QString& password,
                  const QString& path) {
    void* const wallet = DRAZMEL(MONERO_WalletManager_createWallet)(
        walletManager(), path.toUtf8().constData(), password.toUtf8().constData(),
        getSeedLanguage(language).toUtf8().constData(), kMainNetwork);
    requireOk<WalletCreationException>(wallet);
    storeAt(wallet, path);
    setupBackgroundSync(password, wallet);
    storeAt(wallet, path);
    setCurrentWallet(wallet);
    setCacheAttribute(wallet, kPassphraseAttribute, passphrase);
    storeAt(wallet, path);
    openedWalletsByPath()[path] = wallet;
}

QCoro::Task<void> loadWallet(QString password, QString path) {
    if (const auto cached = openedWalletsByPath().find(path); cached != openedWalletsByPath().end()) {
        setCurrentWallet(cached->second);
        co_return;
    }
    if (void* const previous = currentWallet()) {
        // Nobody waits for it: the next open goes ahead at once.
        const std::uintptr_t handle = handleValue(previous);
        (void)runLibraryCall([handle] { DRAZMEL(MONERO_Wallet_store)(handleFrom(handle), ""); });
    }
    const std::uintptr_t manager = handleValue(walletManager());
    const QByteArray file = path.toUtf8(), secret = password.toUtf8();
    QFuture<std::uintptr_t> call = runLibraryCall([manager, file, secret] {
        return handleValue(DRAZMEL(MONERO_WalletManager_openWallet)(handleFrom(manager), file.constData(),
                                                                    secret.constData(), kMainNetwork));
    });
    const std::uintptr_t opened = co_await call;
    void* const wallet = handleFrom(opened);
    if (walletStatus(wallet) != 0) {
        const QString error = walletErrorString(wallet);
        printV(QStringLiteral("loadWallet:") + error);
        throw WalletOpeningException(error);
    }
    setupBackgroundSync(password, wallet);
    remember(path, wallet);
}

void restoreWalletFromKeys(const QString& address, const QString& password, const QString& path, int height,
                           const QString& spendKey, const QString& viewKey) {
    void* const manager = walletManager();
    const QByteArray file = path.toUtf8(), secret = password.toUtf8();
    const auto fromKeys = [&](const QString& spend) {
        return DRAZMEL(MONERO_WalletManager_createWalletFromKeys)(
            manager, file.constData(), secret.constData(), "English", kMainNetwork,
            static_cast<uint64_t>(height), address.toUtf8().constData(), viewKey.toUtf8().constData(),
            spend.toUtf8().constData(), 1);
    };
    void* wallet = spendKey.isEmpty()
                       ? fromKeys(QString())
                       : DRAZMEL(MONERO_WalletManager_createDeterministicWalletFromSpendKey)(
                             manager, file.constData(), secret.constData(), "English", kMainNetwork,
                             static_cast<uint64_t>(height), spendKey.toUtf8().constData(), 1);
    requireOk<WalletRestoreFromKeysException>(wallet);
    storeAt(wallet, path);

    if (!spendKey.isEmpty() && !viewKey.isEmpty() &&
        takeText(DRAZMEL(MONERO_Wallet_secretViewKey)(wallet)).compare(viewKey, Qt::CaseInsensitive) != 0) {
        // The keys do not belong to the deterministic wallet: only the wallet of all three stays.
        DRAZMEL(MONERO_WalletManager_closeWallet)(manager, wallet, false);
        for (const char* suffix : {"", ".keys", ".address.txt"})
            removeWalletFile(path + QLatin1String(suffix));
        wallet = fromKeys(spendKey);
        requireOk<WalletRestoreFromKeysException>(wallet);
        storeAt(wallet, path);
    }
    setupBackgroundSync(password, wallet);
    setCurrentWallet(wallet);
    if (height > 0) {
        DRAZMEL(MONERO_Wallet_setRefreshFromBlockHeight)(wallet, static_cast<uint64_t>(height));
        storeAt(wallet, path);
    }
    openedWalletsByPath()[path] = wallet;
}

void restoreWalletFromSeedSync(const QString& passphrase, const QString& password, const QString& path,
                               int height, const QString& seed) {
    void* const wallet = DRAZMEL(MONERO_WalletManager_recoveryWallet)(
        walletManager(), path.toUtf8().constData(), password.toUtf8().constData(), seed.toUtf8().constData(),
        kMainNetwork, static_cast<uint64_t>(height), 0, passphrase.toUtf8().constData());
    if (walletStatus(wallet) != 0) {
        const QString error = walletErrorString(wallet);
        if (error.contains(QLatin1String("word list failed verification")))
            throw WalletRestoreFromSeedException(QStringLiteral(
                "Seed verification failed, please make sure you entered the correct seed with the "
                "correct words order"));
        throw WalletRestoreFromSeedException(error);
    }
    setCurrentWallet(wallet);
    DRAZMEL(MONERO_Wallet_setRefreshFromBlockHeight)(wallet, static_cast<uint64_t>(height));
    setupBackgroundSync(password, wallet);
    setCacheAttribute(wallet, kPassphraseAttribute, passphrase);
    openedWalletsByPath()[path] = wallet;
    storeAt(wallet, path);
}

QCoro::Task<void> restoreWalletFromSpendKeySync(QString language, QString password, QString path, int height,
                                                QString phrase, QString spendKey) {
    void* const wallet = DRAZMEL(MONERO_WalletManager_createDeterministicWalletFromSpendKey)(
        walletManager(), path.toUtf8().constData(), password.toUtf8().constData(),
        language.toUtf8().constData(), kMainNetwork, static_cast<uint64_t>(height),
        spendKey.toUtf8().constData(), 1);
    requireOk<WalletRestoreFromKeysException>(wallet, "err: ");
    setCurrentWallet(wallet);
    if (height > 0) {
        DRAZMEL(MONERO_Wallet_setRefreshFromBlockHeight)(wallet, static_cast<uint64_t>(height));
        storeAt(wallet, path);
    }
    setCacheAttribute(wallet, kSeedAttribute, phrase);
    co_await storeSync(true);
    setupBackgroundSync(password, wallet);
    openedWalletsByPath()[path] = wallet;
}

QCoro::Task<void> restoreWalletFromPolyseedWithOffset(QString password, QString path, QString phrase,
                                                      QString offset) {
    void* const wallet = DRAZMEL(MONERO_WalletManager_createWalletFromPolyseed)(
        walletManager(), path.toUtf8().constData(), password.toUtf8().constData(), kMainNetwork,
        phrase.toUtf8().constData(), offset.toUtf8().constData(), true, 0, 1);
    requireOk<WalletRestoreFromKeysException>(wallet, "err: ");
    setCurrentWallet(wallet);
    setCacheAttribute(wallet, kSeedAttribute, phrase);
    setCacheAttribute(wallet, kPassphraseAttribute, offset);
    storeAt(wallet, path);
    setupBackgroundSync(password, wallet);
    co_await storeSync(true);
    openedWalletsByPath()[path] = wallet;
}

QCoro::Task<void> restoreWalletFromHardwareWallet(QString password, QString path, int height) {
    const QByteArray file = path.toUtf8(), secret = password.toUtf8();
    QFuture<std::uintptr_t> call = runLibraryCall([file, secret, height] {
        void* const manager = DRAZMEL(MONERO_WalletManagerFactory_getWalletManager)();
        return handleValue(DRAZMEL(MONERO_WalletManager_createWalletFromDevice)(
            manager, file.constData(), secret.constData(), kMainNetwork, "Ledger",
            static_cast<uint64_t>(height), "", "", "", 1));
    });
    const std::uintptr_t created = co_await call;
    void* const wallet = handleFrom(created);
    requireOk<WalletRestoreFromSeedException>(wallet);
    setCurrentWallet(wallet);
    DRAZMEL(MONERO_Wallet_setRefreshFromBlockHeight)(wallet, static_cast<uint64_t>(height));
    storeAt(wallet, path);
    openedWalletsByPath()[path] = wallet;
}

void setCacheAttribute(void* wallet, const char* key, const QString& value) {
    DRAZMEL(MONERO_Wallet_setCacheAttribute)(wallet, key, value.toUtf8().constData());
}

QString getCacheAttribute(void* wallet, const char* key) {
    return takeText(DRAZMEL(MONERO_Wallet_getCacheAttribute)(wallet, key));
}

void storePassphrase(const QString& passphrase, const QString& path) {
    void* const wallet = currentWallet();
    if (wallet == nullptr)
        return;
    setCacheAttribute(wallet, kPassphraseAttribute, passphrase);
    storeAt(wallet, path);
}

void checkIfMoneroCApiIsFine() {
    const struct {
        const char* part;
        const char* (*read)();
        const char* expected;
    } kChecks[] = {
        {"code", DRAZMEL(MONERO_checksum_wallet2_api_c_cpp), DRAZMEL_CHECKSUM_SOURCE},
        {"header", DRAZMEL(MONERO_checksum_wallet2_api_c_h), DRAZMEL_CHECKSUM_HEADER},
        {"export list", DRAZMEL(MONERO_checksum_wallet2_api_c_exp), DRAZMEL_CHECKSUM_EXPORTS},
    };
    for (const auto& check : kChecks) {
        // The checksum texts belong to the library: never released.
        const char* found = check.read();
        const QString actual = found == nullptr ? QString() : QString::fromLatin1(found);
        const QString expected = QString::fromLatin1(check.expected);
        if (actual != expected)
            throw MoneroCApiException(QStringLiteral("The Monero library's %1 differs from this build's.\n"
                                                     "Logic errors can occur.\n"
                                                     "Refusing to run in release mode.\n"
                                                     "library: '%2'\n"
                                                     "expected: '%3'")
                                          .arg(QLatin1String(check.part), actual, expected));
    }
}

} // namespace qv::monero
