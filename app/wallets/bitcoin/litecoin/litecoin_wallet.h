#pragma once
// The Litecoin wallet: the shared spending engine on the Litecoin network with P2WPKH addresses, fixed
// fee rates, the MWEB keys and switch, the wallet's MWEB output box, Litecoin's signed messages and
// its device signing. With MWEB on and a daemon that serves it, sends may pay MWEB addresses and spend
// MWEB coins: the daemon prices them by a dry run and completes them, and the wallet signs the regular
// inputs of what it gives back.

#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet_addresses.h"
#include "wallets/bitcoin/litecoin/mweb_sync_client.h"
#include "wallets/bitcoin/litecoin/scheduled_timer.h"
#include "wallets/bitcoin/mweb/mweb_texts.h"
#include "wallets/bitcoin/spend/electrum_spending_wallet.h"

#include "core/mweb_utxo.h"
#include "core/qova_exception.h"
#include "core/sync_status.h"

#include <QHash>
#include <boxstore/box.h>
#include <qvreactive/disposer.h>
#include <qvreactive/reaction.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

namespace qv {

// What every Litecoin wallet is made from, beside the engine's own inputs.
struct LitecoinWalletParams {
    ElectrumWalletParams engine;
    // The MWEB scan secret (hex) and spend public key (hex) of a wallet restored from keys.
    std::optional<QString> scanSecretOverride;
    std::optional<QString> spendPubkeyOverride;
    std::vector<AddressRecordPtr> initialAddresses;
    std::vector<AddressRecordPtr> initialMwebAddresses;
    std::map<QString, int> initialRegularAddressIndex;
    std::map<QString, int> initialChangeAddressIndex;
    // The application's box store, where init opens the wallet's MWEB output box; none: no box.
    std::shared_ptr<qvbox::BoxStore> boxStore;
    // The user's MWEB node ("host:port"), read at each connect; none or empty: the built-in peer.
    std::function<std::optional<QString>()> mwebNodeUri;
    // The MWEB daemon the wallet follows; none: the process's one.
    std::shared_ptr<MwebSyncClient> mwebClient;
};

// The private key of the node's child at `index` (not hardened); WalletKeysException "Public-only
// deterministic keys have no private half" for a node without its private half.
qvcommon::SecureBytes generateECPrivate(const HdNode& node, std::uint32_t index);

// The MWEB daemon gave no output stream.
class ElectrumResponseException : public QovaException {
public:
    using QovaException::QovaException;
};

// MWEB cannot sync in this process, and why: the wallet goes on with its regular coins.
class MwebUnavailableSyncStatus : public UnsupportedSyncStatus {
public:
    explicit MwebUnavailableSyncStatus(QString reason) : m_reason(std::move(reason)) {}
    const QString& reason() const { return m_reason; }
    QString toString() const override { return m_reason; }

private:
    QString m_reason;
};

// The texts a Litecoin send fails with.
inline constexpr const char* kPegOutImmatureText =
    "A transaction input is an MWEB peg-out and has less than 6 confirmations, please try again later.";
inline constexpr const char* kMwebNotEnabledText =
    "MWEB is not enabled! can't calculate fee without starting the mweb server!";
inline constexpr const char* kCommitFailedText =
    "Transaction commit failed (no peers responded), please try again.";
inline constexpr const char* kNodeNotConnectedText = "litecoin node isn't connected";
inline constexpr const char* kPublicOnlyKeyText = "Public-only deterministic keys have no private half";

// How often the MWEB side looks at the daemon, how long a burst of incoming outputs keeps it from
// reporting synced, and how long after a failure it starts again.
inline constexpr std::chrono::milliseconds kMwebStatusTick{3000};
inline constexpr std::chrono::milliseconds kMwebFeeRatesTick{60000};
inline constexpr std::chrono::milliseconds kMwebBurstGuard{2000};
inline constexpr std::chrono::milliseconds kMwebRestartDelay{5000};
// The most litoshis an output can hold: every coin there will ever be.
inline constexpr qint64 kMaxLitoshis = 84'000'000LL * 100'000'000LL;

class LitecoinWallet : public ElectrumSpendingWallet {
    Q_OBJECT
public:
    explicit LitecoinWallet(LitecoinWalletParams params);
    ~LitecoinWallet() override;

