#pragma once
// What the wallet keeps beside a transaction that the engine does not store: the user's note, the
// addresses the user paid and a Monero transaction key. Records live in the encrypted box
// "TransactionDescriptions" (type 2) under the box's own keys; a transaction finds its record by its
// description key, the transaction hash, "_" and the wallet's primary address.

#include <boxstore/box.h>
#include <boxstore/codec.h>

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qv {

struct TransactionDescription {
    static constexpr std::uint32_t typeId = 2;
    static constexpr const char* boxName = "TransactionDescriptions";

    QString id; // the description key, or the bare transaction hash
    std::optional<QString> recipientAddress;
    std::optional<QString> transactionNote;
    std::optional<QString> transactionKey;

    // The four keys, absent values as null.
    QJsonObject toJson() const;
    // "id" must be a text, the other three a text or null (or missing); throws QovaException otherwise.
    static TransactionDescription fromJson(const QJsonObject& json);

    friend bool operator==(const TransactionDescription&, const TransactionDescription&) = default;
};

// Fields 0 to 3; a missing field 0 reads as the empty text, other field numbers are ignored.
class TransactionDescriptionAdapter : public qvbox::Adapter<TransactionDescription> {
public:
    std::uint32_t typeId() const override { return TransactionDescription::typeId; }
    TransactionDescription read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const TransactionDescription& record) const override;
};

QString transactionDescriptionKey(const QString& transactionHash, const QString& primaryAddress);

struct StoredTransactionDescription {
    qvbox::Key key;
    TransactionDescription record;
};

// The first record in the box's key order whose id is the description key or the bare hash. Never
// fails: a record that cannot be read counts as none.
std::optional<StoredTransactionDescription> findTransactionDescription(const qvbox::Box& box,
                                                                       const QString& transactionHash,
                                                                       const QString& primaryAddress);

// Sets the note of the found record in place, or adds a new record under the description key.
void saveTransactionNote(qvbox::Box& box, const QString& transactionHash, const QString& primaryAddress,
                         const QString& note);

} // namespace qv
