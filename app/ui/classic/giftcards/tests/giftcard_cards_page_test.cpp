#include "ui/classic/giftcards/giftcard_routes.h"
#include "ui/classic/giftcards/qova_pay_account_page.h"
#include "ui/classic/giftcards/qova_pay_cards_page.h"
#include "ui/classic/giftcards/qova_pay_welcome_page.h"

#include "giftcards/fake_qova_pay.h"
#include "giftcards/qova_pay_cards_list_view_model.h"
#include "secrets/secure_storage_key.h"
#include "settings/fiat_currency.h"
#include "ui/classic/kit/filter_popups.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/routing/navigator.h"

#include "kit_themed_test.h"
#include "page_test_support.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "wait_until.h"

#include <securestore/memory_secure_store.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"

#include <gtest/gtest.h>

#include <any>
#include <optional>

namespace qv {
namespace {

using test::FakeQovaPay;
using test::FakeRampService;
using test::waitUntil;

const QString kAppKey = QStringLiteral("qp-app-key-ui-5");
const QString kShop = QStringLiteral("/qova_pay_cards_page");
const QString kBuy = QStringLiteral("/qova_pay_buy_card_page");

// Every picture fails to load, at once and without a connection.
class FailingImageLoader final : public kit::WebImageLoader {
public:
    bool blocked() const override { return false; }
    bool fetch(const QUrl&, QObject* context, std::function<void(std::optional<QByteArray>)> done) override {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(std::nullopt); });
        return true;
    }
};

class GiftCardCardsPageTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        fake.apiKey = kAppKey;
        settingsStore = std::shared_ptr<SettingsStore>(settings.load());
        settingsStore->fiatCurrency = &FiatCurrency::usd();
        settingsStore->selectedQovaPayCountry = Country::deserialize(QStringLiteral("deu"));
        registry.registerSingleton<SettingsStore>(settingsStore);
        registry.registerSingleton<kit::WebImageLoader>(std::make_shared<FailingImageLoader>());
        registry.registerFactory<QovaPayService>([this] {
            QovaPayEndpoints endpoints;
            endpoints.host = fake.url();
            endpoints.apiKey = kAppKey;
            endpoints.requestTimeout = std::chrono::seconds(20);
            return std::make_shared<QovaPayService>(store, QovaPayApi(endpoints));
        });
        registry.registerFactory<QovaPayCardsListViewModel>([this] {
            return std::make_shared<QovaPayCardsListViewModel>(registry.get<QovaPayService>(), settingsStore);
        });
        RegistrySetup setup(registry);
        giftCardPagesModule().registerServices(setup);
        std::vector<RouteEntry> routes;
        for (RouteEntry& entry : giftCardRoutes())
            if (entry.name != kBuy)
                routes.push_back(std::move(entry));
        routes.push_back(test::blankPageRoute(QStringLiteral("/opener")));
        routes.push_back(test::blankPageRoute(QStringLiteral("/dashboard")));
        // Stands in for the buy page: notes the vendor it was opened with.
        routes.push_back({kBuy, PageRouteKind::standard, route_flags::none,
                          [this](const RouteSettings& s, ServiceRegistry&, const RouteTable&) {
                              const auto& list = std::any_cast<const RouteList&>(s.arguments);
                              buyVendors.append(std::any_cast<QovaPayVendor>(list.at(0)).name);
                              return handleRouteWithPlatformAwareness(
                                  [](QWidget* parent) { return new QWidget(parent); });
                          }});
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = new Navigator([this](const RouteSettings& s) { return table->createRoute(s); });
        window.setCentralWidget(navigator);
        window.resize(420, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        navigator->pushNamed(QStringLiteral("/opener"));
    }
    void TearDown() override { test::closeWindowAndDialogs(window); }

    // Opens the shop and waits until its first page of vendors is shown.
    QovaPayCardsPage* openShop(bool waitForGrid = true) {
        navigator->pushNamed(kShop);
        QovaPayCardsPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<QovaPayCardsPage*>(navigator->currentPage());
            return page && page->isVisible();
        }));
        if (page && waitForGrid) {
            EXPECT_TRUE(waitUntil([&] { return page->viewModel().pendingWork() == 0 && !page->tiles().isEmpty(); }));
        }
        return page;
    }
    void signIn() {
        test::runTask(store.write(SecureStorageKey::qovaPayEmail, QStringLiteral("ann@example.org")));
        test::runTask(store.write(SecureStorageKey::qovaPayUsername, QStringLiteral("  ann ")));
        test::runTask(store.write(SecureStorageKey::qovaPayUserToken, fake.issuedToken));
    }
    QList<test::FakeHttpRequest> vendorRequests() const { return fake.requestsTo("/api/marketplace/vendors"); }
    QString lastSearch() const {
        return FakeRampService::queryOf(vendorRequests().last()).queryItemValue(QStringLiteral("search"));
    }
    static bool loaded(QovaPayCardsPage* page) {
        return page->viewModel().vendorsState.get() == QovaPayVendorState::QovaPayVendorLoadedState;
    }
    static QStringList titles(const QovaPayCardsPage* page) {
        QStringList out;
        for (CardItem* tile : page->tiles())
            out << tile->title().simplified();
        return out;
    }
    // Presses the pop-up's own close button, as the user does.
    static void closeWith(QWidget* popup, const char* closeButton) {
        auto* button = popup ? popup->findChild<QAbstractButton*>(QString::fromLatin1(closeButton)) : nullptr;
        ASSERT_NE(button, nullptr) << closeButton;
        button->click();
        QApplication::processEvents();
    }
    template <class T = QWidget> static T* shown(const char* name) {
        return test::shownWidget<T>(QString::fromLatin1(name));
    }

    FakeQovaPay fake;
    qvsecure::MemorySecureStore store;
    test::SettingsHarness settings;
    std::shared_ptr<SettingsStore> settingsStore;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QMainWindow window;
    Navigator* navigator = nullptr;
    QStringList buyVendors;
};