    // A new wallet, or one restored from its seed: the BIP-39 seed for derivation type bip39, the
    // Electrum seed of the mnemonic otherwise. MWEB starts off.
    static QCoro::Task<std::shared_ptr<LitecoinWallet>>
    create(std::shared_ptr<DerivationInfo> derivationInfo,
           std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString mnemonic, QString passphrase,
           QString password, std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
           std::shared_ptr<WalletInfo> walletInfo, std::shared_ptr<qvbox::BoxStore> boxStore,
           const btc::Network& network, std::function<std::optional<QString>()> mwebNodeUri = {});
    // From the wallet's files: the keys file wins over the wallet file's keys; a wallet file that cannot
    // be read is tolerated only when a keys file exists. The stored derivation is repaired when it is
    // missing or unknown.
    static QCoro::Task<std::shared_ptr<LitecoinWallet>>
    open(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString name, QString password,
         std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo, std::shared_ptr<WalletInfo> walletInfo,
         std::shared_ptr<qvbox::BoxStore> boxStore, std::function<std::optional<QString>()> mwebNodeUri = {});

    LitecoinWalletAddresses& litecoinAddresses() { return *m_addresses; }

    // ---- MWEB keys and switch ----
    // The override when given, else the MWEB root's hardened child 0, else 32 zero bytes.
    qvcommon::SecureBytes scanSecret() const;
    // The MWEB root's hardened child 1, else 32 zero bytes.
    qvcommon::SecureBytes spendSecret() const;
    const std::optional<HdNode>& mwebHd() const { return m_mwebHd; }
    bool mwebEnabled() const { return m_mwebEnabled; }
    // Saves the choice (as "alwaysScan") and restarts synchronisation when it changes anything.
    QCoro::Task<void> setMwebEnabled(bool enabled);
    reactive::Observable<SyncStatusPtr> mwebSyncStatus{reactive::Name("LitecoinWalletBase.mwebSyncStatus"),
                                                       std::make_shared<NotConnectedSyncStatus>()};
    // The wallet's MWEB output box once init opened it.
    const std::shared_ptr<qvbox::Box>& mwebUtxosBox() const { return m_mwebUtxosBox; }

    WalletKeysData walletKeysData() const override;
    // "mwebSyncStatus: " and the MWEB status.
    QString toString() const;

    // ---- life cycle ----
    QCoro::Task<void> init() override;
    // The Electrum connection, then the MWEB peer for the daemon's next start.
    QCoro::Task<void> connectToNode(std::shared_ptr<Node> node) override;
    // MWEB off: the daemon is stopped and the regular coins sync. MWEB on: the wallet follows the
    // daemon (its outputs, then the history, coins and balance, then a status tick every 3 s); a daemon
    // that cannot serve MWEB leaves mwebSyncStatus unsupported, with its reason, and the regular coins
    // sync as with MWEB off. A start that fails leaves a failed MWEB status, which restarts it.
    QCoro::Task<void> startSync() override;
    // Stops the tick, the output stream and the fee refresh, then the daemon.
    QCoro::Task<void> stopSync() override;
    // With clean-up, the MWEB side is stopped first (a failure there is ignored).
    QCoro::Task<void> close(bool shouldCleanup) override;
    // Forgets the MWEB outputs above `height` (all of them and the history at 0), moves the scan
    // position there and starts again.
    QCoro::Task<void> rescan(int height) override;
    QCoro::Task<void> rescan(int height, bool doSingleScan);
    // Timers run on this scheduler from now on (a fake clock in tests); the default is the Qt event loop.
    void useScheduler(reactive::Scheduler& scheduler) { m_scheduler = &scheduler; }

