#pragma once
// One row parsed from a chain transaction, and the results of a history run and of one look-up.

#include "core/money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

struct SolanaTransactionModel {
    SolanaTransactionModel(QString id, QString from, QString to, Money amount, bool isOutgoing,
                           QDateTime blockTime, Money fee)
        : id(std::move(id)), from(std::move(from)), to(std::move(to)), amount(std::move(amount)),
          isOutgoing(isOutgoing), blockTime(std::move(blockTime)), fee(std::move(fee)) {}

    QString id;
    QString from;
    QString to;
    Money amount; // never negative
    bool isOutgoing;
    QDateTime blockTime;
    Money fee;
};

struct TransactionSyncResult {
    QList<SolanaTransactionModel> transactions;
    // The newest signature of the run; absent when a transaction could not be read, so the range is read
    // again.
    std::optional<QString> signature;
};

struct TransactionFetchResult {
    QList<SolanaTransactionModel> transactions;
    QStringList mints;
};

} // namespace qv