TEST_F(GiftCardCardsPageTest, ListsTheVendorsWithTheirCardsInTheShopsWords) {
    QovaPayCardsPage* page = openShop();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("page_title"))->text(), QStringLiteral("Qova Pay"));
    EXPECT_EQ(titles(page), (QStringList{QStringLiteral("Bean Leaf"), QStringLiteral("Lumen Prepaid"),
                                         QStringLiteral("Harbor Mixed")}));
    for (CardItem* tile : page->tiles()) {
        EXPECT_FALSE(tile->subtitle().isEmpty()) << tile->title().toStdString();
        EXPECT_NE(tile->image(), nullptr);
    }
    // Pictures that fail show the placeholder text.
    EXPECT_TRUE(waitUntil([&] {
        return page->findChild<QLabel*>(QStringLiteral("qova_pay_card_image_placeholder_text")) != nullptr;
    }));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("qova_pay_card_image_placeholder_text"))->text(),
              QStringLiteral("Image not found!"));
    // Not signed in: the profile icon.
    auto* profile = page->findChild<QAbstractButton*>(QString::fromLatin1(QovaPayCardsPage::kProfileIconName));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->accessibleName(), QStringLiteral("Profile"));
    // The icon has its picture: the control is not an empty spot.
    EXPECT_FALSE(QImage(QStringLiteral(":/assets/images/profile.png")).isNull());
    EXPECT_FALSE(QImage(QStringLiteral(":/assets/images/filter_icon.png")).isNull());
    EXPECT_EQ(page->findChild<QWidget*>(QString::fromLatin1(QovaPayCardsPage::kAvatarName)), nullptr);
    // The country chip shows the stored country.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("qova_pay_country_code"))->text(), QStringLiteral("DE"));
    // Three vendors: no scrollbar; each tile five times as wide as high, one column in a phone window.
    EXPECT_EQ(page->gridArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(page->columns(), 1);
    CardItem* first = page->tiles().first();
    EXPECT_NEAR(first->width(), first->height() * 5, 5) << first->width() << "x" << first->height();
}