    // ---- MWEB outputs ----
    // Opens the daemon's output stream from the restore height; ElectrumResponseException "failed to
    // get utxos stream!" when it gives none.
    QCoro::Task<void> processMwebUtxos();
    // The history entry and the address record of one output that is in the box.
    QCoro::Task<void> handleIncoming(MwebUtxo utxo);
    // Confirms the wallet's own MWEB sends, deletes settled spends, and records spends seen from outside.
    QCoro::Task<void> checkMwebUtxosSpent();
    QCoro::Task<bool> isConfirmed(std::shared_ptr<ElectrumTransactionInfo> entry);
    QCoro::Task<void> deleteSpentUtxos();
    // Confirmations of every history entry at the daemon's output-set height.
    QCoro::Task<void> updateMwebConfirmations(int height);
    QCoro::Task<void> updateUnspent();
    // The Electrum coins followed by the unspent MWEB outputs.
    QCoro::Task<void> updateAllUnspents() override;
    // The Electrum balance with the MWEB totals in its second amounts.
    QCoro::Task<ElectrumBalance> fetchBalances() override;
    // After the broadcast of an own MWEB send: its spent outputs are marked spent and their
    // addresses' balances lowered (an output whose address has left the book is still marked), its
    // entry lists them and says whether it was a peg-in or a peg-out.
    void addTransactionListener(PendingBitcoinTransaction& pending, QStringList inputAddresses, bool isPegIn,
                                bool isPegOut);
    // The send is broadcast through the MWEB daemon, whose id becomes the transaction's: a refusal fails
    // BitcoinTransactionCommitFailed with the daemon's words ("unknown error" for none), any other
    // failure with "Unknown error: " and its text.
    void broadcastThroughMweb(PendingBitcoinTransaction& pending);
    // A send stored before the daemon answered, after a restart: handed to the daemon again; taken, it
    // is recorded under the daemon's id as an own send; refused or older than `timings.pendingGrace`, it
    // goes and its coins come back; without an answer it stays.
    QCoro::Task<bool> settleHandedOverElsewhere(std::shared_ptr<ElectrumTransactionInfo> record) override;
    // While set, a burst of incoming outputs is being taken in and the tick does not report synced.
    bool processingUtxos() const { return m_processingUtxos; }
    // Status ticks that ran to their end, and those that found the previous one still running.
    int mwebTicksRun() const { return m_ticksRun; }
    int mwebTicksSkipped() const { return m_ticksSkipped; }
    bool mwebSyncTimerActive() const { return m_syncTimer.isActive(); }

    // ---- sending ----
    // Slow 1, Medium 2, Fast 3 litoshi per vbyte; 0 for any other priority.
    int priorityFeeRate(const TransactionPriority& priority) const override;
    // MWEB off: regular coins only, MWEB recipients refused. MWEB on: the engine chooses the coins
    // allowed, a peg-out coin needs 6 confirmations; a send touching MWEB is completed by the daemon's
    // Create and its regular inputs signed again, then broadcast through the daemon; a watch-only
    // wallet gets the unsigned PSBT instead. An error mentioning "commit failed" becomes
    // TransactionSendingException kCommitFailedText.
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials> credentials) override;
    // MWEB coins are chosen only while the wallet follows the daemon.
    UnspentCoinType spendableCoinType(UnspentCoinType requested) const override;
    // A plan that spends or pays MWEB takes the fee of the daemon's dry run, and its change (or its
    // send-all amount) follows.
    QCoro::Task<void> repricePlan(EstimatedTxResult& plan, qint64 feeRate) override;
    using ElectrumSpendingWallet::calcFee;
    // The fee of these outputs over these inputs at `rate` per vbyte: the size-based one when nothing
    // touches MWEB, else from the daemon's dry run. ArgumentException kMwebNotEnabledText for MWEB
    // coins or outputs while MWEB is off.
    QCoro::Task<qint64> calcFee(qint64 rate, std::optional<QString> memo, std::vector<PlanOutput> outputs,
                                std::vector<SpendInput> inputs);
    // The unsigned PSBT of a send, made by the daemon: its regular inputs with the outputs they spend,
    // its MWEB inputs, and with isMweb its recipients (MWEB ones as "ltcmweb" addresses).
    QCoro::Task<qvcommon::Bytes> buildPsbt(const PendingBitcoinTransaction& pending, bool isMweb);
    // Broadcasts the PSBT an air-gapped signer gave back, through the daemon; parts without "ur:psbt/"
    // do nothing; none fails ScanValueException "No QR code got scanned".
    QCoro::Task<void> commitPsbtUR(QStringList parts) override;
    QCoro::Task<btc::Transaction> buildHardwareWalletTransaction(const EstimatedTxResult& plan) override;
    // Set by the coin proxy for device wallets.
    std::shared_ptr<btc::LitecoinHardwareWalletService> hardwareWalletService;

