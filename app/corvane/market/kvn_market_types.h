#pragma once
// The product token's market values: one candle, one pool trade, and the chart's ranges.

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <array>
#include <chrono>

namespace qv {

// One candle; prices in USD.
struct KvnPricePoint {
    QDateTime time; // start of the candle, UTC
    double close = 0;
    double open = 0;
    double high = 0;
    double low = 0;

    bool operator==(const KvnPricePoint&) const = default;
};

struct KvnPoolTrade {
    QString id;      // begins "bsc_"
    QString txHash;  // lower case
    QString trader;  // lower case
    QDateTime blockTimestamp; // UTC
    bool isBuy = false; // WBNB to KVN
    double volumeUsd = 0;
    double priceUsd = 0;

    // The block explorer's page of the transaction.
    QUrl transactionUrl() const;
};

enum class KvnChartRange { day, week, month, halfYear, year };

// In the order of the range picker.
inline constexpr std::array<KvnChartRange, 5> kKvnChartRanges = {
    KvnChartRange::day, KvnChartRange::week, KvnChartRange::month, KvnChartRange::halfYear, KvnChartRange::year};

QString label(KvnChartRange range);
// The pool data API's timeframe word.
QString timeframe(KvnChartRange range);
int days(KvnChartRange range);
int aggregate(KvnChartRange range);
// Candles asked per request.
int limit(KvnChartRange range);
// One candle's span: aggregate times the timeframe's unit.
std::chrono::minutes interval(KvnChartRange range);

} // namespace qv
