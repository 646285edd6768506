#pragma once
// The Litecoin wallet: the shared spending engine on the Litecoin network with P2WPKH addresses, fixed
// fee rates, the MWEB keys and switch, the wallet's MWEB output box, Litecoin's signed messages and
// its device signing. MWEB coins are never spent here: a send spends regular coins only.

#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet_addresses.h"
#include "wallets/bitcoin/mweb/mweb_texts.h"
#include "wallets/bitcoin/spend/electrum_spending_wallet.h"

#include "core/sync_status.h"

#include <boxstore/box.h>
#include <qvreactive/disposer.h>
#include <qvreactive/reaction.h>

#include <functional>
#include <memory>
#include <optional>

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
    reactive::Observable<SyncStatusPtr> mwebSyncStatus{std::make_shared<NotConnectedSyncStatus>()};
    // The wallet's MWEB output box once init opened it.
    const std::shared_ptr<qvbox::Box>& mwebUtxosBox() const { return m_mwebUtxosBox; }

    WalletKeysData walletKeysData() const override;

    // ---- life cycle ----
    QCoro::Task<void> init() override;
    // The Electrum connection, then the MWEB peer for the daemon's next start.
    QCoro::Task<void> connectToNode(std::shared_ptr<Node> node) override;
    // MWEB off: the daemon is stopped and the regular coins sync. MWEB on: one daemon status first; a
    // daemon that cannot serve MWEB leaves mwebSyncStatus unsupported, with its reason, and the regular
    // coins sync as with MWEB off.
    QCoro::Task<void> startSync() override;
    // Stops the MWEB daemon.
    QCoro::Task<void> stopSync() override;
    // With clean-up, the MWEB side is stopped first (a failure there is ignored).
    QCoro::Task<void> close(bool shouldCleanup) override;
    using ElectrumWalletBase::rescan;

    // ---- sending ----
    // Slow 1, Medium 2, Fast 3 litoshi per vbyte; 0 for any other priority.
    int priorityFeeRate(const TransactionPriority& priority) const override;
    // MWEB recipients fail before coin selection; regular coins only; a peg-out coin needs 6
    // confirmations; a watch-only wallet gets the unsigned PSBT.
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials> credentials) override;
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
    void mirrorMwebStatus(const SyncStatusPtr& status);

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
};

} // namespace qv
