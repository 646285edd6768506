#pragma once
// The charts page's store: the followed currencies and the pinned one (kept in "ChartsAssets"), the sort
// order and the range (reset at every opening) and the price series of each followed currency. The page
// sends events and rebuilds on the states; a newer price load cancels the one still running.

#include "app_core/event_store.h"
#include "dashboard/chart_range.h"
#include "dashboard/price_change.h"
#include "dashboard/price_data.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace qv {

class AppStore;
class PriceStore;

enum class ChartsStateKind { initial, disabled, loading, loaded };

struct ChartsState {
    using Prices = QList<std::pair<CryptoCurrency::Ptr, QList<PriceData>>>;

    ChartsStateKind kind = ChartsStateKind::initial;
    // Set for the two states with data.
    CryptoCurrency::Ptr pinnedCurrency;
    const PriceDataSortCriterium* sortCriterium = &PriceDataSortCriterium::marketcap();
    const ChartRange* range = &ChartRange::thirtyDays();
    // Loading: the followed currencies in display order.
    QList<CryptoCurrency::Ptr> loadingCurrencies;
    // Loaded: one entry per currency, in the order fetched.
    Prices prices;

    static ChartsState initial() { return {}; }
    static ChartsState disabled() {
        ChartsState s;
        s.kind = ChartsStateKind::disabled;
        return s;
    }
    static ChartsState loading(CryptoCurrency::Ptr pinned, const PriceDataSortCriterium& criterium,
                               const ChartRange& range, QList<CryptoCurrency::Ptr> currencies);
    static ChartsState loaded(CryptoCurrency::Ptr pinned, const PriceDataSortCriterium& criterium,
                              const ChartRange& range, Prices prices);

    bool hasData() const { return kind == ChartsStateKind::loading || kind == ChartsStateKind::loaded; }
    bool isLoaded() const { return kind == ChartsStateKind::loaded; }

    // Loading: the list; loaded: the fetched currencies sorted by the criterium.
    QList<CryptoCurrency::Ptr> currencies() const;
    bool hasSingleCurrency() const { return currencies().size() == 1; }
    // The same pinned currency, criterium and range over `currencies()`.
    ChartsState toLoading() const;
    ChartsState copyWith(std::optional<QList<CryptoCurrency::Ptr>> currencies = std::nullopt,
                         CryptoCurrency::Ptr pinnedCurrency = nullptr, const ChartRange* range = nullptr,
                         const PriceDataSortCriterium* sortCriterium = nullptr) const;

    // Loaded only; none or empty otherwise.
    std::optional<Money> priceFor(const CryptoCurrency::Ptr& currency) const;
    QList<PriceData> dataFor(const CryptoCurrency::Ptr& currency) const;
    PriceChangeData changeDataFor(const CryptoCurrency::Ptr& currency) const;
    // The fiat currency of the first point of the first currency, or empty.
    QString fiatTicker() const;
};

class ChartsBloc : public EventStore<ChartsState> {
public:
    static std::shared_ptr<ChartsBloc> create(std::shared_ptr<AppStore> appStore,
                                              std::shared_ptr<PriceStore> priceStore);

    const std::shared_ptr<AppStore>& appStore() const { return m_appStore; }

    struct Init {};
    struct PageLoadStarted {};
    struct PageRefreshed {};
    struct CurrencyPinned {
        CryptoCurrency::Ptr currency;
    };
    struct CurrencyRemoved {
        CryptoCurrency::Ptr currency;
    };
    struct CurrencyAdded {
        CryptoCurrency::Ptr currency;
    };
    struct SortingCriteriumChanged {
        const PriceDataSortCriterium* criterium = nullptr;
    };
    struct RangeChanged {
        const ChartRange* range = nullptr;
    };

    // Where handler errors go; the global handler unless replaced.
    std::function<void(std::exception_ptr)> reportError = [](std::exception_ptr e) {
        ExceptionHandler::report(e);
    };

protected:
    void onHandlerError(std::exception_ptr error) override { reportError(error); }

private:
    ChartsBloc(std::shared_ptr<AppStore> appStore, std::shared_ptr<PriceStore> priceStore);

    QCoro::Task<> init(Emitter out);
    QCoro::Task<> load(Emitter out);
    void pin(const CryptoCurrency::Ptr& currency, const Emitter& out);
    void remove(const CryptoCurrency::Ptr& currency, const Emitter& out);
    void addCurrency(const CryptoCurrency::Ptr& currency, const Emitter& out);
    // Emits the state, then asks for a load.
    void emitAndLoad(ChartsState state, const Emitter& out);

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<PriceStore> m_priceStore;
};

} // namespace qv
