#pragma once
// The transaction record of the Bitcoin-family engine: built from a fetched transaction and the
// transactions its inputs spend, or read back from the history file.

#include "core/transaction_info.h"
#include "core/wallet_type.h"
#include "wallets/bitcoin/addresses/address_text_set.h"
#include "wallets/bitcoin/tx/network.h"
#include "wallets/bitcoin/tx/transaction.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// A previous transaction, or none, read like an optional. Shared rather than copied: one parent
// often funds many transactions of a batch, and may itself have hundreds of outputs.
class SharedTransaction {
public:
    SharedTransaction() = default;
    SharedTransaction(std::nullopt_t) {}
    SharedTransaction(btc::Transaction tx) : m_tx(std::make_shared<const btc::Transaction>(std::move(tx))) {}
    SharedTransaction(std::optional<btc::Transaction> tx) {
        if (tx)
            m_tx = std::make_shared<const btc::Transaction>(std::move(*tx));
    }
    SharedTransaction(std::shared_ptr<const btc::Transaction> tx) : m_tx(std::move(tx)) {}

    bool has_value() const { return m_tx != nullptr; }
    explicit operator bool() const { return has_value(); }
    const btc::Transaction& operator*() const { return *m_tx; }
    const btc::Transaction* operator->() const { return m_tx.get(); }

private:
    std::shared_ptr<const btc::Transaction> m_tx;
};

// A transaction and what is known around it; bytes from a server, parsed with the strict codec.
struct ElectrumTransactionBundle {
    btc::Transaction transaction;
    // The previous transaction of each input, in input order; none where it is unknown.
    std::vector<SharedTransaction> inputTransactions;
    // Block time, seconds since the Unix epoch.
    std::optional<qint64> time;
    int confirmations = 0;
};

// The address text of each coin a bundle spends (none where its previous transaction is unknown or has no
// such output) and of each of its outputs: encoded once for everything that reads them of one bundle.
struct ElectrumBundleAddresses {
    std::vector<std::optional<QString>> spent;
    std::vector<QString> outputs;
    static ElectrumBundleAddresses of(const ElectrumTransactionBundle& bundle, const btc::Network& network);
};

class ElectrumTransactionInfo : public TransactionInfo {
public:
    struct Options {
        std::optional<int> height;
        std::optional<QString> to;
        bool isReplaced = false;
        std::optional<QStringList> inputAddresses;
        std::optional<QStringList> outputAddresses;
        std::optional<int> accountIndex;
        // Silent-payment outputs as stored objects; carried through unchanged.
        QJsonArray unspents;
        bool isReceivedSilentPayment = false;
        bool isHogEx = false;
        QVariantMap additionalInfo;
    };

    ElectrumTransactionInfo(WalletType type, QString id, Money amount, std::optional<Money> fee,
                            TransactionDirection direction, bool isPending, QDateTime date, int confirmations,
                            const Options& options);

    // Direction, net amount, fee and the input and output addresses as the wallet sees them. The id is
    // computed from the transaction unless the caller gives the one it asked the server for.
    static ElectrumTransactionInfo fromElectrumBundle(const ElectrumTransactionBundle& bundle,
                                                      WalletType type, const btc::Network& network,
                                                      const AddressTextSet& ownAddresses,
                                                      std::optional<int> height = std::nullopt,
                                                      std::optional<QString> id = std::nullopt);
    // The same, from the bundle's addresses encoded before.
    static ElectrumTransactionInfo fromElectrumBundle(const ElectrumTransactionBundle& bundle,
                                                      const ElectrumBundleAddresses& addresses,
                                                      WalletType type, const AddressTextSet& ownAddresses,
                                                      std::optional<int> height, std::optional<QString> id);
    // What fromElectrumBundle gives a record for these two, without the rest of it.
    static bool isHogExBundle(const ElectrumTransactionBundle& bundle);
    static int confirmationsOf(const ElectrumTransactionBundle& bundle);
    // Throws FormatException for a missing required key or a value of the wrong kind, and the
    // direction parser's error for a direction other than 0 or 1.
    static ElectrumTransactionInfo fromJson(const QJsonObject& json, WalletType type);
    QJsonObject toJson() const;
    // The compact JSON text of toJson(), byte for byte, appended in UTF-8 without building the object.
    void appendJsonText(std::string& out) const;
    QString toString() const;

    WalletType walletType() const { return m_type; }
    std::optional<int> accountIndex;
    QJsonArray unspents;
    bool isReceivedSilentPayment = false;
    // A Litecoin extension-block transaction; not stored.
    bool isHogEx = false;

private:
    WalletType m_type;
};

// The additionalInfo key of an outgoing record stored before its transaction went to the server: the
// raw transaction in hex, kept until a server is seen to hold it. While it is there, the coins the
// transaction spends are not spent again, and a sync hands it to the server once more.
inline constexpr const char* kHandedOverHexInfo = "handedOverHex";
// Beside it on a send handed to Litecoin's MWEB daemon rather than the Electrum server: true; the record's
// id is then provisional (the daemon names the transaction), and kHandedOverMwebInputsInfo lists the MWEB
// coins (output ids) it spends, which are not spent again while it is there.
inline constexpr const char* kHandedOverMwebInfo = "handedOverMweb";
inline constexpr const char* kHandedOverMwebInputsInfo = "handedOverMwebInputs";

// "OP_RETURN:" and the UTF-8 text pushed after the script's first OP_RETURN (alone when there is no
// payload or it is not UTF-8); none for a script without OP_RETURN.
std::optional<QString> opReturnOutputText(qvcommon::ByteView script);

} // namespace qv
