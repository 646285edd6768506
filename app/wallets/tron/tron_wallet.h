#pragma once
// The engine of one open Tron wallet: its key and address, TRX and TRC-20 balances, the node client, the
// fee estimates, transfers, the history from TronGrid, the token list and the wallet file. Every field the
// application observes is an observable value of this class.

#include "core/encryption_file_utils.h"
#include "core/output_info.h"
#include "core/transaction_exceptions.h"
#include "core/tron_token.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "wallets/tron/clients/tron_client.h"
#include "wallets/tron/tron_balance.h"
#include "wallets/tron/tron_transaction_history.h"

#include <qvreactive/observable.h>
#include <qvreactive/scheduler.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv::tronwallet {

// What the send flow asks of a Tron wallet: the outputs and the currency (TRX or a TronToken).
class TronTransactionCredentials final : public TransactionCredentials {
public:
    TronTransactionCredentials(QList<OutputInfo> outputs, CryptoCurrency::Ptr currency)
        : outputs(std::move(outputs)), currency(std::move(currency)) {}
    QList<OutputInfo> outputs;
    CryptoCurrency::Ptr currency;
};

class TronTransactionCreationException final : public TransactionGenerationException {
public:
    explicit TronTransactionCreationException(const CryptoCurrency& currency)
        : TransactionGenerationException(
              QStringLiteral("Wrong balance. Not enough %1 on your balance.").arg(currency.title())) {}
};

class TronWalletAddresses final : public WalletAddresses {
public:
    explicit TronWalletAddresses(std::shared_ptr<WalletInfo> walletInfo)
        : WalletAddresses(std::move(walletInfo)) {}
    reactive::Observable<QString> addressValue{reactive::Name("TronWalletAddressesBase.address"), QString()};
    QString address() const override { return addressValue.get(); }
    void setAddress(const QString& address) override;
    QCoro::Task<void> init() override;
    // The single address mapped to ""; a failure to store it is logged and ignored.
    QCoro::Task<void> updateAddressesInBox() override;
    std::shared_ptr<PaymentURI> getPaymentUri(const QString& amount) override;
};

class TronWallet final : public WalletBase {
public:
    struct Keys {
        std::optional<QString> mnemonic;
        std::optional<QString> privateKey; // hex
        std::optional<QString> passphrase;
    };

    // `http` is for tests: the node and explorer client's transport.
    TronWallet(std::shared_ptr<WalletInfo> walletInfo, Keys keys, QString password,
               std::shared_ptr<EncryptionFileUtils> encryption,
               std::optional<TronBalance> initialBalance = std::nullopt,
               std::shared_ptr<HttpRequestClient> http = nullptr);
    ~TronWallet() override;

    // Reads the wallet file; when it does not read and a keys file exists, the keys file alone (at zero
    // TRX). init() is the caller's.
    static QCoro::Task<std::unique_ptr<TronWallet>> open(QString name, QString password,
                                                         std::shared_ptr<WalletInfo> walletInfo,
                                                         std::shared_ptr<EncryptionFileUtils> encryption,
                                                         std::shared_ptr<HttpRequestClient> http = nullptr);
    // The given hex key, else m/44'/195'/0'/0/0 of the phrase with the passphrase.
    static qvcommon::SecureBytes getPrivateKey(const Keys& keys);
    // The Base58Check form of an address in hex (with its 41) or Base58; a CryptoError for anything else.
    static QString getTronBase58AddressFromHex(const QString& address);

    reactive::Observable<std::optional<Money>> nativeTxEstimatedFee{
        reactive::Name("TronWalletBase.nativeTxEstimatedFee"), std::nullopt};
    reactive::Observable<std::optional<Money>> trc20EstimatedFee{
        reactive::Name("TronWalletBase.trc20EstimatedFee"), std::nullopt};
    // Reads a stored boolean preference ("use_trongrid"); none or no reader: switched on.
    std::function<std::optional<bool>(const QString& key)> preferenceReader;

    QCoro::Task<void> init();
    QCoro::Task<void> save() override;
    // The wallet file's content.
    QString toJSON() const;
    // For diagnostics: the two estimates, the sync status and the balance map, one per line.
    QString toString() const;

    WalletAddresses& walletAddresses() override { return m_addresses; }
    TronClient& client() { return *m_client; }
    const QString& tronAddress() const { return m_tronAddress; }
    QString seed() const override { return m_keys.mnemonic.value_or(QString()); }
    QString passphrase() const override { return m_keys.passphrase.value_or(QString()); }
    QString password() const override { return m_password; }
    std::optional<QString> privateKey() const override;
    WalletKeysData walletKeysData() const override;

