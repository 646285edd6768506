#pragma once
// A built Bitcoin-family transaction waiting for the user: what the confirmation sheet shows, the
// broadcast through the wallet's Electrum server (or an installed replacement such as a payjoin
// session), and the unsigned PSBT's animated-QR payloads for an air-gapped signer.

#include "core/money.h"
#include "core/pending_transaction.h"
#include "core/wallet_type.h"
#include "wallets/bitcoin/engine/electrum_transaction_info.h"
#include "wallets/bitcoin/psbt/psbt_transaction_build.h"
#include "wallets/bitcoin/psbt/utxo_records.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/tx/network.h"
#include "wallets/bitcoin/tx/transaction.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace qv {

class ElectrumClient;

// An owned address's key and path, keyed in `publicKeys` by the address's hash or witness program
// (hex): what a PSBT's derivation fields need.
struct PublicKeyWithDerivationPath {
    QString derivationPath;
    QString publicKey; // compressed, hex
};
using PublicKeysByHash = std::map<QString, PublicKeyWithDerivationPath>;

// The key under which `publicKeys` holds an address; empty for a text that does not decode.
QString publicKeyHashOf(const QString& address, const btc::Network& network);

struct PendingChange {
    QString address;
    BigInt amount;
};

// The MWEB daemon refused the transaction: it holds none of it.
class MwebBroadcastRefused : public BitcoinTransactionCommitFailed {
public:
    using BitcoinTransactionCommitFailed::BitcoinTransactionCommitFailed;
};

class PendingBitcoinTransaction : public PendingTransaction {
public:
    using Listener = std::function<QCoro::Task<void>(std::shared_ptr<ElectrumTransactionInfo>)>;

    struct Details {
        bool isSendAll = false;
        bool hasTaprootInputs = false;
        bool isMweb = false;
        std::vector<btc::UtxoWithOwner> utxos;
        std::vector<btc::BitcoinOutput> derivedOutputs;
        std::optional<PublicKeysByHash> publicKeys;
    };

    // `changeOutputs` marks, per output of tx, the change outputs. The client belongs to the engine
    // and must outlive the commit.
    PendingBitcoinTransaction(btc::Transaction tx, std::vector<bool> changeOutputs, WalletType type,
                              int accountIndex, Money amount, ElectrumClient* electrumClient, Money fee,
                              QString feeRate, bool hasChange, bool isViewOnly, const btc::Network& network,
                              Details details);

    QString id() const override;
    QString hex() const override;
    Money amount() const override { return m_amount; }
    Money fee() const override { return m_fee; }
    QString amountFormatted() const override { return m_amount.toString(); }
    const QString& feeRate() const { return m_feeRate; }
    bool hasChange() const { return m_hasChange; }
    bool isViewOnly() const { return m_isViewOnly; }
    bool isSendAll() const { return m_details.isSendAll; }
    bool hasTaprootInputs() const override { return m_details.hasTaprootInputs; }
    bool isMweb() const { return m_details.isMweb; }
    void setIsMweb(bool isMweb) { m_details.isMweb = isMweb; }
    int accountIndex() const { return m_accountIndex; }
    const btc::Transaction& tx() const { return m_tx; }
    const btc::Network& network() const { return *m_network; }
    const std::vector<btc::UtxoWithOwner>& utxos() const { return m_details.utxos; }
    const std::vector<btc::BitcoinOutput>& derivedOutputs() const { return m_details.derivedOutputs; }
    const std::optional<PublicKeysByHash>& publicKeys() const { return m_details.publicKeys; }

    std::optional<PendingChange> change() const;
    int outputCount() const override { return int(m_tx.outputs.size()); }
    // One entry per non-change derived output: its address when it pays a silent payment, else none.
    std::vector<std::optional<QString>> stealthAddresses() const;
    // A new outgoing, pending record on every read.
    std::shared_ptr<ElectrumTransactionInfo> transactionInfo() const;

    // Listeners run once the server has taken the transaction.
    void addListener(Listener listener) { m_listeners.push_back(std::move(listener)); }
    // A broadcast through the Electrum server first stores the record `record` is given (marked with
    // the raw transaction, see kHandedOverHexInfo) and goes to the server only once that is written: a
    // process ended while the server takes it still finds its send on restart. A failure of `record`
    // stops the commit before the server is asked. `drop` runs when the server refused the
    // transaction or it never went out; without an answer the record stays for a later sync to settle.
    void recordBeforeBroadcast(Listener record, std::function<QCoro::Task<void>(QString id)> drop) {
        m_recordBefore = std::move(record);
        m_dropRefused = std::move(drop);
    }
    QCoro::Task<void> commit() override;
    bool shouldCommitUR() const override { return m_isViewOnly; }
    // {"Pastelle bcur": UR parts, "ColdCard bbqr": BBQr frames}, each joined with line feeds. Fails
    // without an unsigned PSBT.
    QCoro::Task<QMap<QString, QString>> commitUR() override;

    QString changeAddressOverride;
    QString idOverride;
    QString hexOverride;
    std::optional<QStringList> outputAddresses;
    std::function<QCoro::Task<void>()> commitOverride;
    // How an MWEB send is broadcast (the wallet's MWEB daemon): gives the daemon's transaction id, or
    // fails with MwebBroadcastRefused when the daemon refused it, else BitcoinTransactionCommitFailed.
    // Its record is stored first too, with mwebRecordInfo added: under the transaction's own id, which
    // gives way to the daemon's once the daemon has taken it.
    std::function<QCoro::Task<QString>(qvcommon::Bytes rawTx)> mwebBroadcast;
    QVariantMap mwebRecordInfo;
    qvcommon::Bytes unsignedPsbt; // version 0

private:
    QCoro::Task<void> commitToElectrum();
    QCoro::Task<void> commitToMweb();

    btc::Transaction m_tx;
    std::vector<bool> m_changeOutputs;
    WalletType m_type;
    int m_accountIndex;
    Money m_amount;
    ElectrumClient* m_client;
    Money m_fee;
    QString m_feeRate;
    bool m_hasChange;
    bool m_isViewOnly;
    const btc::Network* m_network;
    Details m_details;
    std::vector<Listener> m_listeners;
    Listener m_recordBefore;
    std::function<QCoro::Task<void>(QString id)> m_dropRefused;
};

} // namespace qv
