#include "dashboard/charts_bloc.h"

#include "app_core/app_store.h"
#include "dashboard/charts_asset.h"
#include "dashboard/price_store.h"
#include "settings/settings_enums.h"

#include <QtGlobal>

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace {

bool sameCurrency(const CryptoCurrency::Ptr& a, const CryptoCurrency::Ptr& b) {
    return CryptoCurrencyPtrEqual{}(a, b);
}

} // namespace

ChartsState ChartsState::loading(CryptoCurrency::Ptr pinned, const PriceDataSortCriterium& criterium,
                                 const ChartRange& range, QList<CryptoCurrency::Ptr> currencies) {
    ChartsState s;
    s.kind = ChartsStateKind::loading;
    s.pinnedCurrency = std::move(pinned);
    s.sortCriterium = &criterium;
    s.range = &range;
    s.loadingCurrencies = std::move(currencies);
    return s;
}

ChartsState ChartsState::loaded(CryptoCurrency::Ptr pinned, const PriceDataSortCriterium& criterium,
                                const ChartRange& range, Prices prices) {
    ChartsState s;
    s.kind = ChartsStateKind::loaded;
    s.pinnedCurrency = std::move(pinned);
    s.sortCriterium = &criterium;
    s.range = &range;
    s.prices = std::move(prices);
    return s;
}

QList<CryptoCurrency::Ptr> ChartsState::currencies() const {
    if (kind == ChartsStateKind::loading)
        return loadingCurrencies;
    if (kind != ChartsStateKind::loaded)
        return {};
    QList<CryptoCurrency::Ptr> out;
    for (const auto& [currency, points] : prices)
        out.push_back(currency);
    // Stable, so currencies the criterium finds equal keep their fetched order.
    std::stable_sort(out.begin(), out.end(),
                     [this](const CryptoCurrency::Ptr& a, const CryptoCurrency::Ptr& b) {
                         return sortCriterium->comparator(changeDataFor(a), changeDataFor(b), *a, *b) < 0;
                     });
    return out;
}

ChartsState ChartsState::toLoading() const {
    return loading(pinnedCurrency, *sortCriterium, *range, currencies());
}

ChartsState ChartsState::copyWith(std::optional<QList<CryptoCurrency::Ptr>> newCurrencies,
                                  CryptoCurrency::Ptr newPinned, const ChartRange* newRange,
                                  const PriceDataSortCriterium* newCriterium) const {
    ChartsState out = *this;
    if (newCurrencies)
        out.loadingCurrencies = std::move(*newCurrencies);
    if (newPinned)
        out.pinnedCurrency = std::move(newPinned);
    if (newRange)
        out.range = newRange;
    if (newCriterium)
        out.sortCriterium = newCriterium;
    return out;
}

QList<PriceData> ChartsState::dataFor(const CryptoCurrency::Ptr& currency) const {
    for (const auto& [c, points] : prices)
        if (sameCurrency(c, currency))
            return points;
    return {};
}

std::optional<Money> ChartsState::priceFor(const CryptoCurrency::Ptr& currency) const {
    const QList<PriceData> points = dataFor(currency);
    if (points.isEmpty())
        return std::nullopt;
    return points.last().price;
}

PriceChangeData ChartsState::changeDataFor(const CryptoCurrency::Ptr& currency) const {
    const QList<PriceData> points = dataFor(currency);
    std::optional<Money> first, last;
    if (!points.isEmpty()) {
        first = points.first().price;
        last = points.last().price;
    }
    return priceChangeBetween(first, last, currency);
}

QString ChartsState::fiatTicker() const {
    if (prices.isEmpty() || prices.first().second.isEmpty())
        return {};
    const PriceCurrency& from = prices.first().second.first().fromCurrency;
    if (const auto* fiat = std::get_if<const FiatCurrency*>(&from); fiat && *fiat)
        return (*fiat)->title();
    return {};
}

std::shared_ptr<ChartsBloc> ChartsBloc::create(std::shared_ptr<AppStore> appStore,
                                               std::shared_ptr<PriceStore> priceStore) {
    return std::shared_ptr<ChartsBloc>(new ChartsBloc(std::move(appStore), std::move(priceStore)));
}

ChartsBloc::ChartsBloc(std::shared_ptr<AppStore> appStore, std::shared_ptr<PriceStore> priceStore)
    : EventStore(ChartsState::initial()), m_appStore(std::move(appStore)),
      m_priceStore(std::move(priceStore)) {
    on<Init>([this](Init, Emitter out) { return init(out); });
    on<PageLoadStarted>([this](PageLoadStarted, Emitter out) { return load(out); }, EventMode::restartable);
    on<PageRefreshed>([this](PageRefreshed, Emitter out) -> QCoro::Task<> {
        if (state().hasData())
            emitAndLoad(state().toLoading(), out);
        co_return;
    });
    on<CurrencyPinned>([this](CurrencyPinned e, Emitter out) -> QCoro::Task<> {
        pin(e.currency, out);
        co_return;
    });
    on<CurrencyRemoved>([this](CurrencyRemoved e, Emitter out) -> QCoro::Task<> {
        remove(e.currency, out);
        co_return;
    });
    on<CurrencyAdded>([this](CurrencyAdded e, Emitter out) -> QCoro::Task<> {
        addCurrency(e.currency, out);
        co_return;
    });
    on<SortingCriteriumChanged>([this](SortingCriteriumChanged e, Emitter out) -> QCoro::Task<> {
        if (state().hasData() && e.criterium) {
            ChartsState next = state();
            next.sortCriterium = e.criterium;
            out(std::move(next));
        }
        co_return;
    });
    on<RangeChanged>([this](RangeChanged e, Emitter out) -> QCoro::Task<> {
        if (state().hasData() && e.range)
            emitAndLoad(state().toLoading().copyWith(std::nullopt, nullptr, e.range), out);
        co_return;
    });
}