    QCoro::Task<void> connectToNode(std::shared_ptr<Node> node) override;
    QCoro::Task<void> startSync() override;
    QCoro::Task<bool> checkNodeHealth();
    // TRX and the enabled tokens; a failed read keeps the last known amount (logged). Then save.
    QCoro::Task<void> updateBalance() override;
    static constexpr std::chrono::seconds kTransactionUpdateInterval{30};
    // What one tick of the 30-second timer does: the balances (not awaited), then the history unless the
    // previous tick's is still running.
    QCoro::Task<void> transactionUpdateTick();
    bool hasTransactionUpdateTimer() const { return m_timerRunning; }
    bool isHistoryUpdating() const { return m_isHistoryUpdating; }
    // True while work the engine started without waiting for it (refreshes, estimates) still runs.
    bool hasBackgroundWork() const { return *m_backgroundWork > 0; }
    // For tests: expires once the last of that work has ended, which may be after the engine.
    std::weak_ptr<const int> backgroundWork() const { return m_backgroundWork; }
    // For tests: the clock of the timer, in place of the Qt event loop's; it must outlive the engine.
    void useScheduler(reactive::Scheduler& scheduler) { m_scheduler = &scheduler; }

    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials> credentials) override;
    qint64 calculateEstimatedFee(const TransactionPriority&, std::optional<qint64>) override { return 0; }
    // Sets both estimates; a failed one is 0 TRX.
    QCoro::Task<void> getEstimatedFees();

    bool checkIfScanProviderIsEnabled() const;
    QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> fetchTransactions() override;
    QCoro::Task<void> fetchTrc20ExcludedTransactions();
    QCoro::Task<void> updateTransactionsHistory() override;
    // The pending outgoing rows, asked of the node (part of every history read, with or without the
    // explorer): one in a block is confirmed, with its block's time and the TRX it burnt (marked
    // "isFailed" when its execution failed); one in no block once the chain is past its expiry is dropped
    // ("isDropped").
    QCoro::Task<void> followOwnTransactions();
    void updateScanProviderUsageState(bool enabled);

    QCoro::Task<void> rescan(int height) override;
    QCoro::Task<void> changePassword(QString password) override;
    QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) override;
    QCoro::Task<bool> verifyMessage(QString message, QString signature,
                                    std::optional<QString> address) override;
    QCoro::Task<void> close(bool shouldCleanup) override;

    // ---- tokens ----
    QList<std::shared_ptr<TronToken>> tronTokenCurrencies() const { return m_tokens; }
    void initTronTokens();
    // The defaults stored for the wallet again, each keeping the enabled choice of the listed one.
    void addInitialTokens();
    QCoro::Task<void> addTronToken(std::shared_ptr<const TronToken> token);
    QCoro::Task<void> deleteTronToken(std::shared_ptr<const TronToken> token);
    QCoro::Task<std::shared_ptr<TronToken>> getTronToken(QString contractAddress);

private:
    QCoro::Task<CryptoCurrency::Ptr> trc20Currency(QString contractAddress);
    QCoro::Task<void> fetchTrc20Balances();
    // Runs a task on its own: the caller goes on, its failure is logged.
    void detach(std::function<QCoro::Task<void>()> work, QString failure);
    void setTransactionUpdateTimer();
    void cancelTransactionUpdateTimer();
    void scheduleTransactionUpdate(quint64 generation);
    void replaceToken(const std::shared_ptr<TronToken>& token);

    // Work that outlives a suspension holds copies of these: false once the engine is gone, after which it
    // touches nothing of the engine. The client and the history stay alive for their own suspended calls.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<int> m_backgroundWork = std::make_shared<int>(0);
    Keys m_keys;
    QString m_password;
    std::shared_ptr<EncryptionFileUtils> m_encryption;
    std::shared_ptr<TronClient> m_client;
    TronWalletAddresses m_addresses;
    std::shared_ptr<TronTransactionHistory> m_history;
    qvcommon::SecureBytes m_privateKey;
    QString m_tronAddress;
    QList<std::shared_ptr<TronToken>> m_tokens;
    QMap<QString, CryptoCurrency::Ptr> m_trc20Currencies;
    std::unique_ptr<reactive::Scheduler> m_ownScheduler;
    reactive::Scheduler* m_scheduler = nullptr;
    // A tick runs only while its generation is the current one: starting or cancelling moves it on.
    quint64 m_timerGeneration = 0;
    bool m_timerRunning = false;
    bool m_isHistoryUpdating = false;
};

} // namespace qv::tronwallet