TEST_F(GiftCardCardsPageTest, ColumnsFollowTheWindowWidth) {
    QovaPayCardsPage* page = openShop();
    ASSERT_NE(page, nullptr);
    for (const auto& [width, columns] : {std::pair{420, 1}, std::pair{700, 2}, std::pair{1024, 1}}) {
        window.resize(width, 720);
        EXPECT_TRUE(waitUntil([&] { return page->columns() == columns; })) << width;
    }
}

TEST_F(GiftCardCardsPageTest, AVendorWithoutAPictureShowsATileWithoutOne) {
    QJsonArray first = fake.vendorPages[1];
    QJsonObject vendor = first[0].toObject();
    QJsonArray cards = vendor[QStringLiteral("cards")].toArray();
    QJsonObject card = cards[0].toObject();
    card[QStringLiteral("card_image_url")] = QJsonValue(QJsonValue::Null);
    cards[0] = card;
    vendor[QStringLiteral("cards")] = cards;
    first[0] = vendor;
    fake.vendorPages[1] = first;
    QovaPayCardsPage* page = openShop();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tiles().first()->image(), nullptr);
    EXPECT_NE(page->tiles().last()->image(), nullptr);
}

TEST_F(GiftCardCardsPageTest, NoVendorsShowsNoCardsFound) {
    fake.vendorPages[1] = QJsonArray{};
    QovaPayCardsPage* page = openShop(false);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(waitUntil([&] { return shown<QLabel>(QovaPayCardsPage::kNoCardsName) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QovaPayCardsPage::kNoCardsName)->text(), QStringLiteral("No cards found"));
}

// The open shop, its empty list included, shows its texts in the new language after a change.
TEST_F(GiftCardCardsPageTest, TheOpenPageShowsItsTextsInANewLanguage) {
    fake.vendorPages[1] = QJsonArray{};
    QovaPayCardsPage* page = openShop(false);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown<QLabel>(QovaPayCardsPage::kNoCardsName) != nullptr; }));
    EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    EXPECT_EQ(shown<QLabel>(QovaPayCardsPage::kNoCardsName)->text(), l10n::pseudoTable().no_cards_found());
    l10n::TextTable::setCurrent(S::base());
}

// Typing quickly sends one request, no sooner than 500 ms after the last key; a cursor move sends none.
TEST_F(GiftCardCardsPageTest, SearchWaitsForTheTypingToPause) {
    QovaPayCardsPage* page = openShop();
    ASSERT_NE(page, nullptr);
    const qsizetype before = vendorRequests().size();
    QLineEdit* field = page->findChild<QovaPaySearchBar*>()->searchController();
    field->setFocus();
    QElapsedTimer sinceLastKey;
    for (const QChar c : QStringLiteral("lum")) {
        test::typeText(field, QString(c));
        sinceLastKey.start();
        QApplication::processEvents();
    }
    EXPECT_EQ(vendorRequests().size(), before);
    ASSERT_TRUE(waitUntil([&] { return vendorRequests().size() == before + 1; }));
    EXPECT_GE(sinceLastKey.elapsed(), 450);
    EXPECT_EQ(lastSearch(), QStringLiteral("lum"));
    ASSERT_TRUE(waitUntil([&] { return page->viewModel().pendingWork() == 0 && !page->tiles().isEmpty(); }));

    // The cursor moves, the text does not: after the wait nothing more is sent.
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Home);
    // A change and its undo within the wait leave the same text: no request either.
    test::typeText(field, QStringLiteral("x"));
    QTest::keyClick(field, Qt::Key_Backspace);
    bool waited = false;
    QTimer::singleShot(700, [&] { waited = true; });
    ASSERT_TRUE(waitUntil([&] { return waited; }));
    EXPECT_EQ(vendorRequests().size(), before + 1);
}

