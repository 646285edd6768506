#include "web3/bridge_transfer.h"

#include "core/app_database.h"

#include <QMetaType>

#include <cmath>

namespace qv {

namespace {

const QString kTable = QStringLiteral("BridgeTransfer");

qint64 toMillis(const QDateTime& time) {
    return time.toMSecsSinceEpoch();
}

QVariant optionalMillis(const std::optional<QDateTime>& time) {
    return time ? QVariant(toMillis(*time)) : QVariant();
}

QVariant optionalText(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
}

// SQLite hands back whatever type the value was stored with; an old or hand-edited row may hold a
// chain id as text or as a real number.
qint64 lenientInteger(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        return std::isfinite(d) ? qint64(std::trunc(d)) : 0;
    }
    default: {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    }
}

std::optional<QDateTime> optionalTime(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(lenientInteger(value));
}

bool isText(const QVariant& value) {
    return value.isValid() && !value.isNull() && value.metaType().id() == QMetaType::QString;
}

QString requiredText(const QVariantMap& row, const char* column) {
    const QVariant value = row.value(QString::fromLatin1(column));
    if (!isText(value))
        throw DatabaseException(QStringLiteral("BridgeTransfer column ") + QString::fromLatin1(column) +
                                QStringLiteral(" is not text"));
    return value.toString();
}

std::optional<QString> nullableText(const QVariantMap& row, const char* column) {
    const QVariant value = row.value(QString::fromLatin1(column));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (!isText(value))
        throw DatabaseException(QStringLiteral("BridgeTransfer column ") + QString::fromLatin1(column) +
                                QStringLiteral(" is neither text nor NULL"));
    return value.toString();
}

} // namespace

QString bridgeStatusLabel(const QString& status) {
    if (status == QLatin1String("submitted"))
        return QStringLiteral("Submitted");
    if (status == QLatin1String("confirming"))
        return QStringLiteral("Confirming on source");
    if (status == QLatin1String("initiated"))
        return QStringLiteral("Bridge initiated");
    if (status == QLatin1String("completed"))
        return QStringLiteral("Completed");
    if (status == QLatin1String("failed"))
        return QStringLiteral("Failed");
    return status;
}

bool BridgeTransfer::isActive() const {
    return status == QLatin1String("submitted") || status == QLatin1String("confirming") ||
           status == QLatin1String("initiated");
}

QVariantMap BridgeTransfer::toRow() const {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("wallet_id"), walletId},
        {QStringLiteral("source_chain_id"), sourceChainId},
        {QStringLiteral("destination_chain_id"), destinationChainId},
        {QStringLiteral("token_symbol"), tokenSymbol},
        {QStringLiteral("token_contract"), tokenContract},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("recipient_address"), recipientAddress},
        {QStringLiteral("source_tx_hash"), sourceTxHash},
        {QStringLiteral("status"), status},
        {QStringLiteral("created_at"), toMillis(createdAt)},
        {QStringLiteral("updated_at"), optionalMillis(updatedAt)},
        {QStringLiteral("confirmed_at"), optionalMillis(confirmedAt)},
        {QStringLiteral("amount_raw"), optionalText(amountRaw)},
        {QStringLiteral("error_message"), optionalText(errorMessage)},
        {QStringLiteral("status_message"), optionalText(statusMessage)},
    };
}

BridgeTransfer BridgeTransfer::fromRow(const QVariantMap& row) {
    BridgeTransfer t;
    t.id = requiredText(row, "id");
    t.walletId = requiredText(row, "wallet_id");
    t.sourceChainId = lenientInteger(row.value(QStringLiteral("source_chain_id")));
    t.destinationChainId = lenientInteger(row.value(QStringLiteral("destination_chain_id")));
    t.tokenSymbol = requiredText(row, "token_symbol");
    t.tokenContract = requiredText(row, "token_contract");
    t.amount = requiredText(row, "amount");
    t.recipientAddress = requiredText(row, "recipient_address");
    t.sourceTxHash = requiredText(row, "source_tx_hash");
    t.status = requiredText(row, "status");
    t.createdAt = QDateTime::fromMSecsSinceEpoch(lenientInteger(row.value(QStringLiteral("created_at"))));
    t.updatedAt = optionalTime(row.value(QStringLiteral("updated_at")));
    t.confirmedAt = optionalTime(row.value(QStringLiteral("confirmed_at")));
    t.amountRaw = nullableText(row, "amount_raw");
    t.errorMessage = nullableText(row, "error_message");
    t.statusMessage = nullableText(row, "status_message");
    return t;
}

QList<BridgeTransfer> BridgeTransfer::selectAll() {
    QList<BridgeTransfer> out;
    if (!isAppDatabaseOpen())
        return out;
    for (const QVariantMap& row : appDatabase().query(kTable, {}, {}, {}, QStringLiteral("created_at DESC")))
        out.append(fromRow(row));
    return out;
}

void BridgeTransfer::insert(const BridgeTransfer& transfer) {
    if (isAppDatabaseOpen())
        appDatabase().insert(kTable, transfer.toRow());
}

void BridgeTransfer::update(const BridgeTransfer& transfer) {
    if (isAppDatabaseOpen())
        appDatabase().update(kTable, transfer.toRow(), QStringLiteral("id = ?"), {transfer.id});
}

} // namespace qv
