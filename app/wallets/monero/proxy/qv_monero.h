#pragma once
// The Monero proxy over the Monero engine: the wallet service, credentials, word lists, keys, accounts
// and subaddresses, the view-only wallet's exchange with its signer, and the device services.

#include "core/output_info.h"
#include "core_services/hardware/hardware_wallet_service.h"
#include "proxies/monero/monero.h"
#include "wallets/monero/monero_credentials.h"

namespace qv {

// An engine device service behind the opaque signing-service type the device view models pass around.
class MoneroDeviceService final : public HardwareWalletService {
public:
    explicit MoneroDeviceService(std::shared_ptr<monero::MoneroHardwareWalletService> service)
        : m_service(std::move(service)) {}
    // Fails: a Monero restore from a device takes no account.
    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index) override;
    const std::shared_ptr<monero::MoneroHardwareWalletService>& service() const { return m_service; }

private:
    std::shared_ptr<monero::MoneroHardwareWalletService> m_service;
};

class QVMonero : public Monero {
public:
    std::unique_ptr<WalletService>
    createMoneroWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo) override;
    std::shared_ptr<WalletCredentials>
    createMoneroNewWalletCredentials(QString language, std::optional<QString> mnemonic, QString name,
                                     std::optional<QString> passphrase, QString password,
                                     int seedType) override;
    std::shared_ptr<WalletCredentials>
    createMoneroRestoreWalletFromSeedCredentials(int height, QString mnemonic, QString name,
                                                 std::optional<QString> passphrase,
                                                 QString password) override;
    std::shared_ptr<TransactionCredentials>
    createMoneroTransactionCreationCredentials(const SendOutputs& outputs,
                                               const TransactionPriority& priority) override;
    // "POLYSEED_<English name>": that polyseed list (an unknown name fails); else the 25-word list of the
    // language named in any letter case, English for any other name.
    QStringList getMoneroWordList(const QString& language) override;
    QList<QPair<QString, QString>> getKeys(WalletBase& wallet) override;
    QString getSeedLegacy(WalletBase& wallet, const QString& language) override;
    int getCurrentHeight() override;
    std::optional<int> restoreHeight(WalletBase& wallet) override;
    QCoro::Task<void> updateUnspents(WalletBase& wallet) override;
    std::vector<std::shared_ptr<Unspent>> getUnspents(WalletBase& wallet) override;
    std::unique_ptr<MoneroAccountList> getAccountList(std::shared_ptr<WalletBase> wallet) override;
    std::unique_ptr<MoneroSubaddressList> getSubaddressList(std::shared_ptr<WalletBase> wallet) override;
    std::unique_ptr<MoneroWalletDetails> getMoneroWalletDetails(std::shared_ptr<WalletBase> wallet) override;
    Account getCurrentAccount(WalletBase& wallet) override;
    void setCurrentAccount(WalletBase& wallet, int id, QString label, QString balance) override;
    std::optional<int> transactionAccountIndex(const TransactionInfo& transaction) override;
    Money getFullBalance(int accountIndex) override;
    bool isViewOnly() override;
    bool needExportOutputs(WalletBase& wallet, const Money& amount) override;
    bool hasUnknownKeyImages(WalletBase& wallet) override;
    QList<QPair<QString, QString>> exportOutputsUR(WalletBase& wallet) override;
    QCoro::Task<void> syncTrezor(WalletBase& wallet) override;
    std::optional<QString> lastLedgerInstruction() override;
    void checkIfMoneroCApiIsFine() override;
    QVariantMap getWalletCacheDebug(WalletBase& wallet) override;
    QCoro::Task<int> getNodeHeight(WalletBase& wallet) override;
    QCoro::Task<void> startBackgroundSync(WalletBase& wallet) override;
    QCoro::Task<void> stopBackgroundSync(WalletBase& wallet, QString password) override;
    bool isBackgroundSyncing(WalletBase& wallet) override;
    QMap<QString, QList<qint64>> callTimings() override;
    void clearCallTimings() override;

    bool submitTransactionUR(WalletBase& wallet, const QString& urText) override;
    bool importKeyImagesUR(WalletBase& wallet, const QString& urText) override;

    std::shared_ptr<HardwareWalletService>
    getLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) override;
    std::shared_ptr<HardwareWalletService> getTrezorHardwareWalletService(std::shared_ptr<TrezorMonero> trezor) override;
    void setHardwareWalletService(WalletBase& wallet, std::shared_ptr<HardwareWalletService> service) override;
    QCoro::Task<void> setLedgerConnection(WalletBase& wallet, std::shared_ptr<LedgerConnection> connection) override;
    void enableLedgerExchange(std::shared_ptr<LedgerConnection> connection) override;
    void disableLedgerExchange() override;
    std::shared_ptr<WalletCredentials>
    createMoneroRestoreWalletFromHardwareCredentials(std::shared_ptr<HardwareWalletService> service, int height,
                                                     QString name, std::optional<QString> passphrase,
                                                     QString password) override;
};

} // namespace qv