TEST_F(GiftCardCardsPageTest, FilterSheetSendsARequestOnlyWhenASwitchChanged) {
    QovaPayCardsPage* page = openShop();
    ASSERT_NE(page, nullptr);
    const qsizetype before = vendorRequests().size();
    const auto openSheet = [&]() -> kit::FilterWidget* {
        page->findChild<QAbstractButton*>(QString::fromLatin1(QovaPaySearchBar::kFilterButtonName))->click();
        kit::FilterWidget* sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (sheet = shown<kit::FilterWidget>("qova_pay_filter_sheet")) != nullptr; }));
        return sheet;
    };
    kit::FilterWidget* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QStringList captions;
    for (kit::FilterCheckbox* box : sheet->checkboxes())
        captions << box->caption();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Prepaid Cards"), QStringLiteral("Gift Cards")}));
    closeWith(sheet, "filter_wrapper_close_button_key");
    ASSERT_TRUE(waitUntil([&] { return shown<kit::FilterWidget>("qova_pay_filter_sheet") == nullptr; }));
    QApplication::processEvents();
    EXPECT_EQ(vendorRequests().size(), before);

    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->checkboxes().at(1)->click();
    EXPECT_FALSE(page->viewModel().displayGiftCards.get());
    EXPECT_EQ(vendorRequests().size(), before);
    closeWith(sheet, "filter_wrapper_close_button_key");
    ASSERT_TRUE(waitUntil([&] { return vendorRequests().size() == before + 1; }));
}

TEST_F(GiftCardCardsPageTest, CountryPickerChangesTheCountryAndOnlyThenAsks) {
    QovaPayCardsPage* page = openShop();
    ASSERT_NE(page, nullptr);
    const qsizetype before = vendorRequests().size();
    const auto openPicker = [&]() -> kit::PickerView* {
        page->findChild<QAbstractButton*>(QString::fromLatin1(QovaPaySearchBar::kCountryChipName))->click();
        kit::PickerView* picker = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (picker = test::shownWidget<kit::PickerView>(QString())) != nullptr ||
                                           (picker = [] {
                                                for (QWidget* top : QApplication::topLevelWidgets())
                                                    for (auto* p : top->findChildren<kit::PickerView*>())
                                                        if (p->isVisible())
                                                            return p;
                                                return static_cast<kit::PickerView*>(nullptr);
                                            }()) != nullptr; }));
        return picker;
    };
    kit::PickerView* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // The search keeps the countries whose name holds the text, in any case.
    picker->searchBar()->searchController()->setText(QStringLiteral("FRAN"));
    QApplication::processEvents();
    ASSERT_EQ(picker->shownIndexes().size(), 1);
    QDialog* wrapper = shown<QDialog>("qova_pay_country_picker_popup");
    ASSERT_NE(wrapper, nullptr);
    // Open while the language changes, its title and search hint follow.
    EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*wrapper), QStringList());
    EXPECT_EQ(wrapper->findChild<QLabel*>(QStringLiteral("picker_title_text_key"))->text(),
              S::current().select_your_country());
    EXPECT_EQ(picker->searchBar()->searchController()->placeholderText(), S::current().search());
    l10n::TextTable::setCurrent(S::base());
    closeWith(wrapper, "picker_wrapper_close_button_key");
    QApplication::processEvents();
    EXPECT_EQ(vendorRequests().size(), before);

    picker = openPicker();
    ASSERT_NE(picker, nullptr);
    picker->searchBar()->searchController()->setText(QStringLiteral("france"));
    QApplication::processEvents();
    picker->chooseRow(0);
    ASSERT_TRUE(waitUntil([&] { return vendorRequests().size() == before + 1; }));
    EXPECT_EQ(FakeRampService::queryOf(vendorRequests().last()).queryItemValue(QStringLiteral("country_code")),
              QStringLiteral("FR"));
    EXPECT_TRUE(waitUntil([&] {
        return page->findChild<QLabel*>(QStringLiteral("qova_pay_country_code"))->text() == QStringLiteral("FR");
    }));
}