void ChartsBloc::emitAndLoad(ChartsState next, const Emitter& out) {
    out(std::move(next));
    if (out.isLive())
        add(PageLoadStarted{});
}

QCoro::Task<> ChartsBloc::init(Emitter out) {
    if (m_appStore->settingsStore->fiatApiMode.get() == &FiatApiMode::disabled()) {
        out(ChartsState::disabled());
        co_return;
    }
    if (state().kind != ChartsStateKind::initial)
        out(ChartsState::initial());

    QList<ChartsAsset> assets = ChartsAsset::get();
    if (assets.isEmpty()) {
        ChartsAsset bitcoin{CryptoCurrency::deserialize(currency_raw::btc), true};
        bitcoin.insert();
        assets.push_back(bitcoin);
    }
    if (std::none_of(assets.begin(), assets.end(), [](const ChartsAsset& a) { return a.isFavorite; })) {
        assets.first().isFavorite = true;
        assets.first().insert();
    }
    const auto pinned =
        std::find_if(assets.begin(), assets.end(), [](const ChartsAsset& a) { return a.isFavorite; });
    QList<CryptoCurrency::Ptr> currencies;
    for (const auto& a : assets)
        currencies.push_back(a.asset);
    emitAndLoad(ChartsState::loading(pinned->asset, PriceDataSortCriterium::marketcap(),
                                     ChartRange::thirtyDays(), std::move(currencies)),
                out);
}

QCoro::Task<> ChartsBloc::load(Emitter out) {
    // Copied: the handlers of other events replace the state while this one waits.
    const ChartsState start = state();
    if (!start.hasData())
        throw std::logic_error("attempted price load without currency data");
    const FiatCurrency* fiat = m_appStore->settingsStore->fiatCurrency.get();
    const std::shared_ptr<PriceStore> store = m_priceStore;
    ChartsState::Prices prices;
    for (const CryptoCurrency::Ptr& currency : start.currencies()) {
        const PriceCurrency readBack = currencyFromApiString(currency->apiString());
        const CryptoCurrency::Ptr coin = std::get<CryptoCurrency::Ptr>(readBack);
        const ChartRange& range = *start.range;
        QCoro::Task<QList<PriceData>> fetching = store->getPrices(fiat, coin, range);
        QList<PriceData> points = co_await fetching;
        if (!out.isLive())
            co_return;
        const auto held = std::find_if(prices.begin(), prices.end(), [&](const auto& entry) {
            return sameCurrency(entry.first, currency);
        });
        if (held != prices.end())
            held->second = std::move(points);
        else
            prices.push_back({currency, std::move(points)});
    }
    out(ChartsState::loaded(start.pinnedCurrency, *start.sortCriterium, *start.range, std::move(prices)));
}

void ChartsBloc::pin(const CryptoCurrency::Ptr& currency, const Emitter& out) {
    const ChartsState& s = state();
    if (!s.hasData() || !currency || sameCurrency(currency, s.pinnedCurrency))
        return;
    ChartsAsset{s.pinnedCurrency, false}.insert();
    ChartsAsset{currency, true}.insert();
    emitAndLoad(s.toLoading().copyWith(std::nullopt, currency), out);
}

void ChartsBloc::remove(const CryptoCurrency::Ptr& currency, const Emitter& out) {
    const ChartsState& s = state();
    if (!s.hasData() || !currency)
        return;
    QList<CryptoCurrency::Ptr> currencies = s.currencies();
    const auto found = std::find_if(currencies.begin(), currencies.end(),
                                    [&](const CryptoCurrency::Ptr& c) { return sameCurrency(c, currency); });
    if (found != currencies.end())
        currencies.erase(found);
    if (currencies.isEmpty())
        throw std::logic_error("removed the last currency ");
    CryptoCurrency::Ptr pinned = s.pinnedCurrency;
    if (sameCurrency(currency, pinned)) {
        ChartsAsset{currency, false}.insert();
        pinned = currencies.first();
        ChartsAsset{pinned, true}.insert();
    }
    ChartsAsset{currency, false}.remove();
    emitAndLoad(s.toLoading().copyWith(std::move(currencies), pinned), out);
}

void ChartsBloc::addCurrency(const CryptoCurrency::Ptr& currency, const Emitter& out) {
    const ChartsState& s = state();
    if (!s.hasData() || !currency)
        return;
    QList<CryptoCurrency::Ptr> currencies = s.currencies();
    // Currencies sharing a title share a row: adding one whose row is already followed would rewrite it
    // as not pinned, so it changes nothing.
    const QString key = currency->apiString();
    if (std::any_of(currencies.begin(), currencies.end(),
                    [&](const CryptoCurrency::Ptr& c) { return c->apiString() == key; }))
        return;
    currencies.push_back(currency);
    ChartsAsset{currency, false}.insert();
    emitAndLoad(s.toLoading().copyWith(std::move(currencies)), out);
}

} // namespace qv
