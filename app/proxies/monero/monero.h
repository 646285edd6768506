#pragma once

#include "core/monero_keys_credentials.h"
#include "core/unspent.h"
#include "proxies/proxy_types.h"

#include <QMap>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace qv {

class HardwareWalletService;
class LedgerConnection;
class TrezorMonero;

// The accounts of one Monero wallet; made afresh on every request, holding only that wallet.
class MoneroAccountList {
public:
    virtual ~MoneroAccountList() = default;
    // A new list of copies on every read.
    virtual QList<Account> accounts() = 0;
    // Started without waiting.
    virtual void addAccount(WalletBase& wallet, QString label) = 0;
    virtual void setLabelAccount(WalletBase& wallet, int accountIndex, QString label) = 0;
};

class MoneroSubaddressList {
public:
    virtual ~MoneroSubaddressList() = default;
    virtual QList<Subaddress> subaddresses() = 0;
    virtual QCoro::Task<void> update(WalletBase& wallet, int accountIndex) = 0;
    virtual QCoro::Task<void> addSubaddress(WalletBase& wallet, int accountIndex, QString label) = 0;
    virtual QCoro::Task<void> setLabelSubaddress(WalletBase& wallet, int accountIndex, int addressIndex,
                                                 QString label) = 0;
};

class MoneroWalletDetails {
public:
    virtual ~MoneroWalletDetails() = default;
    // As Monero::getCurrentAccount.
    virtual Account account() = 0;
};

// The Monero wallet's proxy. Operations that take a wallet take Monero wallets only (ProxyTypeError
// otherwise). Device services travel as opaque signing services, so callers need no engine type.
class Monero {
public:
    virtual ~Monero() = default;

