#pragma once
// The candles of the product token's pool from the public pool data API: one range's window, ending now,
// gathered in up to three pages.

#include "corvane/market/kvn_market_types.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace qv {

class KvnChartService {
public:
    using Request = std::function<QCoro::Task<QString>(QUrl uri, bool torOnly)>;
    using Clock = std::function<QDateTime()>;

    // Empty ones: the pool data API through the proxy wrapper, and the system clock.
    explicit KvnChartService(Request request = {}, Clock clock = {});

    QCoro::Task<QList<KvnPricePoint>> fetch(KvnChartRange range, bool torOnly);
    static QList<KvnPricePoint> parse(const QString& text);
    static QUrl endpointFor(KvnChartRange range, std::optional<qint64> beforeTimestamp = std::nullopt);

    // One page through the proxy wrapper, limited to 15 s; a status other than 200 is a StateError.
    static QCoro::Task<QString> request(QUrl uri, bool torOnly);

    static constexpr int kMaxPages = 3;
    static constexpr std::chrono::seconds kRequestLimit{15};

private:
    Request m_request;
    Clock m_clock;
};

} // namespace qv
