#pragma once
// What a Tron node answers, read as hostile input: every field's type and size is checked, and nothing in
// a body can crash the reader. Each reader fails with TronAnswerException.

#include "wallets/tron/chain/tron_transaction.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace qv::tronwallet {

// The largest answer body taken.
inline constexpr qsizetype kMaxAnswerBytes = 8 * 1024 * 1024;

// The body as a JSON object; anything else (too large, not JSON, an array, a number) fails.
QJsonObject readAnswerObject(const QByteArray& body);

// A non-negative whole number of at most 63 bits, given as a JSON number or a decimal text; none when
// the key is absent or null.
std::optional<qint64> readCount(const QJsonObject& object, const QString& key);

// "wallet/getaccount": the balance in sun, 0 for an account that does not exist yet; an "Error" answer fails.
qint64 readAccountBalance(const QJsonObject& answer);

struct AccountResource {
    qint64 freeNetLimit = 0, freeNetUsed = 0, netLimit = 0, netUsed = 0, energyLimit = 0, energyUsed = 0;
    qint64 availableBandwidth() const;
    // Energy limit minus energy used, never below 0.
    qint64 energy() const;
};
AccountResource readAccountResource(const QJsonObject& answer);

// "wallet/getchainparameters": key to value; a pair without a value counts as 0.
QMap<QString, qint64> readChainParameters(const QJsonObject& answer);

struct NowBlock {
    qvcommon::Bytes blockId; // 32 bytes: the number then the tail of the header's hash
    qint64 number = 0;
    qint64 timestamp = 0; // ms
};
// "wallet/getnowblock"; the id must agree with the header's number.
NowBlock readNowBlock(const QJsonObject& answer);

struct ConstantCall {
    bool success = false;
    QString errorText;
    qint64 energyUsed = 0;
    std::optional<qvcommon::Bytes> firstResult; // the first "constant_result", decoded from hex
    QJsonObject transaction;                    // "transaction" as the node gave it
};
// "wallet/triggerconstantcontract": a success has no "Error", "result"."result" true and no non-empty
// object among "transaction"."ret".
ConstantCall readConstantCall(const QJsonObject& answer);

// The raw data the node built for a contract call, checked to be exactly the call the wallet asked for:
// one TriggerSmartContract from the owner to the contract with exactly that call data, no call value, no
// token, no memo, expiring after `nowMs`. The wallet's own encoding is returned; a "raw_data_hex" the
// node sent must decode to the same, fee limit aside.
tronchain::RawData checkedCallRawData(const QJsonObject& transaction, qvcommon::ByteView owner21,
                                      qvcommon::ByteView contract21, qvcommon::ByteView callData,
                                      qint64 nowMs);

struct BroadcastResult {
    bool accepted = false;
    QString txid;      // of an accepted transaction
    QString errorText; // of a refusal: after the last ":" of "Error", trimmed, else "message"
};
BroadcastResult readBroadcast(const QJsonObject& answer);

// "wallet/gettransactioninfobyid": nothing found (an empty object) while the transaction is in no block;
// else its block, the block's time, the TRX it burnt (sun) and whether its execution failed. An answer
// about another id fails.
struct TransactionInfoAnswer {
    bool found = false;
    bool failed = false;
    qint64 blockNumber = 0;
    qint64 blockTimestamp = 0; // ms
    qint64 fee = 0;
};
TransactionInfoAnswer readTransactionInfo(const QJsonObject& answer, const QString& id);

} // namespace qv::tronwallet
