#pragma once
// The spending half of the Bitcoin-family engine: coin selection, the plan of a payment (change,
// dust, one more input, send-all), building and signing through the transaction builder, replace-by-
// fee, and the PSBT paths (build, sign, broadcast, the air-gapped answer). The coin classes derive
// from it and supply the keys of their address records.

#include "wallets/bitcoin/engine/electrum_wallet.h"
#include "wallets/bitcoin/psbt/psbt_transaction_build.h"
#include "wallets/bitcoin/psbt/utxo_records.h"
#include "wallets/bitcoin/spend/bitcoin_transaction_credentials.h"
#include "wallets/bitcoin/spend/pending_bitcoin_transaction.h"
#include "wallets/bitcoin/tx/coin_selection.h"
#include "wallets/bitcoin/tx/signed_message.h"
#include "wallets/bitcoin/tx/transaction_builder.h"

#include "psbt/psbt_v2.h"
#include "qvcommon/bip352.h"

#include <QHash>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// One input of a plan: the coin, its owner details, its kind, and its key once derived.
struct SpendInput {
    std::shared_ptr<BitcoinUnspent> coin;
    btc::UtxoWithOwner utxo;
    btc::SpendKind kind = btc::SpendKind::p2wpkh;
    // None for a wallet without private keys (view-only, hardware).
    std::optional<qvcommon::SecureBytes> privateKey;
    bool isTaproot = false;
    // The BIP-86 key tweak applies; not for silent-payment coins, whose keys are tweaked already.
    bool tweak = true;
};

struct UtxoDetails {
    std::vector<std::shared_ptr<BitcoinUnspent>> candidateCoins;
    // Eligible coins without a confirmation (unknown counts count as none).
    std::vector<std::shared_ptr<BitcoinUnspent>> unconfirmedCandidates;
    std::vector<SpendInput> utxos;
    PublicKeysByHash publicKeys;
    qint64 inputTotal = 0;
    bool spendsSilentPayment = false;
    bool spendsUnconfirmed = false;
};

// One output of a plan. A silent-payment output's script is made once the inputs are known.
struct PlanOutput {
    QString address;
    qvcommon::Bytes script;
    std::optional<qvcommon::bip352::Address> silentPayment;
    qint64 value = 0;
    bool isChange = false;
    bool isSilentPayment() const { return silentPayment.has_value(); }
};

struct EstimatedTxResult {
    std::vector<SpendInput> utxos;
    PublicKeysByHash publicKeys;
    std::vector<PlanOutput> outputs;
    Money fee;
    Money amount;
    bool hasChange = false;
    bool isSendAll = false;
    std::optional<QString> memo;
    bool spendsSilentPayment = false;
    bool spendsUnconfirmed = false;
};

class ElectrumSpendingWallet : public ElectrumWalletBase {
    Q_OBJECT
public:
    using ElectrumWalletBase::ElectrumWalletBase;

    // The wallet holds its private keys (not watch-only, not a hardware wallet).
    bool hasPrivateKeys() const { return !isHardwareWallet() && accountHD().isPrivate(); }
    // networkDustAmount in base units.
    qint64 dustAmount() const { return networkDustAmount().convert_to<qint64>(); }
    // The rate of a priority (Bitcoin Cash answers its own table).
    virtual int priorityFeeRate(const TransactionPriority& priority) const { return feeRate(priority); }
    // The estimate of calculateEstimatedFeeWithFeeRate at the priority's rate; 0 for a priority of
    // another family.
    qint64 calculateEstimatedFee(const TransactionPriority& priority, std::optional<qint64> amount) override;
    // The WIF of the wallet's key where it has one.
    std::optional<QString> privateKey() const override;

