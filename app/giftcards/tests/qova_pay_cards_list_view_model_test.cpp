#include "giftcards/qova_pay_cards_list_view_model.h"

#include "qova_pay_test_support.h"
#include "qstring_printer.h"
#include "settings/fiat_currency.h"
#include "settings_test_support.h"
#include "wait_until.h"

#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeHttpRequest;
using test::FakeQovaPay;
using test::FakeRampService;
using test::runTask;
using test::waitUntil;

using State = QovaPayVendorState;

// The fake with its vendor answers held back while `hold` is on, to be released in any order.
class HeldQovaPay : public FakeQovaPay {
public:
    bool hold = false;

    int heldCount() const { return int(m_held.size()); }
    // The query of the held request at `index`.
    QUrlQuery heldQuery(int index) const { return queryOf(m_held.at(index).request); }
    // The held request with this search text; -1 when none is held.
    int heldSearching(const QString& search) const {
        for (int i = 0; i < m_held.size(); ++i)
            if (heldQuery(i).queryItemValue(QStringLiteral("search")) == search)
                return i;
        return -1;
    }
    void release(int index) {
        if (index < 0 || index >= m_held.size()) {
            ADD_FAILURE() << "no such held request";
            return;
        }
        Held held = m_held.takeAt(index);
        held.done(FakeQovaPay::answer(held.request));
    }

protected:
    void answerLater(const FakeHttpRequest& request, std::function<void(Answer)> done) override {
        if (hold && pathOf(request) == "/api/marketplace/vendors") {
            m_held.append({request, std::move(done)});
            return;
        }
        done(FakeQovaPay::answer(request));
    }

private:
    struct Held {
        FakeHttpRequest request;
        std::function<void(Answer)> done;
    };
    QList<Held> m_held;
};

class QovaPayCardsListViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.apiKey = test::kQovaPayTestKey;
        settingsStore = std::shared_ptr<SettingsStore>(settings.load());
        settingsStore->fiatCurrency = &FiatCurrency::usd();
    }

    std::shared_ptr<QovaPayService> service() {
        return std::make_shared<QovaPayService>(store, QovaPayApi(test::endpointsOf(fake)));
    }
    // A view model whose start-up requests have ended.
    std::unique_ptr<QovaPayCardsListViewModel> open() {
        auto vm = std::make_unique<QovaPayCardsListViewModel>(service(), settingsStore);
        EXPECT_TRUE(waitUntil([&] { return vm->pendingWork() == 0; }));
        return vm;
    }
    static QStringList names(const QovaPayCardsListViewModel& vm) {
        QStringList out;
        for (const QovaPayVendor& vendor : vm.qovaPayVendors.get())
            out << vendor.name.simplified();
        return out;
    }
    QList<FakeHttpRequest> vendorRequests() const { return fake.requestsTo("/api/marketplace/vendors"); }
    QUrlQuery lastVendorQuery() const { return FakeRampService::queryOf(vendorRequests().last()); }
    static bool finished(const QCoro::Task<>& task) { return task.isReady(); }

    HeldQovaPay fake;
    qvsecure::MemorySecureStore store;
    test::SettingsHarness settings;
    std::shared_ptr<SettingsStore> settingsStore;
};

const QStringList kPageOne = {QStringLiteral("Bean Leaf"), QStringLiteral("Lumen Prepaid"),
                              QStringLiteral("Harbor Mixed")};

TEST_F(QovaPayCardsListViewModelTest, OpeningListsTheBuyableVendorsOfTheFirstPage) {
    // One vendor not available, one with no "available" at all, one without cards: none is listed.
    QJsonArray page = fake.vendorPages.at(1);
    QJsonObject off = page.at(0).toObject();
    off[QStringLiteral("name")] = QStringLiteral("Closed Shop");
    off[QStringLiteral("available")] = false;
    QJsonObject unknown = off;
    unknown[QStringLiteral("name")] = QStringLiteral("Silent Shop");
    unknown.remove(QStringLiteral("available"));
    QJsonObject empty = page.at(0).toObject();
    empty[QStringLiteral("name")] = QStringLiteral("Empty Shop");
    empty[QStringLiteral("cards")] = QJsonArray();
    page.insert(1, off);
    page.insert(2, unknown);
    page.append(empty);
    fake.vendorPages[1] = page;

    auto vm = open();
    EXPECT_EQ(vm->vendorsState.get(), State::QovaPayVendorLoadedState);
    EXPECT_EQ(names(*vm), kPageOne);
    ASSERT_EQ(vendorRequests().size(), 1);
    const QUrlQuery query = lastVendorQuery();
    EXPECT_EQ(query.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("country_code")), QStringLiteral("US"));
    // Both kinds wanted: neither key is sent, and no search either.
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("gift_cards")));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("prepaid_cards")));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("search")));
    EXPECT_EQ(vm->authFuture.get(), false);
    EXPECT_EQ(vm->isUserAuthenticated.get(), false);
    EXPECT_FALSE(vm->username.get());
}

