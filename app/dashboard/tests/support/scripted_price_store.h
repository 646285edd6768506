#pragma once
// A price store for the charts' tests: each currency's series from a table, every ask recorded, and,
// while held, every answer kept waiting until released, so that loads can be interleaved.

#include "dashboard/price_store.h"

#include <coroutine>
#include <map>
#include <stdexcept>
#include <vector>

namespace qv::test {

// Points `step` seconds apart, the first at `first`, priced in `fiat`.
inline QList<PriceData> priceSeries(const CryptoCurrency::Ptr& coin,
                                    std::initializer_list<const char*> prices, const FiatCurrency& fiat,
                                    qint64 first = 1'700'014'400, qint64 step = 14'400) {
    QList<PriceData> points;
    qint64 t = first;
    for (const char* p : prices) {
        points.push_back(
            {fromSecondsSinceEpoch(t), &fiat, Money::parse(QString::fromLatin1(p), coin, false, false)});
        t += step;
    }
    return points;
}

// Answers each currency's series from a table; while held, every answer waits until released.
class ScriptedPriceStore : public PriceStore {
public:
    using PriceStore::PriceStore;

    struct Ask {
        QString currency;
        QString range;
        QString fiat;
    };
    std::map<QString, QList<PriceData>> series;
    QList<Ask> asks;
    bool hold = false;
    bool fail = false;

    void releaseAll() {
        auto waiting = std::move(m_waiting);
        for (auto h : waiting)
            h.resume();
    }
    int waiting() const { return int(m_waiting.size()); }

    QCoro::Task<QList<PriceData>> getPrices(const FiatCurrency* fiat, CryptoCurrency::Ptr currency,
                                            const ChartRange& range) override {
        asks.push_back({currency->title(), range.label(), fiat->title()});
        if (hold)
            co_await Gate{this};
        if (fail)
            throw std::runtime_error("price service unreachable");
        const auto found = series.find(currency->title());
        co_return found == series.end() ? QList<PriceData>{} : found->second;
    }

private:
    struct Gate {
        ScriptedPriceStore* store;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { store->m_waiting.push_back(h); }
        void await_resume() const noexcept {}
    };
    std::vector<std::coroutine_handle<>> m_waiting;
};

} // namespace qv::test
