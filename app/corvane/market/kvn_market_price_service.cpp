#include "corvane/market/kvn_market_price_service.h"

#include "corvane/market/kvn_market_request.h"

#include "core/erc20_token.h"
#include "core/qova_exception.h"
#include "core/state_error.h"
#include "core_services/network_errors.h"
#include "core_services/qova_tor_instance.h"
#include "corvane/corvane_config.h"
#include "dashboard/price_api_client.h"
#include "settings/fiat_currency.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cmath>

namespace qv {

namespace {

// A pair page is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxPairAnswerBytes = 512 * 1024;

QString lower(const QJsonValue& value) {
    return value.toString().toLower();
}

// The US dollar as the price API's base: "fiat.USD".
class UsdBase : public CryptoCurrency {
public:
    UsdBase() : CryptoCurrency(fields()) {}
    QString apiString() const override { return QStringLiteral("fiat.") + title(); }

private:
    static Fields fields() {
        Fields f;
        f.title = QStringLiteral("USD");
        f.name = QStringLiteral("USD");
        f.decimals = 2;
        return f;
    }
};

// The answer of `work`, or TimeoutException once `limit` has passed first (the work runs on, unheard).
template <class T> QCoro::Task<T> within(std::chrono::milliseconds limit, QCoro::Task<T> work, QString what) {
    auto outcome = std::make_shared<KvnSharedOutcome<T>>();
    {
        [[maybe_unused]] auto detached = [](QCoro::Task<T> inner,
                                            std::shared_ptr<KvnSharedOutcome<T>> out) -> QCoro::Task<> {
            try {
                T value = co_await std::move(inner);
                out->finish(std::move(value));
            } catch (...) {
                out->fail(std::current_exception());
            }
        }(std::move(work), outcome);
    }
    if (!outcome->done())
        QTimer::singleShot(limit, [weak = std::weak_ptr<KvnSharedOutcome<T>>(outcome), what] {
            if (auto alive = weak.lock())
                alive->fail(std::make_exception_ptr(TimeoutException(what)));
        });
    T value = co_await *outcome;
    co_return value;
}

QString rateTimedOut() {
    return QStringLiteral("USD conversion rate timed out");
}
QString torForPrice() {
    return QStringLiteral("Tor is required for KVN price lookup");
}
StateError torForConversion() {
    return StateError(QStringLiteral("Tor is required for fiat conversion"));
}
StateError statusError(int status) {
    return StateError(QStringLiteral("KVN price source returned ") + QString::number(status));
}
FormatException invalidRate() {
    return FormatException(QStringLiteral("Invalid USD conversion rate"));
}
bool isUsd(const FiatCurrency* fiat) {
    return fiat->title() == QLatin1String("USD");
}

bool youngerThan(const std::optional<double>& cached, const QDateTime& at, const QDateTime& now,
                 std::chrono::seconds span) {
    if (!cached || !at.isValid())
        return false;
    const qint64 age = at.msecsTo(now);
    return age >= 0 && age < std::chrono::milliseconds(span).count();
}

} // namespace

struct KvnMarketPriceService::Lookup {
    KvnSharedOutcome<double> outcome;
};

struct KvnMarketPriceService::State {
    Request request;
    Conversion conversion;
    Clock clock;
    std::map<bool, std::shared_ptr<Lookup>> inFlight;
    std::optional<double> cachedUsd;
    QDateTime cachedAt;
};

KvnMarketPriceService::KvnMarketPriceService(std::shared_ptr<PriceApiClient> priceApi, Collaborators replaced)
    : m_state(std::make_shared<State>()) {
    m_state->request = replaced.request ? std::move(replaced.request) : Request(&KvnMarketPriceService::request);
    if (replaced.conversion)
        m_state->conversion = std::move(replaced.conversion);
    else
        m_state->conversion = [priceApi](const FiatCurrency* fiat, bool torOnly) {
            return fetchUsdToFiat(priceApi, fiat, torOnly);
        };
    m_state->clock = replaced.clock ? std::move(replaced.clock) : Clock([] { return QDateTime::currentDateTimeUtc(); });
}

bool KvnMarketPriceService::supports(const CryptoCurrency& currency) {
    const auto* token = dynamic_cast<const Erc20Token*>(&currency);
    if (!token)
        return false;
    const QString kvn = CorvaneConfig::current().kvnToken.toLower();
    if (kvn.isEmpty() || token->contractAddress().toLower() != kvn)
        return false;
    if (token->chainId())
        return *token->chainId() == 56;
    return token->tag() && token->tag()->toUpper() == QLatin1String("BSC");
}

QUrl KvnMarketPriceService::endpoint() {
    const CorvaneConfig& config = CorvaneConfig::current();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(config.marketDataHost);
    url.setPath(QStringLiteral("/latest/dex/pairs/bsc/") + config.pair);
    return url;
}

double KvnMarketPriceService::parseUsdPrice(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonValue pairs = document.object().value(QStringLiteral("pairs"));
    if (!document.isObject() || !pairs.isArray())
        throw FormatException(QStringLiteral("Missing KVN market pair"));
    const CorvaneConfig& config = CorvaneConfig::current();
    const QString pair = config.pair.toLower();
    const QString kvn = config.kvnToken.toLower();
    const QString wbnb = config.wbnbToken.toLower();
    for (const QJsonValue& element : pairs.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        const QJsonValue base = o.value(QStringLiteral("baseToken"));
        const QJsonValue quote = o.value(QStringLiteral("quoteToken"));
        const QJsonValue liquidity = o.value(QStringLiteral("liquidity"));
        if (o.value(QStringLiteral("chainId")).toString() != QLatin1String("bsc") ||
            o.value(QStringLiteral("dexId")).toString() != QLatin1String("pancakeswap") ||
            lower(o.value(QStringLiteral("pairAddress"))) != pair || pair.isEmpty() || !base.isObject() ||
            lower(base.toObject().value(QStringLiteral("address"))) != kvn || !quote.isObject() ||
            lower(quote.toObject().value(QStringLiteral("address"))) != wbnb)
            continue;
        const auto price = kvnNumberOf(o.value(QStringLiteral("priceUsd")));
        if (!price || !liquidity.isObject())
            continue;
        const auto usd = kvnNumberOf(liquidity.toObject().value(QStringLiteral("usd")));
        if (!usd || !std::isfinite(*price) || !std::isfinite(*usd) || *price <= 0 || *usd <= 0)
            continue;
        return *price;
    }
    throw FormatException(QStringLiteral("No valid KVN/USD market quote"));
}

QCoro::Task<QString> KvnMarketPriceService::request(QUrl uri, bool torOnly, std::chrono::milliseconds limit) {
    auto sent = requestKvnMarketData(std::move(uri), torOnly, torForPrice(), kMaxPairAnswerBytes, limit);
    const KvnMarketAnswer answer = co_await std::move(sent);
    if (answer.status != 200)
        throw statusError(answer.status);
    co_return answer.text;
}

QCoro::Task<double> KvnMarketPriceService::fetchUsdToFiat(std::shared_ptr<PriceApiClient> priceApi,
                                                          const FiatCurrency* fiat, bool torOnly) {
    if (torOnly && !torStarted())
        throw torForConversion();
    if (!priceApi)
        co_return 0.0;
    static const CryptoCurrency::Ptr usd = std::make_shared<UsdBase>();
    auto asked = within(kLookupLimit, priceApi->getLatestPrice(LatestPriceRequest{usd, fiat}, torOnly),
                        rateTimedOut());
    const std::optional<LatestPrice> latest = co_await std::move(asked);
    if (!latest)
        co_return 0.0;
    bool ok = false;
    const double rate = latest->priceText.toDouble(&ok);
    co_return ok ? rate : 0.0;
}

QCoro::Task<double> KvnMarketPriceService::fetchPrice(const FiatCurrency* fiat, bool torOnly) {
    const std::shared_ptr<State> state = m_state;
    auto usdTask = usdPrice(state, torOnly);
    const double usd = co_await std::move(usdTask);
    if (isUsd(fiat))
        co_return usd;
    auto rateTask = state->conversion(fiat, torOnly);
    const double rate = co_await std::move(rateTask);
    const double price = usd * rate;
    if (!std::isfinite(rate) || !std::isfinite(price) || rate <= 0 || price <= 0)
        throw invalidRate();
    co_return price;
}

QCoro::Task<double> KvnMarketPriceService::usdPrice(std::shared_ptr<State> state, bool torOnly) {
    if (youngerThan(state->cachedUsd, state->cachedAt, state->clock(), kFreshFor))
        co_return *state->cachedUsd;
    std::shared_ptr<Lookup> lookup;
    if (auto found = state->inFlight.find(torOnly); found != state->inFlight.end()) {
        lookup = found->second;
    } else {
        lookup = std::make_shared<Lookup>();
        state->inFlight[torOnly] = lookup;
        // Started on the next turn, so the entry is in place before the lookup can end.
        QTimer::singleShot(0, [state, lookup, torOnly] { runLookup(state, lookup, torOnly); });
    }
    const double price = co_await lookup->outcome;
    co_return price;
}

QCoro::Task<> KvnMarketPriceService::runLookup(std::shared_ptr<State> state, std::shared_ptr<Lookup> lookup,
                                               bool torOnly) {
    const auto leave = [&] {
        auto found = state->inFlight.find(torOnly);
        if (found != state->inFlight.end() && found->second == lookup)
            state->inFlight.erase(found);
    };
    try {
        auto sent = state->request(endpoint(), torOnly, kLookupLimit);
        const QString text = co_await std::move(sent);
        const double price = parseUsdPrice(text);
        state->cachedUsd = price;
        state->cachedAt = state->clock();
        leave();
        lookup->outcome.finish(price);
    } catch (...) {
        leave();
        if (youngerThan(state->cachedUsd, state->cachedAt, state->clock(), kFallbackFor))
            lookup->outcome.finish(*state->cachedUsd);
        else
            lookup->outcome.fail(std::current_exception());
    }
}

} // namespace qv