TEST_F(QovaPayCardsListViewModelTest, TheSignInFlagAndTheUserNameFollowTheSession) {
    runTask(service()->logIn(QStringLiteral("ann@example.org")));
    runTask(service()->verifyEmail(fake.code));
    auto vm = open();
    EXPECT_EQ(vm->isUserAuthenticated.get(), true);
    EXPECT_EQ(vm->username.get(), QStringLiteral("ann@example.org"));

    runTask(service()->logout());
    runTask(vm->checkAuth());
    EXPECT_EQ(vm->isUserAuthenticated.get(), false);
    EXPECT_FALSE(vm->username.get());
}

TEST_F(QovaPayCardsListViewModelTest, PagingAppendsUntilTheEndOfTheCatalogue) {
    auto vm = open();
    runTask(vm->fetchNextPage());
    // Page 2's second vendor has only a card of another country.
    EXPECT_EQ(names(*vm), kPageOne + QStringList{QStringLiteral("Thames Books")});
    EXPECT_EQ(vm->currentPage, 2);
    EXPECT_TRUE(vm->hasMoreDataToFetch.get());
    EXPECT_FALSE(vm->isLoadingNextPage.get());

    runTask(vm->fetchNextPage()); // page 3: "Invalid page."
    EXPECT_FALSE(vm->hasMoreDataToFetch.get());
    EXPECT_FALSE(vm->isLoadingNextPage.get());
    EXPECT_EQ(names(*vm).size(), 4);
    const qsizetype asked = vendorRequests().size();
    runTask(vm->fetchNextPage());
    EXPECT_EQ(vendorRequests().size(), asked); // nothing more to ask for

    // A new query pages again from its first page.
    vm->resetLoadingNextPageState();
    runTask(vm->getVendors(QStringLiteral("Lumen")));
    EXPECT_TRUE(vm->hasMoreDataToFetch.get());
    EXPECT_EQ(vm->currentPage, 1);
    EXPECT_EQ(names(*vm), QStringList{QStringLiteral("Lumen Prepaid")});
    EXPECT_EQ(vm->searchText, QStringLiteral("Lumen"));
    EXPECT_EQ(lastVendorQuery().queryItemValue(QStringLiteral("search")), QStringLiteral("Lumen"));
}

TEST_F(QovaPayCardsListViewModelTest, AFailedPageIsAskedForAgainOnlyTheEndStopsPaging) {
    struct Case {
        const char* what;
        FakeRampService::Answer answer;
        bool ends;
    };
    const Case cases[] = {
        {"server error", {500, "{}"}, false},
        {"an HTML page", {400, "<html><body>Bad</body></html>", "text/html"}, false},
        {"another detail", {404, "{\"detail\":\"Not found.\"}"}, false},
        {"the end", {404, "{\"detail\":\"Invalid page.\"}"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.vendorsAnswer.reset();
        auto vm = open();
        fake.vendorsAnswer = c.answer;
        runTask(vm->fetchNextPage());
        EXPECT_EQ(names(*vm), kPageOne); // nothing appended
        EXPECT_FALSE(vm->isLoadingNextPage.get());
        EXPECT_EQ(vm->hasMoreDataToFetch.get(), !c.ends);
        if (c.ends)
            continue;
        // The page number went back: the next scroll asks for the failed page, not the one after it.
        EXPECT_EQ(vm->currentPage, 1);
        fake.vendorsAnswer.reset();
        runTask(vm->fetchNextPage());
        EXPECT_EQ(lastVendorQuery().queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
        EXPECT_EQ(names(*vm), kPageOne + QStringList{QStringLiteral("Thames Books")});
    }
}

TEST_F(QovaPayCardsListViewModelTest, OnlyTheNewestOfOverlappingFirstPagesSetsTheList) {
    // Released newest first, and oldest first: the older answer never replaces the newer one.
    for (const bool newestFirst : {true, false}) {
        SCOPED_TRACE(newestFirst ? "newest answers first" : "oldest answers first");
        auto vm = open();
        fake.hold = true;
        vm->resetLoadingNextPageState();
        QCoro::Task<> older = vm->getVendors(QStringLiteral("Bean"));
        vm->resetLoadingNextPageState();
        QCoro::Task<> newer = vm->getVendors(QStringLiteral("Lumen"));
        ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 2; }));
        EXPECT_EQ(vm->vendorsState.get(), State::QovaPayVendorLoadingState);
        // No paging while a first page is out.
        runTask(vm->fetchNextPage());
        EXPECT_FALSE(vm->isLoadingNextPage.get());
        EXPECT_TRUE(test::drainPostedEvents());
        EXPECT_EQ(fake.heldCount(), 2);
        fake.hold = false;

        // The requests may reach the fake in either order: they are told apart by their search.
        fake.release(fake.heldSearching(newestFirst ? QStringLiteral("Lumen") : QStringLiteral("Bean")));
        ASSERT_TRUE(waitUntil([&] { return finished(newestFirst ? newer : older); }));
        EXPECT_EQ(vm->vendorsState.get(),
                  newestFirst ? State::QovaPayVendorLoadedState : State::QovaPayVendorLoadingState);
        fake.release(0);
        ASSERT_TRUE(waitUntil([&] { return finished(older) && finished(newer); }));

        EXPECT_EQ(vm->vendorsState.get(), State::QovaPayVendorLoadedState);
        EXPECT_EQ(names(*vm), QStringList{QStringLiteral("Lumen Prepaid")});
        EXPECT_EQ(vm->searchText, QStringLiteral("Lumen"));
    }
}

