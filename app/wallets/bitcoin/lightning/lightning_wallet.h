#pragma once
// The wallet's Lightning balance, held through the Lightning/Spark payments SDK: connection with the
// wallet's seed, Lightning address, invoices, deposit address, balance, history, payments and events.

#include "core/money.h"
#include "core/transaction_info.h"
#include "wallets/bitcoin/lightning/pending_lightning_transaction.h"
#include "wallets/bitcoin/tx/network.h"

#include <lightning_sdk/lightning_sdk.h>

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qv {

using LightningTransactionPtr = std::shared_ptr<TransactionInfo>;

struct LightningWalletParams {
    QString mnemonic;
    QString passphrase;
    std::optional<QByteArray> seedBytes;
    QString apiKey;
    QString addressDomain;
    // The wallet's network; the SDK is asked for the same one.
    const btc::Network* network = nullptr;
    std::optional<QString> cachedAddress;
    std::shared_ptr<lightning_sdk::Sdk> sdk;
    // Pauses between address attempts; tests pass a fake clock.
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep;
};

class LightningWallet {
public:
    explicit LightningWallet(LightningWalletParams params);
    ~LightningWallet();

    // True when connected and synchronised; false on any failure (also a network the SDK does not serve).
    QCoro::Task<bool> init(QString walletDirectory);
    bool isConnected() const { return bool(m_connection); }
    const std::optional<QString>& cachedAddress() const { return m_cachedAddress; }
    // The Lightning-address service's domain, as in "user@domain".
    const QString& addressDomain() const { return m_params.addressDomain; }

    // Up to ten attempts 500 ms apart; then the cached address.
    QCoro::Task<std::optional<QString>> getAddress();
    QCoro::Task<QString> registerAddress(QString username);
    // None on network trouble.
    QCoro::Task<std::optional<QString>> getBolt11Invoice(std::uint64_t amountSat);
    QCoro::Task<QString> getDepositAddress();
    // Zero on generic or network trouble.
    QCoro::Task<Money> getBalance();
    // Payment id -> record, the newest 50 since the date.
    QCoro::Task<std::map<QString, LightningTransactionPtr>>
    getTransactionHistory(std::optional<QDateTime> since);
    // The priority's title picks the on-chain fee quote ("Fast", "Medium", anything else slow).
    QCoro::Task<std::shared_ptr<PendingLightningTransaction>>
    createTransaction(QString destination, std::optional<std::uint64_t> amountSat, QString priorityTitle,
                      bool sendAll);
    QCoro::Task<bool> isCompatible(QString destination);

    struct EventListener {
        std::function<void()> onBalanceChange;
        std::function<void(std::map<QString, LightningTransactionPtr>)> onUnclaimedDeposits;
        std::function<void(LightningTransactionPtr)> onPayment;
        std::function<void(QList<LightningTransactionPtr>)> onClaimedDeposits;
    };
    // Replaces the earlier listener, so that each event is handled once per wallet.
    void setEventListener(EventListener listener);
    QCoro::Task<void> close();

    static LightningTransactionPtr transactionOf(const lightning_sdk::Payment& payment);
    static LightningTransactionPtr depositOf(const lightning_sdk::Deposit& deposit);

private:
    lightning_sdk::Connection& connection() const;
    void appendLog(const QString& text);

    LightningWalletParams m_params;
    std::shared_ptr<lightning_sdk::Connection> m_connection;
    std::optional<QString> m_cachedAddress;
    QString m_logPath;
    lightning_sdk::Subscription m_events;
    lightning_sdk::Subscription m_logs;
};

} // namespace qv
