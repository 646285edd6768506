#pragma once
// The TronGrid explorer's answers, read as hostile input: one page of an account's transactions and one of
// its TRC-20 transfers, every field optional and type-checked, each entry read on its own so that one bad
// entry is skipped without losing the rest. Qt-only and without logging, for the fuzzer.

#include "core/big_int.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace qv::tronwallet {

struct TronContractValue {
    std::optional<QString> data;
    std::optional<QString> ownerAddress;
    std::optional<QString> contractAddress;
    std::optional<BigInt> amount;
    std::optional<BigInt> callValue; // none also when it does not read as a number
    std::optional<QString> toAddress;

    // "data" in lower case without a leading "0x".
    std::optional<QString> callData() const;
    bool isTrc20TransferCall() const;
    // The receiver: "to_address" of a plain transfer, the address in a TRC-20 transfer's call data (in
    // Base58), else the called contract.
    std::optional<QString> receiverAddress() const;
    BigInt txAmount() const;
};

struct TronTransactionModel {
    QString hash;
    qint64 blockTimestamp = 0;          // ms
    std::optional<QString> contractRet; // of the first "ret"
    bool hasRet = false;
    std::optional<qint64> fee;           // sun, of the first "ret"
    std::optional<QString> contractType; // of the first contract
    std::optional<TronContractValue> value;

    std::optional<QString> from() const { return value ? value->ownerAddress : std::nullopt; }
    std::optional<QString> to() const { return value ? value->receiverAddress() : std::nullopt; }
    BigInt amount() const { return value ? value->txAmount() : BigInt(0); }
};

struct TronTRC20TransactionModel {
    QString hash;
    std::optional<QString> symbol;
    std::optional<int> decimals;
    qint64 blockTimestamp = 0;
    std::optional<QString> from;
    std::optional<QString> to;
    BigInt amount = 0;
};

// Thrown for an entry that cannot be a model (no id, a field of the wrong type).
struct TronGridEntryError {
    QString id; // the entry's id when it has a readable one
    QString why;
};

struct TronGridPage {
    // Entries that read, and those that did not, with the reason.
    QList<TronTransactionModel> transactions;
    QList<TronTRC20TransactionModel> trc20;
    QList<TronGridEntryError> skipped;
};

// A status outside 200..299, a body that is no JSON object or whose "status" is false, or a "data" that is
// no list: an empty page.
TronGridPage readTransactionsPage(int statusCode, const QByteArray& body);
TronGridPage readTrc20Page(int statusCode, const QByteArray& body);

} // namespace qv::tronwallet