TEST_F(QovaPayCardsListViewModelTest, APageOfAnEarlierQueryNeverJoinsTheNewList) {
    // A next page, and the end of the catalogue, both answering after a new search started.
    for (const bool pastTheEnd : {false, true}) {
        SCOPED_TRACE(pastTheEnd ? "the end" : "a page");
        if (pastTheEnd)
            fake.vendorPages.erase(2);
        auto vm = open();
        fake.hold = true;
        QCoro::Task<> page = vm->fetchNextPage();
        ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 1; }));
        EXPECT_TRUE(vm->isLoadingNextPage.get());
        // Paging is refused while its page is out.
        runTask(vm->fetchNextPage());
        EXPECT_EQ(fake.heldCount(), 1);

        vm->resetLoadingNextPageState();
        QCoro::Task<> search = vm->getVendors(QStringLiteral("Harbor"));
        ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 2; }));
        fake.hold = false;
        fake.release(fake.heldSearching(QString())); // the earlier query's page
        ASSERT_TRUE(waitUntil([&] { return finished(page); }));
        EXPECT_FALSE(vm->isLoadingNextPage.get());
        EXPECT_TRUE(vm->hasMoreDataToFetch.get());
        EXPECT_EQ(vm->currentPage, 1);
        EXPECT_EQ(names(*vm), kPageOne);

        fake.release(0);
        ASSERT_TRUE(waitUntil([&] { return finished(search); }));
        EXPECT_EQ(names(*vm), QStringList{QStringLiteral("Harbor Mixed")});
        // The new query pages from its own page 2.
        runTask(vm->fetchNextPage());
        EXPECT_EQ(lastVendorQuery().queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
        EXPECT_EQ(lastVendorQuery().queryItemValue(QStringLiteral("search")), QStringLiteral("Harbor"));
        EXPECT_EQ(names(*vm), QStringList{QStringLiteral("Harbor Mixed")});
    }
}

TEST_F(QovaPayCardsListViewModelTest, AFailedFirstPageKeepsTheListAndIsNotPagedOn) {
    auto vm = open();
    fake.vendorsAnswer = FakeRampService::Answer{500, "{}"};
    vm->resetLoadingNextPageState();
    runTask(vm->getVendors(QStringLiteral("Lumen")));
    EXPECT_EQ(vm->vendorsState.get(), State::QovaPayVendorLoadedState);
    EXPECT_EQ(names(*vm), kPageOne);
    // The list is of the earlier query: a page of the new one would mix the two.
    fake.vendorsAnswer.reset();
    const qsizetype asked = vendorRequests().size();
    runTask(vm->fetchNextPage());
    EXPECT_EQ(vendorRequests().size(), asked);
    EXPECT_EQ(names(*vm), kPageOne);
}

TEST_F(QovaPayCardsListViewModelTest, TheCountryComesFromTheStoreElseTheFiatCurrency) {
    struct Case {
        const FiatCurrency* fiat;
        QString expected;
    };
    const Case cases[] = {
        {FiatCurrency::tryDeserialize(QStringLiteral("GBP")), QStringLiteral("GB")},
        {FiatCurrency::tryDeserialize(QStringLiteral("EUR")), QStringLiteral("DE")},
        {FiatCurrency::tryDeserialize(QStringLiteral("CHF")), QStringLiteral("CH")},
        {&FiatCurrency::usd(), QStringLiteral("US")},
    };
    auto vm = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        settingsStore->fiatCurrency = c.fiat;
        ASSERT_TRUE(vm->selectedCountry.get());
        EXPECT_EQ(vm->selectedCountry.get()->iso2Code(), c.expected);
        EXPECT_TRUE(vm->shouldShowCountryPicker.get());
    }
    // A stored country wins over the fiat currency.
    const Country* france = Country::fromCode(QStringLiteral("fra"));
    ASSERT_TRUE(france);
    vm->setSelectedCountry(france);
    EXPECT_EQ(vm->selectedCountry.get(), france);
    EXPECT_FALSE(vm->shouldShowCountryPicker.get());
    EXPECT_FALSE(vm->availableCountries.get().isEmpty());
    for (const Country* country : vm->availableCountries.get())
        EXPECT_NE(country->iso2Code(), QStringLiteral("EU"));
}