    // ---- signed messages ----
    // Base64 of the 65-byte signature with the key of the given address's record (the account key's
    // child 0 without one); a Taproot address is refused.
    QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) override;
    // Base64 (ending in "=") or hex signatures of P2PKH, P2WPKH and single-key P2WSH addresses.
    QCoro::Task<bool> verifyMessage(QString message, QString signature,
                                    std::optional<QString> address) override;
    // The signature bytes for the message (shared by the coins that answer hex).
    qvcommon::Bytes messageSignature(const QString& message, const std::optional<QString>& address) const;

    // ---- building ----
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials> credentials) override;
    QCoro::Task<std::shared_ptr<PendingBitcoinTransaction>>
    createBitcoinTransaction(BitcoinTransactionCredentials credentials);

    // Whether an output of this value is refused as dust: for Litecoin and a known script, below what
    // its nodes relay; otherwise at or below networkDustAmount.
    bool isBelowDust(qint64 amount, qvcommon::ByteView script = {}) const;
    // What a bump may leave in an output with this script: Litecoin's relay limit, otherwise the
    // network's dust amount.
    qint64 smallestOutputValue(qvcommon::ByteView script) const;
    // The chain tip while synced, else 0.
    std::uint32_t antiFeeSnipingLocktime() const;
    // rate × the signed size of these inputs and outputs (with the memo's output).
    qint64 calcFee(qint64 rate, const std::optional<QString>& memo, const std::vector<PlanOutput>& outputs,
                   const std::vector<btc::SpendKind>& inputs) const;

    struct CreateUtxosOptions {
        bool sendAll = false;
        bool paysToSilentPayment = false;
        UnspentCoinType coinTypeToSpendFrom = UnspentCoinType::any;
        qint64 credentialsAmount = 0;
        qint64 feeRate = 0;
        std::optional<int> inputsCount;
        std::optional<qint64> outputsVBytes;
        // The round before this one, of the same estimate, whose inputs it may take over.
        UtxoDetails* previousRound = nullptr;
    };
    UtxoDetails createUTXOS(const CreateUtxosOptions& options);

    // What every new transaction starts from: a fresh selection order and no key derived yet.
    void beginTransaction();
    QCoro::Task<EstimatedTxResult> estimateTxForAmount(qint64 amount, std::vector<PlanOutput> outputs,
                                                       qint64 feeRate, UnspentCoinType coinType,
                                                       bool paysToSilentPayment, std::optional<QString> memo,
                                                       std::optional<int> inputsCount = std::nullopt);
    EstimatedTxResult estimateSendAllTx(std::vector<PlanOutput> outputs, qint64 feeRate,
                                        UnspentCoinType coinType = UnspentCoinType::any,
                                        bool hasSilentPayment = false,
                                        std::optional<QString> memo = std::nullopt);
    qint64 maxSpendableNoChangeAmount(UnspentCoinType coinType, qint64 feeRate, const PlanOutput& output,
                                      const std::optional<QString>& memo);

    // The hardware path; the base engine has none.
    virtual QCoro::Task<btc::Transaction> buildHardwareWalletTransaction(const EstimatedTxResult& plan);

    // ---- replace-by-fee ----
    // The raw hex of an own unconfirmed transaction that signals replacement, else none.
    QCoro::Task<std::optional<QString>> canReplaceByFee(std::shared_ptr<ElectrumTransactionInfo> record);
    QCoro::Task<bool> isChangeSufficientForFee(QString txId, qint64 newFee);
    QCoro::Task<std::shared_ptr<PendingBitcoinTransaction>> replaceByFee(QString txId, qint64 newFee);
    // Fills a record's input and output addresses from the transaction when either list is empty.
    void updateInputsAndOutputs(ElectrumTransactionInfo& record, const ElectrumTransactionBundle& bundle);

    // ---- PSBT ----
    QCoro::Task<qvcommon::PsbtV2> buildPsbt(const std::vector<OutputInfo>& outputInfos,
                                            qvcommon::Bytes masterFingerprint,
                                            const std::vector<btc::BitcoinOutput>& outputs,
                                            const PublicKeysByHash& publicKeys,
                                            const std::vector<btc::UtxoWithOwner>& utxos);
    QCoro::Task<QString> signPsbt(QString base64, std::vector<btc::UtxoWithPrivateKey> utxos);
    QCoro::Task<std::vector<btc::UtxoWithPrivateKey>> getUtxoWithPrivateKeys(bool confirmedOnly = false);
    btc::UtxoWithPrivateKey utxoWithPrivateKeyFromUnspent(const BitcoinUnspent& coin) const;
    // The id of the broadcast transaction.
    QCoro::Task<QString> commitPsbt(QString base64);
    virtual QCoro::Task<void> commitPsbtUR(QStringList texts);

    // What the coin selection order draws from; emptied by every createTransaction.
    btc::CoinSelectionOrder coinSelectionKeys;

