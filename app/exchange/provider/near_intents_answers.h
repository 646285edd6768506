#pragma once
// What the NEAR Intents one-click service answers, read without the network: its token list, the
// matching of system currencies to its asset ids and back, quote and status answers, and the amounts
// of requests in base units from decimal text. Failures are FormatException or ServerResponseException.

#include "core/crypto_currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qv::nearintents {

struct Token {
    QString assetId; // e.g. "1cs_v1:btc:native:coin"
    int decimals = 0;
    QString blockchain;
    QString symbol;
    std::optional<QString> contractAddress; // none for a chain's own coin
};

// The token list answer; an entry without decimals fails with "Token decimals is null for assetId: ".
std::vector<Token> tokensOf(const QByteArray& body);

// The service's chain name of a tag: "TRX" tron, "AVAXC" avax, "ROB" hood, any other in lower case.
QString normalizeTagToNearBlockchain(const QString& tag);
// The system's tag of a chain name, the reverse of the above.
QString normalizeNearBlockchainToTag(const QString& blockchain);
// The service's token of a currency: a chain's own coin before a contract token of the same symbol.
std::optional<Token> currencyToNearAssetId(const CryptoCurrency& currency, const std::vector<Token>& tokens);
// The symbol and tag that an asset id of the list stands for; none for an id the list does not hold.
std::optional<std::pair<QString, std::optional<QString>>>
nearAssetIdToCurrency(const QString& assetId, const std::vector<Token>& tokens);
// The system currency of an asset id, or null.
CryptoCurrency::Ptr currencyOfAsset(const QString& assetId, const std::vector<Token>& tokens);

// A stand-in address of the currency's network for quotes that only price; empty for an unknown one.
QString getNearDummyAddress(const CryptoCurrency& currency);
// Swaps from these chains are paid with a memo that the service hands out.
bool usesMemoDeposit(const CryptoCurrency& from);
// One hour after the given time, in UTC, to the second ("2026-01-31T12:00:00Z").
QString buildDeadline(const QDateTime& now);
// The stored state of a service status ("NOT_FOUND" for anything it does not know).
QString normalizeStatusToTradeState(const QString& status);

// A decimal amount text in base units of the given decimals, exponent forms included; the fraction
// beyond the decimals is cut. FormatException for text that is no number.
QString baseUnitsOf(const QString& decimalText, int decimals);

// A formatted amount of an answer as text (the service writes texts; a whole number reads without a
// fraction); none when absent.
std::optional<QString> formattedAmount(const QJsonObject& object, const QString& key);
// The same as a real; 0 when absent or no number.
double formattedReal(const QJsonObject& object, const QString& key);

struct Quote {
    QString depositAddress;
    std::optional<QString> depositMemo;
    std::optional<QString> amountInFormatted;
    std::optional<QString> amountOutFormatted;
    QString originAsset;
    QString destinationAsset;
    std::optional<QString> correlationId;
    QJsonObject quote; // as the service sent it, for the log
};
// A real quote's answer: the deposit address is required.
Quote quoteOf(const QJsonObject& answer);

struct Status {
    QString status; // "UNKNOWN" when the answer has none
    std::optional<QString> refundTo;
    std::optional<QString> recipient;
    std::optional<QString> originAsset;
    std::optional<QString> destinationAsset;
    std::optional<QString> depositAddress;
    std::optional<QString> depositMemo;
    QString amountIn; // of the swap, else of the quote, else "0"
    std::optional<QString> amountOut;
    std::optional<QString> originTxHash;
};
Status statusOf(const QByteArray& body);

} // namespace qv::nearintents
