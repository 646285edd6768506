#pragma once
// The latest trades of the product token's pool from the public pool data API: the ten newest valid ones.

#include "corvane/market/kvn_market_types.h"

#include <QCoroTask>
#include <QList>
#include <QUrl>

#include <chrono>

namespace qv {

class KvnTradesService {
public:
    QCoro::Task<QList<KvnPoolTrade>> fetch(bool torOnly);
    static QList<KvnPoolTrade> parse(const QString& text);
    static QUrl endpoint();

    static constexpr int kMaxTrades = 10;
    static constexpr std::chrono::seconds kRequestLimit{15};
};

} // namespace qv
