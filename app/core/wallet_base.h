#pragma once

#include "balance.h"
#include "core_forward.h"
#include "crypto_currency.h"
#include "pending_transaction.h"
#include "sync_status.h"
#include "transaction_history.h"
#include "transaction_priority.h"
#include "wallet_addresses.h"
#include "wallet_credentials.h"
#include "wallet_enums.h"
#include "wallet_keys_data.h"

#include <QCoroTask>
#include <qvreactive/observable.h>
#include <qvreactive/observable_map.h>

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// The wallet engine as the application sees it: every coin family implements it, and the
// application reads and drives the current wallet only through these members. Runs on the UI
// thread; engines that work on a background worker keep that inside themselves.
class WalletBase {
public:
    using BalanceMap = reactive::ObservableMap<CryptoCurrency::Ptr, std::shared_ptr<Balance>,
                                               CryptoCurrencyPtrHash, CryptoCurrencyPtrEqual>;
    using ExceptionCallback = std::function<void(std::exception_ptr)>;

    // type and hardwareWalletType are those of walletInfo; neither changes while a wallet is open.
    WalletBase(std::shared_ptr<WalletInfo> walletInfo, std::shared_ptr<DerivationInfo> derivationInfo,
               WalletType type, std::optional<HardwareWalletType> hardwareWalletType);
    virtual ~WalletBase();
    WalletBase(const WalletBase&) = delete;
    WalletBase& operator=(const WalletBase&) = delete;

    const std::shared_ptr<WalletInfo>& walletInfo() const { return m_walletInfo; }
    const std::shared_ptr<DerivationInfo>& derivationInfo() const { return m_derivationInfo; }
    WalletType type() const { return m_type; }
    const std::optional<HardwareWalletType>& hardwareWalletType() const { return m_hardwareWalletType; }

    // Set once by the engine's constructor; reading it earlier throws std::logic_error.
    TransactionHistoryBase& transactionHistory() const;
    virtual bool isTestnet() const { return false; }

    // Set by the service that opened the wallet when the user must be told how it was opened (its
    // files did not load and it was rebuilt from its keys); the loading service passes it on.
    std::optional<QString> openNotice;

    // Every engine starts not connected.
    reactive::Observable<SyncStatusPtr> syncStatus;
    // The wallet's own currency is always a key; tokens add keys.
    BalanceMap balance;
    virtual WalletAddresses& walletAddresses() = 0;

    virtual CryptoCurrency::Ptr currency() const;
    // The selected chain of an EVM wallet.
    virtual std::optional<int> chainId() const { return std::nullopt; }
    // The keys live on a Ledger, BitBox or Trezor.
    bool isHardwareWallet() const;
    // Air-gapped signers cannot sign messages.
    bool canSignMessages() const;
    virtual bool hasAccountsSupport() const { return false; }
    // Several accounts are always shown; the per-wallet choice is then ignored.
    virtual bool accountsAlwaysEnabled() const { return false; }
    bool canToggleMultiAccounts() const { return hasAccountsSupport() && !accountsAlwaysEnabled(); }
    virtual bool hasRescan() const { return false; }
    virtual bool hasCoinControl() const { return false; }
    virtual bool isEnabledAutoGenerateSubaddress() const { return false; }
    virtual void setEnabledAutoGenerateSubaddress(bool) {}
    virtual bool receiveOptionAvailable(const ReceivePageOption&) const { return true; }
    // A Lightning balance can be set up (a Bitcoin wallet with a mnemonic); every other wallet: false.
    virtual bool hasLightningSupport() const { return false; }
    // Payjoin can be used (a Bitcoin wallet holding its private key); every other wallet: false.
    virtual bool hasPayjoinSupport() const { return false; }

    virtual QString seed() const = 0;
    virtual QString passphrase() const = 0;
    virtual QString password() const = 0;
    virtual std::optional<QString> privateKey() const = 0;
    virtual WalletKeysData walletKeysData() const = 0;

    virtual QCoro::Task<void> connectToNode(std::shared_ptr<Node> node) = 0;
    virtual QCoro::Task<void> startSync() = 0;
    virtual QCoro::Task<void> stopSync();
    virtual QCoro::Task<void> startBackgroundSync();
    virtual QCoro::Task<void> stopBackgroundSync(QString password);
    virtual QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials> credentials) = 0;
    virtual qint64 calculateEstimatedFee(const TransactionPriority& priority,
                                         std::optional<qint64> amount) = 0;
    virtual QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> fetchTransactions() = 0;
    virtual QCoro::Task<void> updateTransactionsHistory();
    virtual QCoro::Task<void> updateBalance() = 0;
    virtual QCoro::Task<void> save() = 0;
    virtual QCoro::Task<void> rescan(int height) = 0;
    virtual QCoro::Task<void> changePassword(QString password) = 0;
    virtual QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) = 0;
    virtual QCoro::Task<bool> verifyMessage(QString message, QString signature,
                                            std::optional<QString> address) = 0;
    virtual QCoro::Task<bool> checkSocketHealth();
    virtual void setExceptionHandler(ExceptionCallback onError) { (void)onError; }
    virtual QCoro::Task<void> close(bool shouldCleanup) = 0;

    // The wallet's text id: the type's display name in lower case, "_" and the name.
    static QString idFor(const QString& name, WalletType type);

protected:
    // Engines call this last in their constructor.
    void setTransactionHistory(std::shared_ptr<TransactionHistoryBase> history);

private:
    std::shared_ptr<WalletInfo> m_walletInfo;
    std::shared_ptr<DerivationInfo> m_derivationInfo;
    WalletType m_type;
    std::optional<HardwareWalletType> m_hardwareWalletType;
    std::shared_ptr<TransactionHistoryBase> m_transactionHistory;
};

// True for the signers that hold the keys on a connected device (Ledger, BitBox, Trezor).
bool isConnectedHardwareWalletType(const std::optional<HardwareWalletType>& type);

} // namespace qv