    // ---- signed messages ----
    QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) override;
    // ArgumentException "litecoin signature must be 64 bytes without recover-id or 65 bytes with
    // recover-id" for a signature of another length.
    QCoro::Task<bool> verifyMessage(QString message, QString signature,
                                    std::optional<QString> address) override;

protected:
    std::string_view messagePrefix() const override;

private:
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createLitecoinTransaction(BitcoinTransactionCredentials request);
    // The daemon's completion of an MWEB send: Create, the regular inputs signed again, the output ids.
    QCoro::Task<void> completeWithMweb(PendingBitcoinTransaction& pending, bool isPegIn, bool isPegOut);
    void mirrorMwebStatus(const SyncStatusPtr& status);
    QCoro::Task<void> restartAfterFailure();
    void onStatusTimer();
    QCoro::Task<void> statusTick();
    // Once the daemon is known to be unable to serve MWEB: the MWEB side stops and the regular sync takes
    // the wallet's status back. False while MWEB is still served.
    QCoro::Task<bool> keepToRegularCoinsIfUnavailable();
    void onMwebUtxo(const Utxo& item);
    QCoro::Task<void> takeInMwebUtxo(MwebUtxo utxo);
    void onMwebStreamError(const QString& error);
    QCoro::Task<void> recordOwnSend(std::shared_ptr<ElectrumTransactionInfo> entry, QStringList inputs,
                                    bool isPegIn, bool isPegOut);
    AddressRecordPtr addressRecordOf(const QString& address) const;
    QHash<QString, AddressRecordPtr> addressRecordsByText() const;
    // The records of the MWEB output box, as of its current revision.
    std::shared_ptr<const std::vector<MwebUtxo>> mwebUtxos() const;
    // Work started without waiting for it; its failure is written to the console.
    void runDetached(std::function<QCoro::Task<void>()> work, QString failure);
    bool isMwebStatus(const std::type_info& kind) const;
    // MWEB is on and the daemon can serve it: otherwise the wallet keeps to its regular coins.
    bool followsMweb() const;

    std::shared_ptr<LitecoinWalletAddresses> m_addresses;
    std::optional<HdNode> m_mwebHd;
    std::optional<QString> m_scanSecretOverride;
    std::optional<QString> m_spendPubkeyOverride;
    bool m_mwebEnabled = false;
    std::shared_ptr<qvbox::BoxStore> m_boxStore;
    std::function<std::optional<QString>()> m_mwebNodeUri;
    std::shared_ptr<qvbox::Box> m_mwebUtxosBox;
    reactive::Disposer m_autoGenerateReaction;
    reactive::Disposer m_mirrorReaction;

    std::shared_ptr<MwebSyncClient> m_mweb;
    std::unique_ptr<reactive::Scheduler> m_ownScheduler;
    reactive::Scheduler* m_scheduler = nullptr;
    ScheduledTimer m_syncTimer;
    ScheduledTimer m_feeRatesTimer;
    ScheduledTimer m_processingTimer;
    ScheduledTimer m_restartTimer;
    std::shared_ptr<MwebUtxoSubscription> m_utxoSubscription;
    struct UtxoCache {
        const qvbox::Box* box = nullptr;
        std::uint64_t revision = 0;
        std::shared_ptr<const std::vector<MwebUtxo>> records;
        // The ids of the mined outputs not marked spent, as the daemon is asked about them at each check.
        std::shared_ptr<const std::vector<std::string>> unspentMinedIds;
    };
    std::shared_ptr<const std::vector<std::string>> unspentMinedIds() const;
    mutable UtxoCache m_utxoCache;
    bool m_processingUtxos = false;
    bool m_tickRunning = false;
    int m_ticksRun = 0;
    int m_ticksSkipped = 0;
    // Work that resumes after the wallet is gone finds it false.
    std::shared_ptr<bool> m_mwebAlive = std::make_shared<bool>(true);
};

} // namespace qv
