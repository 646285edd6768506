#pragma once
// What the XOSwap service answers, read without the network: asset ids from the asset search, the
// pair's rate list and the limits and rates computed from it, order answers, and the asset ids of a pair
// turned back into system currencies. Failures are FormatException or ServerResponseException.

#include "core/crypto_currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qv::xoswap {

// The system's network tags and the service's network names, in the order in which the tags are tried
// as suffixes of an asset id.
const std::vector<std::pair<QString, QString>>& networks();
// The service's network name of a tag; none for a tag the service does not list.
std::optional<QString> networkName(const QString& tag);

// Upper case, with every character outside A-Z and 0-9 removed.
QString removeNonAlphanumeric(const QString& text);
// The id of the first asset of a search answer whose cleaned symbol is the title; FormatException
// "Unexpected response format" when the answer is no JSON array.
std::optional<QString> assetIdFromSearch(const QByteArray& body, const QString& title);

// One element of a pair's rate list: units of the to asset per from asset, the miner fee in the to
// asset, and the bounds of the deposit in the from asset.
struct Rate {
    double amount = 0;
    double minerFee = 0;
    double min = 0;
    double max = 0;
};
// The pair's rate list; FormatException "Invalid double: <text>" for an amount that is no number.
std::vector<Rate> ratesOf(const QJsonArray& list);
// The smallest minimum and the largest maximum over the list.
std::pair<double, double> boundsOf(const std::vector<Rate>& rates);
// Units of to per from for a wanted receive amount: the cheapest deposit within its rate's bounds.
double fixedRate(const std::vector<Rate>& rates, double receiveAmount);
// Units of to per from for a deposit: the best output among the rates whose bounds hold the deposit.
double floatingRate(const std::vector<Rate>& rates, double depositAmount);

// An order as the service reports it on creation and on a status request.
struct Order {
    QString id;
    QString pairId;
    QString amount;   // the deposit, as the service wrote it
    QString toAmount; // the expected receive amount
    QString payInAddress;
    std::optional<QString> payInAddressTag;
    std::optional<QString> toAddress;
    std::optional<QString> fromAddress;
    QString status;
    std::optional<QDateTime> createdAt; // local time
};
// An order answer; a deposit amount that is not above 0 fails with "Invalid deposit amount received
// from API".
Order orderOf(const QByteArray& body);

// An asset id with the service's long network suffixes shortened to the system's tags.
QString normalizeXOSwapsNetwork(const QString& assetId);
// The tag that ends the id with at least two characters before it, in the table's order; none without.
std::optional<QString> extractTagFromAsset(const QString& assetId);
// The ticker and tag that an asset id names, after the service's own conventions for bare ids.
std::pair<QString, std::optional<QString>> tickerAndTagOf(const QString& assetId);
// The system currency of an asset id, or null.
CryptoCurrency::Ptr currencyOfAsset(const QString& assetId);
// The two currencies of a pair id "FROM_TO"; a missing half is null.
std::pair<CryptoCurrency::Ptr, CryptoCurrency::Ptr> currenciesOfPair(const QString& pairId);

} // namespace qv::xoswap