    virtual std::unique_ptr<WalletService>
    createMoneroWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo) = 0;
    // seedType: 1 polyseed, 3 bip39, any other number legacy.
    virtual std::shared_ptr<WalletCredentials>
    createMoneroNewWalletCredentials(QString language, std::optional<QString> mnemonic, QString name,
                                     std::optional<QString> passphrase, QString password, int seedType) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createMoneroRestoreWalletFromSeedCredentials(int height, QString mnemonic, QString name,
                                                 std::optional<QString> passphrase, QString password) = 0;
    virtual std::shared_ptr<TransactionCredentials>
    createMoneroTransactionCreationCredentials(const SendOutputs& outputs,
                                               const TransactionPriority& priority) = 0;
    virtual QStringList getMoneroWordList(const QString& language) = 0;
    // In order: primaryAddress, privateSpendKey, privateViewKey, publicSpendKey, publicViewKey,
    // passphrase.
    virtual QList<QPair<QString, QString>> getKeys(WalletBase& wallet) = 0;
    // The wallet's 25-word mnemonic in the language named as the polyseed lists name it ("English"), its
    // passphrase applied as their seed offset: with a passphrase, those words restore the wallet only
    // together with it. Fails with the library's text when it gives no words.
    virtual QString getSeedLegacy(WalletBase& wallet, const QString& language) = 0;
    virtual int getCurrentHeight() = 0;
    // The wallet's first stored transaction's height, else the library's refresh-from height of the open
    // wallet; none when neither is known.
    virtual std::optional<int> restoreHeight(WalletBase& wallet) = 0;
    virtual QCoro::Task<void> updateUnspents(WalletBase& wallet) = 0;
    // The coins of the current account as the last updateUnspents left them, with their records' flags.
    virtual std::vector<std::shared_ptr<Unspent>> getUnspents(WalletBase& wallet) = 0;
    virtual std::unique_ptr<MoneroAccountList> getAccountList(std::shared_ptr<WalletBase> wallet) = 0;
    virtual std::unique_ptr<MoneroSubaddressList> getSubaddressList(std::shared_ptr<WalletBase> wallet) = 0;
    virtual std::unique_ptr<MoneroWalletDetails>
    getMoneroWalletDetails(std::shared_ptr<WalletBase> wallet) = 0;
    // Before the wallet has any current account this fails with a StateError that says so, never
    // with a null dereference; the wallet details' account does the same.
    virtual Account getCurrentAccount(WalletBase& wallet) = 0;
    // An observable write of a new account record.
    virtual void setCurrentAccount(WalletBase& wallet, int id, QString label, QString balance) = 0;
    // The account a history entry of a Monero wallet belongs to; none for an entry of another engine.
    virtual std::optional<int> transactionAccountIndex(const TransactionInfo& transaction) = 0;
    // The total balance of that account of the open Monero wallet; zero when none is open.
    virtual Money getFullBalance(int accountIndex) = 0;
    // The open Monero wallet has no spend key.
    virtual bool isViewOnly() = 0;
    // A view-only wallet must hand its outputs to its signer (and take back the key images) before it can
    // spend the amount: when the current account's view-only balance is below it or key images are
    // unknown. Never for a wallet that holds its spend key.
    virtual bool needExportOutputs(WalletBase& wallet, const Money& amount) = 0;
    // The wallet holds outputs whose key images it does not know (view-only and hardware wallets before
    // their signer's key images are imported).
    virtual bool hasUnknownKeyImages(WalletBase& wallet) = 0;
    // The wallet's outputs for its signer as animated-code texts, in order "Outputs (partial)" (those not
    // exported before) and "Outputs (all)". Throws "unable to export outputs: " followed by the wallet's
    // error when the export fails.
    virtual QList<QPair<QString, QString>> exportOutputsUR(WalletBase& wallet) = 0;
    // Runs the wallet's key-image sync with its Trezor; its failure is passed on.
    virtual QCoro::Task<void> syncTrezor(WalletBase& wallet) = 0;
    // A signed transaction set from the air-gapped signer, as UR text: broadcast; the library's flag.
    // Fails with "unable to broadcast signed transaction: " and the wallet's error.
    virtual bool submitTransactionUR(WalletBase& wallet, const QString& urText) = 0;
    // Signed key images from the air-gapped signer, as UR text: imported; the library's flag. Fails with
    // "unable to import key images: " and the wallet's error.
    virtual bool importKeyImagesUR(WalletBase& wallet, const QString& urText) = 0;

    // ---- device signers ----
    // A new Monero service over the device; no wallet. Neither lists accounts (a Monero wallet restored
    // from a device takes none): asking fails.
    virtual std::shared_ptr<HardwareWalletService>
    getLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) = 0;
    virtual std::shared_ptr<HardwareWalletService>
    getTrezorHardwareWalletService(std::shared_ptr<TrezorMonero> trezor) = 0;
    // The Trezor of a Trezor-backed wallet, replacing any earlier one; any service but a Trezor one made
    // here is a ProxyTypeError.
    virtual void setHardwareWalletService(WalletBase& wallet,
                                          std::shared_ptr<HardwareWalletService> service) = 0;
    // Waits for the wallet to take the library's Ledger commands over the connection.
    virtual QCoro::Task<void> setLedgerConnection(WalletBase& wallet,
                                                  std::shared_ptr<LedgerConnection> connection) = 0;
    // Makes the connection the one the library's device commands go over before any wallet is open
    // (the start-up load of a Ledger-backed wallet); no wallet.
    virtual void enableLedgerExchange(std::shared_ptr<LedgerConnection> connection) = 0;
    // Stops relaying the library's commands to a Ledger, as when its device is gone; no wallet.
    virtual void disableLedgerExchange() = 0;
    // The service must be one made here (ProxyTypeError otherwise). The caller sets the hardware wallet
    // type afterwards.
    virtual std::shared_ptr<WalletCredentials>
    createMoneroRestoreWalletFromHardwareCredentials(std::shared_ptr<HardwareWalletService> service, int height,
                                                     QString name, std::optional<QString> passphrase,
                                                     QString password) = 0;
    // The instruction of the last command relayed to a Ledger, for telling the user which step the device
    // is at ("INS_CLSAG" while it signs); none before any or once the relay is closed.
    virtual std::optional<QString> lastLedgerInstruction() = 0;
    // Throws, with the reason as its message, when the Monero library cannot be used.
    virtual void checkIfMoneroCApiIsFine() = 0;

    // ---- developer pages ----
    // The wallet library's cache as a map with the outputs under "qova:unspent"; {"error": text} when the
    // dump fails.
    virtual QVariantMap getWalletCacheDebug(WalletBase& wallet) = 0;
    // The node's chain height as the wallet sees it.
    virtual QCoro::Task<int> getNodeHeight(WalletBase& wallet) = 0;
    // Fails when the library refuses background sync (the wallet then goes on with normal sync).
    virtual QCoro::Task<void> startBackgroundSync(WalletBase& wallet) = 0;
    virtual QCoro::Task<void> stopBackgroundSync(WalletBase& wallet, QString password) = 0;
    virtual bool isBackgroundSyncing(WalletBase& wallet) = 0;
    // Per C API function, the durations of its calls in microseconds, in call order (a copy).
    virtual QMap<QString, QList<qint64>> callTimings() = 0;
    virtual void clearCallTimings() = 0;
};

} // namespace qv
