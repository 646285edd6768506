#pragma once
// The typed data the wallet signs for the product's DEX: limit orders and their cancellations
// ("MoqaLimitOrders") and TWAP plans ("CorvaneTwapOrders"), with their EIP-712 version 4 hashes, the
// TWAP keeper's gas message and the nonces. The signing session rebuilds a request with these same
// builders and compares the JSON texts, so member order and the number-or-text form of each value are
// part of what is signed: the documents are ordered JSON (Qt's JSON objects sort their keys).

#include "corvane/dex_market.h"

#include "core/big_int.h"

#include "qvcommon/bytes.h"
#include "qvcommon/hash.h"

#include <nlohmann/json.hpp>

#include <QJsonObject>
#include <QString>

namespace qv {

using DexJson = nlohmann::ordered_json;

// The document's compact JSON text, the form requests are compared in.
QString dexJsonText(const DexJson& document);
// "0x" and the 64 lower-case hex digits of the EIP-712 (version 4) hash of a whole typed-data document;
// qvcommon::eip712::Eip712Error when it is not a valid one.
QString dexTypedDataHash(const DexJson& typedData);
qvcommon::Hash256 dexTypedDataDigest(const DexJson& typedData);
// The recoverable secp256k1 signature of a digest (RFC 6979 nonce, low S): "0x", r and s as 64 hex digits
// each and v (27 or 28) as two, 132 characters.
QString dexSignDigest(const qvcommon::SecureBytes& privateKey, const qvcommon::Hash256& digest);

// "types" (EIP712Domain, then the primary type), "primaryType", "domain" (name "MoqaLimitOrders", version
// "1", chainId 56, the market's order contract) and "message" unchanged. std::invalid_argument "Unknown
// DEX signature" for a primary type other than "Order" and "Cancel".
DexJson dexTyped(DexMarket market, const QString& primaryType, DexJson message);

struct DexOrder {
    DexMarket market = DexMarket::usdt;
    QString maker;               // as the session holds it
    bool isSell = false;         // true: KVN for the quote token
    BigInt makerAmount;          // what the maker pays, 18 decimals
    BigInt minTakerAmount;       // the least the maker accepts in total
    qint64 expiry = 0;           // Unix seconds
    unsigned long long salt = 0; // not below the contract's minSalt for the maker

    // maker, isSell, makerAmount and minTakerAmount as decimal texts, expiry a number, salt a text.
    DexJson message() const;
    DexJson typed() const;
    QString hash() const;
};

// CorvaneException "Invalid order parameters." (maker, fee 0-100, days 1, 7 or 30, salt below 2^64),
// "Order amount is out of range.", or the amount parser's failures. The minimum takes the token's 3 %
// transfer tax, 0.25 % per pool hop and the execution fee off what the limit price gives, truncating.
DexOrder buildDexOrder(const QString& amount, int days, int feeBps, const QString& maker, DexMarket market,
                       qint64 now, const QString& price, const BigInt& salt, bool isSell);

// The market's TWAP contract in lower case: the verifying contract of its plans and their spender.
QString dexTwapContract(DexMarket market);
// "types" (EIP712Domain, then Plan), "primaryType" "Plan", "domain" (name "CorvaneTwapOrders", version
// "1", chainId 56, the market's TWAP contract) and the plan unchanged.
DexJson twapTyped(DexMarket market, DexJson plan);
QString twapHash(DexMarket market, const DexJson& plan);
// The seven lines the wallet signs to let the keeper spend (an allocation, with "planHash") or return
// (a refund) execution gas. CorvaneException "Invalid TWAP gas authorization." for a malformed maker,
// keeper, amount, nonce, deadline or plan hash.
QString twapGasMessage(const QJsonObject& authorization, const QString& keeper);
// "0x" and the hex of "Corvane TWAP gas v1": the data of every gas top-up, echoed by the backend.
QString twapDepositTag();
// "0x" and 32 lower-case hex digits of 16 bytes from the secure random generator.
QString dexNonce();

// An integer the backend answers as a JSON number or a decimal text (whole numbers read exactly at any
// size); std::invalid_argument otherwise.
BigInt dexAnswerInteger(const QJsonValue& value);
// An order's expiry in whole seconds, a JSON number within a double's exact integers.
qint64 dexAnswerSeconds(const QJsonValue& value);

} // namespace qv