// A first visit with the euro: the picker opens by itself; closed without a choice, Germany is stored and
// the picker does not open again.
TEST_F(GiftCardCardsPageTest, FirstVisitStoresTheDefaultCountryEvenWithoutAChoice) {
    settingsStore->selectedQovaPayCountry = nullptr;
    settingsStore->fiatCurrency = FiatCurrency::tryDeserialize(QStringLiteral("EUR"));
    QovaPayCardsPage* page = openShop(false);
    ASSERT_NE(page, nullptr);
    QDialog* popup = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (popup = shown<QDialog>("qova_pay_country_picker_popup")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return page->viewModel().pendingWork() == 0; }));
    const qsizetype before = vendorRequests().size();
    closeWith(popup, "picker_wrapper_close_button_key");
    ASSERT_TRUE(waitUntil([&] { return settingsStore->selectedQovaPayCountry.get() != nullptr; }));
    EXPECT_EQ(settingsStore->selectedQovaPayCountry.get()->iso2Code(), QStringLiteral("DE"));
    EXPECT_EQ(vendorRequests().size(), before);

    navigator->maybePop();
    ASSERT_TRUE(waitUntil([&] { return !navigator->canPop(); }));
    ASSERT_NE(openShop(), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(shown<QDialog>("qova_pay_country_picker_popup"), nullptr);
}

TEST_F(GiftCardCardsPageTest, ScrollingToTheEndPagesAndAddsTheScrollbar) {
    window.resize(420, 400);
    QovaPayCardsPage* page = openShop();
    ASSERT_NE(page, nullptr);
    // Fill page 2 so the grid can scroll, then reach the end.
    QJsonArray many;
    for (int i = 0; i < 8; ++i)
        many.append(fake.vendorPages[1][i % 3]);
    fake.vendorPages[1] = many;
    page->viewModel().resetLoadingNextPageState();
    test::runTask(page->viewModel().getVendors());
    ASSERT_TRUE(waitUntil([&] { return page->tiles().size() == 8; }));
    EXPECT_EQ(page->gridArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(page->gridArea()->verticalScrollBar()->objectName(),
              QString::fromLatin1(QovaPayCardsPage::kScrollbarName));
    const qsizetype before = vendorRequests().size();
    QScrollBar* bar = page->gridArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return vendorRequests().size() == before + 1; }));
    EXPECT_EQ(FakeRampService::queryOf(vendorRequests().last()).queryItemValue(QStringLiteral("page")),
              QStringLiteral("2"));
    ASSERT_TRUE(waitUntil([&] { return page->viewModel().pendingWork() == 0 && !page->viewModel().isLoadingNextPage.get(); }));
}

TEST_F(GiftCardCardsPageTest, TappingAVendorOpensTheBuyPageWithIt) {
    QovaPayCardsPage* page = openShop();
    ASSERT_NE(page, nullptr);
    page->tiles().at(1)->click();
    ASSERT_TRUE(waitUntil([&] { return buyVendors.size() == 1; }));
    EXPECT_EQ(buyVendors.first().simplified(), QStringLiteral("Lumen Prepaid"));
    navigator->maybePop();
    EXPECT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
}

TEST_F(GiftCardCardsPageTest, TheTrailingElementLeadsToTheAccountOrToSignIn) {
    // Not signed in: the profile icon opens the sign-in.
    QovaPayCardsPage* page = openShop();
    ASSERT_NE(page, nullptr);
    page->findChild<QAbstractButton*>(QString::fromLatin1(QovaPayCardsPage::kProfileIconName))->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<QovaPayWelcomePage*>(navigator->currentPage()) != nullptr; }));
    navigator->maybePop();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));

    navigator->maybePop();
    ASSERT_TRUE(waitUntil([&] { return !navigator->canPop(); }));
    signIn();
    page = openShop();
    ASSERT_NE(page, nullptr);
    QAbstractButton* avatar = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (avatar = page->findChild<QAbstractButton*>(QString::fromLatin1(QovaPayCardsPage::kAvatarName))) != nullptr;
    }));
    EXPECT_EQ(avatar->text(), QStringLiteral("A"));
    avatar->click();
    QovaPayAccountPage* account = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (account = qobject_cast<QovaPayAccountPage*>(navigator->currentPage())) != nullptr; }));

    // Logged out, the shop opened again shows the profile icon.
    account->findChild<QAbstractButton*>(QString::fromLatin1(QovaPayAccountPage::kLogoutButtonName))->click();
    ASSERT_TRUE(waitUntil([&] { return !navigator->canPop(); }));
    ASSERT_TRUE(waitUntil([&] { return !store.entries().contains(SecureStorageKey::qovaPayUserToken); }));
    page = openShop();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(waitUntil([&] {
        return page->findChild<QAbstractButton*>(QString::fromLatin1(QovaPayCardsPage::kProfileIconName)) != nullptr;
    }));
    EXPECT_EQ(page->findChild<QAbstractButton*>(QString::fromLatin1(QovaPayCardsPage::kAvatarName)), nullptr);
}

