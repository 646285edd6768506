#pragma once
// The state behind the gift-card shop page: the sign-in flag, the country whose vendors are listed, the
// two card-kind filters, the search text and the vendor list, one page of the service at a time.
//
// Runs on the UI thread; requests are never cancelled. Only the newest first-page request sets the list:
// an older one that answers after it is dropped, so the list, the search text and the next page always
// belong to one query. A page of the list's query that answers after a newer first-page request started
// is dropped as well (with its end of the catalogue), so two queries' vendors never mix. A page that
// fails for another reason puts the page number back: the next scroll asks for that page again.

#include "giftcards/qova_pay_service.h"
#include "settings/country.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

enum class QovaPayVendorState {
    InitialQovaPayVendorLoadingState, // nothing asked yet
    QovaPayVendorLoadingState,        // a first-page request is running
    QovaPayVendorLoadedState,         // the newest first-page request has ended, with or without success
};

// One switch of the filter sheet: `value` reads it, `onChanged` flips it.
struct QovaPayFilterItem {
    QString caption;
    std::function<bool()> value;
    std::function<void()> onChanged;
};

struct QovaPayFilterGroup {
    QString title;
    QList<QovaPayFilterItem> items;
};

class QovaPayCardsListViewModel {
public:
    // Vendor records have no equality: every new list counts as a change.
    struct AlwaysChanged {
        bool operator()(const std::vector<QovaPayVendor>&, const std::vector<QovaPayVendor>&) const {
            return false;
        }
    };

    // Starts the sign-in check and the first vendor request at once, without waiting for either.
    QovaPayCardsListViewModel(std::shared_ptr<QovaPayService> service,
                              std::shared_ptr<SettingsStore> settingsStore);
    ~QovaPayCardsListViewModel();
    QovaPayCardsListViewModel(const QovaPayCardsListViewModel&) = delete;
    QovaPayCardsListViewModel& operator=(const QovaPayCardsListViewModel&) = delete;

    // ---- plain state ----
    // The text of the last vendor request.
    QString searchText;
    // The page of the last vendor request, from 1.
    int currentPage = 1;

    // ---- observable values ----
    reactive::Observable<std::optional<QString>> username;
    // The signed-in flag once checkAuth has finished; absent before.
    reactive::Observable<std::optional<bool>> authFuture;
    reactive::Observable<QovaPayVendorState> vendorsState{
        QovaPayVendorState::InitialQovaPayVendorLoadingState};
    reactive::Observable<std::vector<QovaPayVendor>, AlwaysChanged> qovaPayVendors;
    reactive::Observable<bool> hasMoreDataToFetch{true};
    reactive::Observable<bool> isLoadingNextPage{false};
    reactive::Observable<QList<const Country*>> availableCountries{Country::allForQovaPay()};
    reactive::Observable<bool> displayPrepaidCards{true};
    reactive::Observable<bool> displayGiftCards{true};

    // Absent while checkAuth has not finished.
    reactive::Computed<std::optional<bool>> isUserAuthenticated;
    // The stored country, else the country of the fiat currency (Germany for the euro), else the USA.
    reactive::Computed<const Country*> selectedCountry;
    // No country stored yet and some to choose from.
    reactive::Computed<bool> shouldShowCountryPicker;

    // ---- actions ----
    QCoro::Task<> checkAuth();
    // A first page of the current country and filters with the text (none: the empty text); the caller
    // resets the paging first when the query changed.
    QCoro::Task<> getVendors(std::optional<QString> search = std::nullopt);
    // The page after the current one appended; nothing while a first page is loading, at the end of the
    // catalogue, while a page is loading or while the list is not of the current query.
    QCoro::Task<> fetchNextPage();
    // Stored as absent first, so that observers see a change also when the same country is chosen.
    void setSelectedCountry(const Country* country);
    void toggleGiftCards();
    void togglePrepaidCards();

    void resetLoadingNextPageState();
    // What hasFiltersChanged compares with; taken just before the country picker or the filter sheet opens.
    void storeInitialFilterStates();
    bool hasFiltersChanged() const;
    // The filter sheet's one group, "Card Type", with the prepaid and the gift switch.
    QList<QovaPayFilterGroup> createFilterItems();

    // Requests started by the constructor and not yet ended (tests wait for it to be 0).
    int pendingWork() const { return m_pendingWork; }

private:
    // Only vendors with a card that are available can be bought.
    static std::vector<QovaPayVendor> buyable(const std::vector<QovaPayVendor>& vendors);
    void start(QCoro::Task<> task, const char* what);

    std::shared_ptr<QovaPayService> m_service;
    std::shared_ptr<SettingsStore> m_settingsStore;
    const Country* _initialSelectedCountry = nullptr;
    bool _initialDisplayPrepaidCards = true;
    bool _initialDisplayGiftCards = true;
    // Bumped by every first-page request: answers of older ones are dropped.
    quint64 m_query = 0;
    // The request whose answer the list holds; 0 before the first answer.
    quint64 m_listQuery = 0;
    int m_pendingWork = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
