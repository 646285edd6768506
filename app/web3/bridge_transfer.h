#pragma once
// One cross-chain token transfer the user started, one row of the database table "BridgeTransfer".
// Rows are never deleted, and their wallet id never changes, so a renamed or deleted wallet's transfers
// stay in the table.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace qv {

struct BridgeTransfer {
    QString id; // the source transaction hash, "_", and the creation time in milliseconds
    QString walletId;
    qint64 sourceChainId = 0;
    qint64 destinationChainId = 0;
    QString tokenSymbol;
    QString tokenContract;
    QString amount; // as typed, a comma included
    QString recipientAddress;
    QString sourceTxHash;
    QString status;
    QDateTime createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> confirmedAt;
    std::optional<QString> amountRaw; // kept as read, written back unchanged
    std::optional<QString> errorMessage;
    std::optional<QString> statusMessage;

    // "submitted", "confirming" and "initiated"; any other text is finished.
    bool isActive() const;

    // All sixteen columns, id included; absent values as NULL.
    QVariantMap toRow() const;
    // Chain ids and times are read leniently (a number cut to an integer, a text parsed, else 0); a text
    // column holding anything but text throws DatabaseException.
    static BridgeTransfer fromRow(const QVariantMap& row);

    // Every row, newest creation first; empty while the database is not open. Errors pass on.
    static QList<BridgeTransfer> selectAll();
    // A plain insert: a row of the same id is a conflict and throws. Nothing while the database is not open.
    static void insert(const BridgeTransfer& transfer);
    // Rewrites every column of the row of the transfer's id. Nothing while the database is not open.
    static void update(const BridgeTransfer& transfer);

    bool operator==(const BridgeTransfer&) const = default;
};

// What the history row and the details show for a status: its label, or the text itself when unknown.
QString bridgeStatusLabel(const QString& status);

} // namespace qv