// The keyboard alone reaches the search, the filter, the country and the vendors, in reading order.
TEST_F(GiftCardCardsPageTest, KeyboardReachesEveryControlInReadingOrder) {
    QovaPayCardsPage* page = openShop();
    ASSERT_NE(page, nullptr);
    page->findChild<QovaPaySearchBar*>()->searchController()->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        reached << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    EXPECT_EQ(reached, (QStringList{QString::fromLatin1(QovaPaySearchBar::kFilterButtonName),
                                    QString::fromLatin1(QovaPaySearchBar::kCountryChipName),
                                    QStringLiteral("qova_pay_card_item")}));
    // Space on a focused vendor opens it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return buyVendors.size() == 1; }));
}

// Not a check: the grid, the search, the filter sheet and the country picker in the light and dark themes,
// phone- and tablet-sized, when QV_ROAD_SHOTS names a folder.
TEST_F(GiftCardCardsPageTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto save = [&](const QString& name) {
        QApplication::processEvents();
        QWidget* top = window.isActiveWindow() ? &window : &window;
        EXPECT_TRUE(top->grab().save(folder + QStringLiteral("/%1.png").arg(name))) << name.toStdString();
    };
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        for (const QSize size : {QSize(420, 800), QSize(760, 720)}) {
            window.resize(size);
            const QString suffix = QStringLiteral("%1_%2").arg(QLatin1String(themeName)).arg(size.width());
            QovaPayCardsPage* page = openShop();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(waitUntil([&] {
                return page->findChild<QLabel*>(QStringLiteral("qova_pay_card_image_placeholder_text")) != nullptr;
            }));
            save(QStringLiteral("giftcard_shop_grid_") + suffix);
            // Signed in: the avatar instead of the profile icon.
            signIn();
            test::runTask(page->viewModel().checkAuth());
            page->findChild<QovaPaySearchBar*>()->searchController()->setFocus();
            save(QStringLiteral("giftcard_shop_signed_in_") + suffix);
            test::runTask(store.removeAll());
            test::runTask(page->viewModel().checkAuth());
            QLineEdit* field = page->findChild<QovaPaySearchBar*>()->searchController();
            field->setFocus();
            test::typeText(field, QStringLiteral("zzz"));
            ASSERT_TRUE(waitUntil([&] { return lastSearch() == QStringLiteral("zzz") && loaded(page); }));
            QApplication::processEvents();
            save(QStringLiteral("giftcard_shop_search_") + suffix);
            field->clear();
            ASSERT_TRUE(waitUntil([&] { return lastSearch().isEmpty() && loaded(page); }));
            page->findChild<QAbstractButton*>(QString::fromLatin1(QovaPaySearchBar::kFilterButtonName))->click();
            ASSERT_TRUE(waitUntil([&] { return shown<QDialog>("qova_pay_filter_sheet") != nullptr; }));
            save(QStringLiteral("giftcard_shop_filter_") + suffix);
            closeWith(shown<QDialog>("qova_pay_filter_sheet"), "filter_wrapper_close_button_key");
            page->findChild<QAbstractButton*>(QString::fromLatin1(QovaPaySearchBar::kCountryChipName))->click();
            ASSERT_TRUE(waitUntil([&] { return shown<QDialog>("qova_pay_country_picker_popup") != nullptr; }));
            save(QStringLiteral("giftcard_shop_country_") + suffix);
            closeWith(shown<QDialog>("qova_pay_country_picker_popup"), "picker_wrapper_close_button_key");
            navigator->maybePop();
            ASSERT_TRUE(waitUntil([&] { return !navigator->canPop(); }));
        }
    }
}

} // namespace
} // namespace qv