TEST_F(QovaPayCardsListViewModelTest, ACountryChangeIsSeenAndReloadsTheCountry) {
    auto vm = open();
    const Country* germany = Country::fromCode(QStringLiteral("deu"));
    ASSERT_TRUE(germany);
    vm->setSelectedCountry(germany);
    std::vector<const Country*> seen;
    reactive::Disposer watching =
        reactive::autorun([&] { seen.push_back(settingsStore->selectedQovaPayCountry.get()); });
    seen.clear();

    // The same country again: observers see it, but nothing changed for the shop.
    vm->storeInitialFilterStates();
    vm->setSelectedCountry(germany);
    EXPECT_EQ(seen, (std::vector<const Country*>{nullptr, germany}));
    EXPECT_FALSE(vm->hasFiltersChanged());

    // Another country changes the filters; the page's reload then asks for that country's first page.
    const Country* uk = Country::fromCode(QStringLiteral("gbr"));
    vm->setSelectedCountry(uk);
    EXPECT_TRUE(vm->hasFiltersChanged());
    runTask(vm->fetchNextPage());
    ASSERT_EQ(vm->currentPage, 2);
    vm->resetLoadingNextPageState();
    runTask(vm->getVendors(vm->searchText));
    EXPECT_EQ(lastVendorQuery().queryItemValue(QStringLiteral("country_code")), QStringLiteral("GB"));
    EXPECT_EQ(lastVendorQuery().queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(names(*vm), kPageOne);
}

TEST_F(QovaPayCardsListViewModelTest, TheFilterSheetsSwitchesChangeTheQuery) {
    auto vm = open();
    const QList<QovaPayFilterGroup> groups = vm->createFilterItems();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].title, QStringLiteral("Card Type"));
    ASSERT_EQ(groups[0].items.size(), 2);
    const QovaPayFilterItem& prepaid = groups[0].items[0];
    const QovaPayFilterItem& gift = groups[0].items[1];
    EXPECT_EQ(prepaid.caption, QStringLiteral("Prepaid Cards"));
    EXPECT_EQ(gift.caption, QStringLiteral("Gift Cards"));

    struct Case {
        int prepaidFlips;
        int giftFlips;
        bool changed;
        const char* prepaidKey; // null: not sent
        const char* giftKey;
    };
    const Case cases[] = {
        {1, 0, true, "false", "true"},
        {0, 1, true, "true", "false"},
        {1, 1, true, "false", "false"},
        {2, 0, false, nullptr, nullptr}, // back as it was: no new request
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prepaidFlips << c.giftFlips);
        vm->storeInitialFilterStates();
        for (int i = 0; i < c.prepaidFlips; ++i)
            prepaid.onChanged();
        for (int i = 0; i < c.giftFlips; ++i)
            gift.onChanged();
        EXPECT_EQ(prepaid.value(), c.prepaidFlips % 2 == 0);
        EXPECT_EQ(gift.value(), c.giftFlips % 2 == 0);
        EXPECT_EQ(vm->hasFiltersChanged(), c.changed);
        if (c.changed) {
            vm->resetLoadingNextPageState();
            runTask(vm->getVendors(vm->searchText));
            const QUrlQuery query = lastVendorQuery();
            EXPECT_EQ(query.queryItemValue(QStringLiteral("prepaid_cards")),
                      QString::fromLatin1(c.prepaidKey));
            EXPECT_EQ(query.queryItemValue(QStringLiteral("gift_cards")), QString::fromLatin1(c.giftKey));
        }
        // Back to both for the next case.
        vm->displayPrepaidCards = true;
        vm->displayGiftCards = true;
    }
}

TEST_F(QovaPayCardsListViewModelTest, APageClosedWhileRequestsRunIsLeftAlone) {
    fake.hold = true;
    std::shared_ptr<QovaPayService> made = service();
    const std::weak_ptr<QovaPayService> watched = made;
    auto vm = std::make_unique<QovaPayCardsListViewModel>(std::move(made), settingsStore);
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 1; }));
    vm.reset();
    fake.hold = false;
    fake.release(0);
    // The request ends into the discarded view model, and then lets its service go.
    EXPECT_TRUE(waitUntil([&] { return watched.expired(); }));
}

} // namespace
} // namespace qv