protected:
    // What the wallet's signed messages are hashed with.
    virtual std::string_view messagePrefix() const { return btc::kBitcoinMessagePrefix; }
    // The unsigned PSBT of a pending transaction, in its own input and output order.
    QCoro::Task<qvcommon::PsbtV2> psbtOfPending(const PendingBitcoinTransaction& pending,
                                                const std::vector<OutputInfo>& outputInfos,
                                                qvcommon::Bytes fingerprint);
    // A plan turned into a signed (or, without keys, unsigned) pending transaction.
    std::shared_ptr<PendingBitcoinTransaction> buildPending(const EstimatedTxResult& plan, qint64 feeRate,
                                                            bool enableRbf);
    // The same with the fee-rate text given; keysErrorOnly: a missing key is a WalletKeysException.
    std::shared_ptr<PendingBitcoinTransaction>
    buildPendingWith(const EstimatedTxResult& plan, QString feeRateText, bool enableRbf, bool keysErrorOnly,
                     std::optional<int> accountIndex = std::nullopt);
    // The send's record is stored before the broadcast and goes again if the server refuses it.
    void storeBeforeBroadcast(PendingBitcoinTransaction& pending);
    // The outgoing record's bookkeeping after a broadcast.
    QCoro::Task<void> recordSent(std::shared_ptr<ElectrumTransactionInfo> record, QSet<QString> spentTxids,
                                 bool spendsSilentPayment);
    // The kind of input an address of this network is spent as (mweb for a Litecoin MWEB address).
    btc::SpendKind spendKindOf(const QString& address) const;
    // The coins an estimate for an amount may choose from, given the requested kind: Litecoin's MWEB
    // coins only where the wallet says it can spend them.
    virtual UnspentCoinType spendableCoinType(UnspentCoinType requested) const;
    // Called with every estimate before it is built: a wallet whose transactions are priced elsewhere
    // sets the fee and the change (or the send-all amount) here. Nothing by default.
    virtual QCoro::Task<void> repricePlan(EstimatedTxResult& plan, qint64 feeRate);
    // The key of an owned address record, as it signs; none for a wallet without private keys.
    std::optional<qvcommon::SecureBytes> privateKeyOf(const BaseBitcoinAddressRecord& record) const;
    qvcommon::Bytes publicKeyOf(const BaseBitcoinAddressRecord& record) const;
    QString derivationPathOf(const BitcoinAddressRecord& record) const;
    // `inputValues`, where given, are what each input spends as its signer saw it (a PSBT's UTXO
    // fields): with them the fee is known even where an input is another party's (a payjoin).
    std::shared_ptr<PendingBitcoinTransaction>
    pendingOf(btc::Transaction tx, std::vector<std::optional<qint64>> inputValues = {});

private:
    // estimateTxForAmount with the round before this one, when it adds one input to that round's.
    QCoro::Task<EstimatedTxResult> estimateRound(qint64 amount, std::vector<PlanOutput> outputs,
                                                 qint64 feeRate, UnspentCoinType coinType,
                                                 bool paysToSilentPayment, std::optional<QString> memo,
                                                 std::optional<int> inputsCount, UtxoDetails* previous);
    SpendInput spendInputOf(const std::shared_ptr<BitcoinUnspent>& coin, UtxoDetails& details);
    // The eligible coins in this transaction's selection order (valid until the next call); the
    // unconfirmed ones, in their stored order, go to `unconfirmed` when given.
    const std::vector<std::shared_ptr<BitcoinUnspent>>&
    selectionCandidates(UnspentCoinType coinType, std::vector<std::shared_ptr<BitcoinUnspent>>* unconfirmed);
    // spendKindOf the coin's address, decoded once per address in a transaction.
    btc::SpendKind spendKindOfCoin(const BitcoinUnspent& coin);
    // The scripts of the plan's silent-payment outputs, from its inputs' keys.
    void resolveSilentPayments(std::vector<PlanOutput>& outputs, const std::vector<SpendInput>& inputs) const;

    // Keys derived in this transaction, by address; one derivation per input per transaction.
    struct CachedKey {
        std::optional<qvcommon::SecureBytes> privateKey;
        qvcommon::Bytes publicKey;
    };
    mutable std::map<QString, CachedKey> m_keyCache;
    // The candidate order of this transaction, for the coins it was made from.
    struct SelectionOrder {
        std::vector<std::shared_ptr<BitcoinUnspent>> eligible;
        std::vector<std::shared_ptr<BitcoinUnspent>> candidates;
    };
    std::optional<SelectionOrder> m_selectionOrder;
    // The inputs made in this transaction, by coin (the input holds the coin, so the key stays valid).
    struct InputMemo {
        SpendInput input;
        QString keyHash;
        PublicKeysByHash::mapped_type key;
    };
    std::map<const BitcoinUnspent*, InputMemo> m_inputMemo;
    QHash<QString, btc::SpendKind> m_kindOfAddress;
};

} // namespace qv
