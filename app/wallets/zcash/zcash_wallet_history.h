#pragma once
// A Zcash wallet's history, rebuilt from scratch on every refresh out of three sources: the engine's
// history of the wallet's account, the history of its disposable-address account, and the unconfirmed
// transactions the mempool watcher collected. One transaction gives one row, except a shielding into
// Orchard, which shows as its spend and its receipt; a transaction seen twice keeps the row of the
// higher priority.

#include "core/crypto_currency.h"
#include "core/transaction_history.h"
#include "wallets/zcash/zcash_transaction_info.h"
#include "wallets/zcash/zenvik_api_tx.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace qv::zcashwallet {

class ZcashMempoolService;

// What one fetch reads from the engine under the engine lock.
struct ZcashEngineHistory {
    // Every address of the account, with the receivers of its unified ones.
    std::set<QString> owned;
    // Lowest height first, unmined ones (height 0) before all.
    std::vector<ZenvikApiTx> entries;
    std::uint32_t tip = 1;
};

using ZcashHistoryRows = std::map<QString, std::shared_ptr<ZcashTransactionInfo>>;

class ZcashWalletHistory {
public:
    // What the history needs of its wallet.
    struct Wallet {
        std::uint32_t accountId = 0;
        CryptoCurrency::Ptr currency;
        // Runs the engine reads under the engine lock with a context bound to the account.
        std::function<QCoro::Task<ZcashEngineHistory>(
            std::function<QCoro::Task<ZcashEngineHistory>(zenvik::Coin)>)>
            runWithCoin;
        // The shared context, on which unified addresses are split into their receivers.
        std::function<zenvik::Coin()> sharedCoin;
        // The addresses the wallet's address book knows (shown, hidden and used ones).
        std::function<QStringList()> knownAddresses;
        // The cached history of the account's disposable addresses; none while there is no rotation.
        std::function<std::vector<ZenvikApiTx>(std::uint32_t)> rotationTxsForMainAccount;
    };

    ZcashWalletHistory(Wallet wallet, TransactionHistoryBase& history, ZcashMempoolService& mempool);

    // Normalised id to the amount of an own payment that was broadcast and is not in the history yet.
    std::map<QString, BigInt> pendingOutgoingAmounts;

    QCoro::Task<ZcashHistoryRows> fetchTransactions();
    // Fetches and applies the history; calls during a pass make one more pass. Never fails.
    QCoro::Task<void> updateTransactions();

    // The engine reads of a fetch on a context bound to the account.
    static QCoro::Task<ZcashEngineHistory> readEngine(zenvik::Coin coin, QStringList knownAddresses,
                                                      std::function<zenvik::Coin()> sharedCoin);
    // The rows of one fetch from what the engine answered; prunes the pending amounts and the mempool's
    // collection of what the engine's history now lists.
    ZcashHistoryRows buildRows(const ZcashEngineHistory& engine, const std::vector<ZenvikApiTx>& rotation);

    static bool isIronwoodMigrationTx(const ZenvikApiTx& entry, const std::set<QString>& owned);
    static BigInt migrationDisplayAmount(const ZenvikApiTx& entry);
    static bool isPayToSelfAutoshield(const ZenvikApiTx& entry);
    static bool isShieldActionTx(const ZenvikApiTx& entry, const std::set<QString>& rotOut);
    static bool shouldSplitAutoshieldTx(const ZenvikApiTx& entry, bool shield);
    static QStringList outgoingRecipientAddresses(const ZenvikApiTx& entry, const std::set<QString>& owned);
    static int txDisplayPriority(const TransactionInfo& row);
    // Keeps the row of higher priority under the row's hash.
    static void offerTx(std::map<QString, std::shared_ptr<ZcashTransactionInfo>>& rows,
                        std::shared_ptr<ZcashTransactionInfo> row);

private:
    struct RowOptions {
        std::optional<BigInt> amount;
        std::optional<TransactionDirection> direction;
        std::optional<QString> extraMemo;
        bool isRotationReceive = false;
        bool isShieldAction = false;
    };
    std::shared_ptr<ZcashTransactionInfo> infoFromZenvikApiTx(const ZenvikApiTx& entry, std::uint32_t tip,
                                                              const std::set<QString>& owned,
                                                              const RowOptions& options) const;
    std::shared_ptr<ZcashTransactionInfo> infoFromMempoolTx(const zenvik::MempoolTx& tx) const;

    Wallet m_wallet;
    TransactionHistoryBase& m_history;
    ZcashMempoolService& m_mempool;
    bool m_updatingTransactions = false;
    bool m_transactionsUpdateRequested = false;
};

} // namespace qv::zcashwallet
