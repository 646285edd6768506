#pragma once
// Answers a chart range's price series from the database first and asks the price service only from
// the first missing point on; whatever it holds is stored again, so the table is the cache.

#include "dashboard/chart_range.h"
#include "dashboard/price_api_client.h"
#include "dashboard/price_data.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class SettingsStore;

class PriceSource {
public:
    virtual ~PriceSource() = default;
    virtual QCoro::Task<QList<PriceData>> get(QDateTime start, QDateTime end, const FiatCurrency* fiat,
                                              CryptoCurrency::Ptr currency, std::chrono::seconds interval,
                                              bool torOnly) = 0;
};

// The "PriceData" table; ignores the interval and the Tor flag.
class DatabasePriceSource : public PriceSource {
public:
    QCoro::Task<QList<PriceData>> get(QDateTime start, QDateTime end, const FiatCurrency* fiat,
                                      CryptoCurrency::Ptr currency, std::chrono::seconds interval,
                                      bool torOnly) override;
    void update(const QList<PriceData>& points) { PriceData::insertMany(points); }
};

// The price service; the series always ends now, whatever end is asked.
class ApiPriceSource : public PriceSource {
public:
    explicit ApiPriceSource(std::shared_ptr<PriceApiClient> client) : m_client(std::move(client)) {}
    QCoro::Task<QList<PriceData>> get(QDateTime start, QDateTime end, const FiatCurrency* fiat,
                                      CryptoCurrency::Ptr currency, std::chrono::seconds interval,
                                      bool torOnly) override;

private:
    std::shared_ptr<PriceApiClient> m_client;
};

class PriceStore {
public:
    using Clock = std::function<QDateTime()>;
    PriceStore(SettingsStore& settings, std::shared_ptr<PriceApiClient> client, Clock now = &currentInstant);
    virtual ~PriceStore() = default;

    // The range's points at its interval, oldest first.
    virtual QCoro::Task<QList<PriceData>> getPrices(const FiatCurrency* fiat, CryptoCurrency::Ptr currency,
                                                    const ChartRange& range);

    static QDateTime alignedStart(const QDateTime& start, std::chrono::seconds interval);
    // The time from which points are missing, or none when the series reaches now.
    static std::optional<QDateTime> firstUnavailablePrice(QList<PriceData> points,
                                                          std::chrono::seconds interval,
                                                          const QDateTime& start, const QDateTime& now);

private:
    SettingsStore& m_settings;
    Clock m_now;
    DatabasePriceSource m_database;
    ApiPriceSource m_api;
};

} // namespace qv
