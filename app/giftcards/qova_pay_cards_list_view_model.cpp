#include "giftcards/qova_pay_cards_list_view_model.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "settings/fiat_currency.h"

#include <exception>
#include <utility>

namespace qv {

namespace {

// What the service answers for a page past the last one.
const QString kEndOfCatalogue = QStringLiteral("detail\":\"Invalid page.\"");

const Country* countryWithIso2(const QString& code) {
    for (const Country* country : Country::all())
        if (country->iso2Code() == code)
            return country;
    return nullptr;
}

const Country* defaultCountry(const FiatCurrency* fiat) {
    if (fiat) {
        const QString code = fiat->countryCode().toLower();
        if (code == QLatin1String("eur"))
            return countryWithIso2(QStringLiteral("DE"));
        if (const Country* country = Country::fromCode(code))
            return country;
    }
    return countryWithIso2(QStringLiteral("US"));
}

bool sameCountry(const Country* a, const Country* b) {
    if (!a || !b)
        return a == b;
    return *a == *b;
}

QCoro::Task<> runCounted(QCoro::Task<> task, std::weak_ptr<bool> alive, int* counter, const char* what) {
    try {
        co_await std::move(task);
    } catch (...) {
        printV(QStringLiteral("%1 failed: %2")
                   .arg(QString::fromUtf8(what), describeError(std::current_exception())));
    }
    if (auto a = alive.lock(); a && *a)
        --*counter;
}

} // namespace

QovaPayCardsListViewModel::QovaPayCardsListViewModel(std::shared_ptr<QovaPayService> service,
                                                     std::shared_ptr<SettingsStore> settingsStore)
    : isUserAuthenticated([this] { return authFuture.get(); }), selectedCountry([this]() -> const Country* {
          if (const Country* stored = m_settingsStore->selectedQovaPayCountry.get())
              return stored;
          return defaultCountry(m_settingsStore->fiatCurrency.get());
      }),
      shouldShowCountryPicker([this] {
          return !m_settingsStore->selectedQovaPayCountry.get() && !availableCountries.get().isEmpty();
      }),
      m_service(std::move(service)), m_settingsStore(std::move(settingsStore)) {
    start(checkAuth(), "Gift-card sign-in check");
    start(getVendors(), "Gift-card vendors");
}

QovaPayCardsListViewModel::~QovaPayCardsListViewModel() {
    *m_alive = false;
}

void QovaPayCardsListViewModel::start(QCoro::Task<> task, const char* what) {
    ++m_pendingWork;
    (void)runCounted(std::move(task), m_alive, &m_pendingWork, what);
}

std::vector<QovaPayVendor> QovaPayCardsListViewModel::buyable(const std::vector<QovaPayVendor>& vendors) {
    std::vector<QovaPayVendor> kept;
    for (const QovaPayVendor& vendor : vendors)
        if (vendor.card && vendor.available)
            kept.push_back(vendor);
    return kept;
}

QCoro::Task<> QovaPayCardsListViewModel::checkAuth() {
    const std::weak_ptr<bool> alive = m_alive;
    const std::shared_ptr<QovaPayService> service = m_service;
    const bool signedIn = co_await service->isLogged();
    std::optional<QString> email;
    if (signedIn)
        email = co_await service->getUserEmail();
    if (alive.expired())
        co_return;
    reactive::runInAction([&] {
        username = signedIn ? email : std::nullopt;
        authFuture = signedIn;
    });
}

QCoro::Task<> QovaPayCardsListViewModel::getVendors(std::optional<QString> search) {
    const std::weak_ptr<bool> alive = m_alive;
    const std::shared_ptr<QovaPayService> service = m_service;
    const quint64 query = ++m_query;
    vendorsState = QovaPayVendorState::QovaPayVendorLoadingState;
    searchText = search.value_or(QString());
    const Country* country = selectedCountry.get();
    std::optional<std::vector<QovaPayVendor>> answered;
    try {
        answered = buyable(co_await service->getVendors(country->iso2Code(), displayGiftCards.get(),
                                                        currentPage, displayPrepaidCards.get(), searchText));
    } catch (const std::exception& e) {
        if (!alive.expired())
            printV(e);
    }
    if (alive.expired() || query != m_query)
        co_return; // a newer request owns the list and the state
    reactive::runInAction([&] {
        if (answered) {
            qovaPayVendors = std::move(*answered);
            m_listQuery = query;
        }
        vendorsState = QovaPayVendorState::QovaPayVendorLoadedState;
    });
}

QCoro::Task<> QovaPayCardsListViewModel::fetchNextPage() {
    if (vendorsState.get() == QovaPayVendorState::QovaPayVendorLoadingState || !hasMoreDataToFetch.get() ||
        isLoadingNextPage.get() || m_listQuery != m_query)
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    const std::shared_ptr<QovaPayService> service = m_service;
    const quint64 query = m_query;
    isLoadingNextPage = true;
    const int page = ++currentPage;
    const Country* country = selectedCountry.get();
    std::optional<std::vector<QovaPayVendor>> answered;
    QString failure;
    try {
        answered = buyable(co_await service->getVendors(country->iso2Code(), displayGiftCards.get(), page,
                                                        displayPrepaidCards.get(), searchText));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (alive.expired())
        co_return;
    reactive::runInAction([&] {
        // A first page started meanwhile: this page belongs to another query, and so does its end.
        if (query == m_query && m_listQuery == query) {
            if (answered) {
                std::vector<QovaPayVendor> list = qovaPayVendors.get();
                list.insert(list.end(), answered->begin(), answered->end());
                qovaPayVendors = std::move(list);
            } else if (failure.contains(kEndOfCatalogue)) {
                hasMoreDataToFetch = false;
            } else {
                printV(failure);
                currentPage = page - 1;
            }
        }
        isLoadingNextPage = false;
    });
}

void QovaPayCardsListViewModel::setSelectedCountry(const Country* country) {
    // Two writes, not one action: the second must reach observers even when it equals the stored one.
    m_settingsStore->selectedQovaPayCountry = nullptr;
    m_settingsStore->selectedQovaPayCountry = country;
}

void QovaPayCardsListViewModel::toggleGiftCards() {
    displayGiftCards = !displayGiftCards.get();
}

void QovaPayCardsListViewModel::togglePrepaidCards() {
    displayPrepaidCards = !displayPrepaidCards.get();
}

void QovaPayCardsListViewModel::resetLoadingNextPageState() {
    reactive::runInAction([&] {
        hasMoreDataToFetch = true;
        currentPage = 1;
    });
}

void QovaPayCardsListViewModel::storeInitialFilterStates() {
    _initialSelectedCountry = selectedCountry.get();
    _initialDisplayPrepaidCards = displayPrepaidCards.get();
    _initialDisplayGiftCards = displayGiftCards.get();
}

bool QovaPayCardsListViewModel::hasFiltersChanged() const {
    return !sameCountry(selectedCountry.get(), _initialSelectedCountry) ||
           displayPrepaidCards.get() != _initialDisplayPrepaidCards ||
           displayGiftCards.get() != _initialDisplayGiftCards;
}

QList<QovaPayFilterGroup> QovaPayCardsListViewModel::createFilterItems() {
    QovaPayFilterGroup group;
    group.title = QStringLiteral("Card Type");
    group.items.append(QovaPayFilterItem{QStringLiteral("Prepaid Cards"),
                                         [this] { return displayPrepaidCards.get(); },
                                         [this] { togglePrepaidCards(); }});
    group.items.append(QovaPayFilterItem{QStringLiteral("Gift Cards"),
                                         [this] { return displayGiftCards.get(); },
                                         [this] { toggleGiftCards(); }});
    return {group};
}

} // namespace qv
