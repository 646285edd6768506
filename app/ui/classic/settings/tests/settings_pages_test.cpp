// The side menu and the privacy, display, other and security settings pages, over the real stores,
// view models and authentication service, driven by object name in a navigator of their routes.

#include "ui/classic/settings/display_settings_page.h"
#include "ui/classic/settings/menu_widget.h"
#include "ui/classic/settings/other_settings_page.h"
#include "ui/classic/settings/privacy_page.h"
#include "ui/classic/settings/security_backup_page.h"
#include "ui/classic/settings/settings_page_parts.h"
#include "ui/classic/settings/settings_pages_module.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/exception_handler.h"
#include "app_core/language_service.h"
#include "auth/auth_service.h"
#include "auth/reset_service.h"
#include "auth/security_settings_view_model.h"
#include "core/qova_exception.h"
#include "core/transaction_priority.h"
#include "core/wallet_directories.h"
#include "secrets/secure_storage_key.h"
#include "send/fees_view_model.h"
#include "settings/fiat_currency.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/settings/settings_cells.h"
#include "ui/new/kit/kit_style.h"

#include "alert_language_test_support.h"
#include "dashboard_fixture.h"
#include "kit_themed_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <biometrics/local_authentication.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using test::runTask;
using test::waitUntil;

// A wallet whose Lightning and payjoin answers the test chooses.
class CapableWallet : public test::StubWallet {
public:
    using StubWallet::StubWallet;
    bool lightning = false;
    bool payjoin = false;
    bool hasLightningSupport() const override { return lightning; }
    bool hasPayjoinSupport() const override { return payjoin; }
};

// A biometric check with a fixed answer that counts its prompts.
class FakeBiometrics final : public qvbio::LocalAuthentication {
public:
    bool match = true;
    int prompts = 0;
    QCoro::Task<bool> canCheckBiometrics() override { co_return true; }
    QCoro::Task<bool> authenticate(QString) override {
        ++prompts;
        co_return match;
    }
};

// Where the PIN page closed into, answered by the test in its place.
class AnsweredPage : public AuthPageHandle {
public:
    Navigator* navigator = nullptr;
    QStringList replacedWith;
    std::vector<std::any> arguments;
    void replaceWith(const QString& route, std::any args) override {
        replacedWith.append(route);
        arguments.push_back(std::move(args));
    }
    // Closes the PIN page stand-in, as the real page leaves once it has answered.
    QCoro::Task<> pop() override {
        closePinPage();
        co_return;
    }
    void closePinPage() {
        if (navigator && navigator->currentPage() && navigator->currentPage()->objectName() == "pin_page")
            navigator->pop();
    }
};

// Every text a row shows, in order.
QStringList textsOf(const QWidget* row) {
    QStringList texts;
    if (!row)
        return texts;
    for (const QLabel* label : row->findChildren<QLabel*>())
        if (!label->text().isEmpty() && label->isVisibleTo(row))
            texts << label->text();
    return texts;
}

class SettingsPagesTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        ExceptionHandlerEnvironment handler;
        handler.errorFilePath = errors.filePath(QStringLiteral("error.txt"));
        ExceptionHandler::install(std::move(handler));
        animationScale = newui::setAnimationScale(0);
        LanguageService::loadLocaleList();
        settings = fixture.settings;
        reset = std::make_shared<ResetService>(*fixture.harness.secure, *authStore, *settings);
        auth = std::make_shared<AuthService>(*fixture.harness.secure, *fixture.harness.prefs, *settings,
                                             *authStore, *reset, AuthServiceEnvironment{});
        registry.registerSingleton<AppStore>(fixture.appStore);
        registry.registerSingleton<SettingsStore>(settings);
        registry.registerFactory<AuthService>([this] { return auth; });
        registry.registerFactory<SecuritySettingsViewModel>([this] {
            return std::make_shared<SecuritySettingsViewModel>(*settings, *auth, BiometricAuth(biometrics));
        });
        std::vector<RouteEntry> routes = settingsPageRoutes();
        for (const char* name : {"/first", "/setup_duress_pin", "/setup_pin_code", "/setup_2fa_info_page",
                                 "/modify_2fa_page", "/totp_auth_code_page", "/sign_page", "/change_representative",
                                 "/restore/hardware_wallet", "/view_model.wallet_list", "/dashboard"})
            routes.push_back(recording(QString::fromLatin1(name)));
        routes.push_back({QStringLiteral("/auth"), PageRouteKind::standard, route_flags::none,
                          [this](const RouteSettings& s, ServiceRegistry&, const RouteTable&) {
                              pinPage = std::any_cast<AuthPageCompletion>(s.arguments);
                              ++pinPages;
                              return handleRouteWithPlatformAwareness([](QWidget* parent) {
                                  auto* page = new QWidget(parent);
                                  page->setObjectName(QStringLiteral("pin_page"));
                                  return page;
                              });
                          }});
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, {420, 820}, QStringLiteral("/first"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        pinAnswer.navigator = navigator;
        opened.clear();
    }
    void TearDown() override {
        test::closeWindowAndDialogs(window);
        newui::setAnimationScale(animationScale);
        ExceptionHandler::install({});
    }
    RouteEntry recording(const QString& name) {
        return {name, PageRouteKind::standard, route_flags::none,
                [this, name](const RouteSettings& s, ServiceRegistry&, const RouteTable&) {
                    opened.emplace_back(name, s.arguments);
                    return handleRouteWithPlatformAwareness([name](QWidget* parent) {
                        auto* page = new QWidget(parent);
                        page->setObjectName(name);
                        return page;
                    });
                }};
    }
    std::shared_ptr<CapableWallet> useWallet(WalletType type, const std::function<void(CapableWallet&)>& ready = {},
                                             std::optional<HardwareWalletType> hardware = std::nullopt) {
        auto info = test::walletInfoFor(QStringLiteral("Main"), type);
        info->hardwareWalletType = hardware;
        auto wallet = std::make_shared<CapableWallet>(info, nullptr, type, hardware);
        if (ready)
            ready(*wallet);
        reactive::runInAction([&] { fixture.appStore->wallet.set(wallet); });
        return wallet;
    }
    template <class P> P* open(const QString& route, const QString& pageName) {
        navigator->pushNamed(route);
        if (!waitUntil([&] { return topIs(pageName); }))
            return nullptr;
        QWidget* top = navigator->currentPage();
        if (auto* page = qobject_cast<P*>(top))
            return page;
        return top->findChild<P*>(pageName);
    }
    bool topIs(const QString& name) const {
        QWidget* page = navigator->currentPage();
        return page && (page->objectName() == name || page->findChild<QWidget*>(name));
    }
    // The keys of the rows the page's list shows, in order.
    static QStringList rowKeys(ObservedSections* rows) {
        QStringList keys;
        if (!rows || !rows->sections())
            return keys;
        QList<kit::ListItemStyleWrapper*> found = rows->sections()->findChildren<kit::ListItemStyleWrapper*>();
        std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) {
            return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
        });
        for (kit::ListItemStyleWrapper* row : found)
            if (row->isVisibleTo(rows) && !row->objectName().isEmpty())
                keys << row->objectName();
        return keys;
    }
    static void tapRow(ObservedSections* rows, const QString& key) {
        kit::ListItemStyleWrapper* row = rows->row(key);
        ASSERT_NE(row, nullptr) << key.toStdString();
        if (auto* toggle = qobject_cast<kit::ListItemToggleWidget*>(row)) {
            QTest::mouseClick(toggle->toggle(), Qt::LeftButton, {}, toggle->toggle()->rect().center());
            return;
        }
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    }
    kit::PickerWrapperWidget* shownPicker() const {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* wrapper : top->findChildren<kit::PickerWrapperWidget*>())
                if (wrapper->isVisible())
                    return wrapper;
        return nullptr;
    }
    void answerPin(bool accepted) {
        ASSERT_TRUE(waitUntil([&] { return pinPage.has_value(); }));
        AuthPageCompletion completion = *pinPage;
        pinPage.reset();
        completion(accepted, pinAnswer);
        if (!accepted)
            pinAnswer.closePinPage(); // the user leaves the page
    }
    // Pops until the page of that name is on top.
    void backTo(const QString& name) {
        while (!topIs(name) && navigator->canPop())
            navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return topIs(name); }));
    }
    SecurityBackupPage* securityPage() const {
        QWidget* top = navigator->currentPage();
        if (auto* page = qobject_cast<SecurityBackupPage*>(top))
            return page;
        return top ? top->findChild<SecurityBackupPage*>() : nullptr;
    }
    // The PIN asked again after the timeout: none stored means the last unlock was long ago.
    void unlockedJustNow(PinCodeRequiredDuration duration) {
        reactive::runInAction([&] { settings->pinTimeOutDuration.set(duration); });
        auth->saveLastAuthTime();
        ASSERT_TRUE(waitUntil([&] { return !runTask(auth->requireAuth()); }));
    }
    bool opens(const QString& route) const {
        return std::any_of(opened.begin(), opened.end(), [&](const auto& o) { return o.first == route; });
    }

    QTemporaryDir errors;
    double animationScale = 1;
    test::DashboardFixture fixture;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AuthenticationStore> authStore = std::make_shared<AuthenticationStore>();
    std::shared_ptr<ResetService> reset;
    std::shared_ptr<AuthService> auth;
    std::shared_ptr<FakeBiometrics> biometrics = std::make_shared<FakeBiometrics>();
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
    std::vector<std::pair<QString, std::any>> opened;
    std::optional<AuthPageCompletion> pinPage;
    int pinPages = 0;
    AnsweredPage pinAnswer;
};

// ---- the side menu ----

// Every text the settings pages and the menu show comes from the text table and follows a language
// change while the page is open.
TEST_F(SettingsPagesTest, OpenPagesAndTheMenuShowTheirTextsInANewLanguage) {
    useWallet(WalletType::bitcoin, [](CapableWallet& w) { w.lightning = true; });
    const std::pair<QString, QString> pages[] = {
        {"/privacy_page", "privacy_page"},
        {"/display_settings_page", "display_settings_page"},
        {"/other_settings_page", "other_settings_page"},
        {"/security_and_backup_page", "security_backup_page"},
    };
    for (const auto& [route, name] : pages) {
        SCOPED_TRACE(route.toStdString());
        QWidget* page = open<QWidget>(route, name);
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        // The lists built before the change go once control is back in the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
        l10n::TextTable::setCurrent(S::base());
        backTo(QStringLiteral("/first"));
    }
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    for (const SettingActions& action : SettingActions::shownFor(true))
        EXPECT_TRUE(action.name().startsWith(QStringLiteral("⟦"))) << action.name().toStdString();
    EXPECT_EQ(SettingActions::shownFor(false).size(), SettingActions::shownFor(true).size() - 1);
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(SettingsPagesTest, TheMenuListsItsEntriesWithTheLastMarkedAndTheSilentPaymentEntryOnlyWithThem) {
    struct Case {
        bool silentPayments;
        int count;
    };
    for (const Case& c : {Case{true, 9}, Case{false, 8}}) {
        SCOPED_TRACE(c.silentPayments);
        const QList<SettingActions> shown = SettingActions::shownFor(c.silentPayments);
        ASSERT_EQ(shown.size(), c.count);
        EXPECT_EQ(shown.first().name(), QStringLiteral("Connection and sync"));
        EXPECT_EQ(shown.last().name(), QStringLiteral("Support"));
        EXPECT_EQ(std::any_of(shown.begin(), shown.end(),
                              [](const SettingActions& a) { return a.name() == "Silent Payments settings"; }),
                  c.silentPayments);
    }
    fixture.open(WalletType::bitcoin);
    auto* menu = new MenuWidget(fixture.model(), MenuContext{navigator->currentPage(), {}}, &window);
    menu->resize(360, 800);
    menu->show();
    ASSERT_TRUE(waitUntil([&] { return menu->findChildren<SettingActionButton*>().size() == 8; }));
    const QList<SettingActionButton*> buttons = menu->findChildren<SettingActionButton*>();
    int last = 0;
    for (SettingActionButton* button : buttons)
        last += button->isLastTile() ? 1 : 0;
    EXPECT_EQ(last, 1);
    auto* support = menu->findChild<SettingActionButton*>(
        QStringLiteral("dashboard_page_menu_widget_support_settings_button_key"));
    ASSERT_NE(support, nullptr);
    EXPECT_TRUE(support->isLastTile());
}

TEST_F(SettingsPagesTest, TheMenuHeaderGrowsOnlyAboveItsDesignHeight) {
    struct Case {
        qreal screen;
        MenuHeaderSizes sizes;
    };
    for (const Case& c : {Case{1462, {240, 100, 50}}, Case{731, {120, 50, 25}}, Case{600, {120, 50, 25}}}) {
        SCOPED_TRACE(c.screen);
        const MenuHeaderSizes s = menuHeaderSizesFor(c.screen);
        EXPECT_DOUBLE_EQ(s.height, c.sizes.height);
        EXPECT_DOUBLE_EQ(s.topPadding, c.sizes.topPadding);
        EXPECT_DOUBLE_EQ(s.bottomPadding, c.sizes.bottomPadding);
    }
    EXPECT_EQ(walletMenuIconPath(WalletType::bsc), QStringLiteral("assets/new-ui/crypto_full_icons/bnb.svg"));
    EXPECT_EQ(walletMenuIconPath(WalletType::banano), walletMenuIconPath(WalletType::nano));
    try {
        walletMenuIconPath(WalletType::none);
        ADD_FAILURE() << "none has no icon";
    } catch (const BadWalletTypeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No icon for WalletType.none"));
    }
}

TEST_F(SettingsPagesTest, WalletsClosesTheMenuFirstAndAChosenWalletLeavesOnlyTheDashboard) {
    fixture.open(WalletType::monero);
    std::shared_ptr<DashboardViewModel> vm = fixture.model();
    QPointer<MenuDrawer> drawer = MenuDrawer::open(navigator->currentPage(), vm);
    ASSERT_TRUE(drawer);
    ASSERT_TRUE(waitUntil([&] { return drawer->isVisible(); }));
    auto* subname = drawer->findChild<QLabel*>(QStringLiteral("menu_widget_wallet_subname"));
    reactive::runInAction([&] { vm->subname.set(QStringLiteral("Account #1")); });
    ASSERT_TRUE(waitUntil([&] {
        subname = drawer->findChild<QLabel*>(QStringLiteral("menu_widget_wallet_subname"));
        return subname && subname->isVisible() && subname->text() == QStringLiteral("Account #1");
    })) << "a sub-name that changes while the menu is open is shown at once";
    auto* wallets =
        drawer->findChild<SettingActionButton*>(QStringLiteral("dashboard_page_menu_widget_wallet_menu_button_key"));
    ASSERT_NE(wallets, nullptr);
    bool drawerGoneFirst = false;
    QObject::connect(navigator, &Navigator::routeChanged, [&] { drawerGoneFirst = !drawer || !drawer->isVisible(); });
    QTest::mouseClick(wallets, Qt::LeftButton, {}, wallets->rect().center());
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("/view_model.wallet_list")); }));
    EXPECT_TRUE(drawerGoneFirst);
    const auto& argument = opened.back().second;
    const auto* onLoaded = std::any_cast<std::function<QCoro::Task<>(QWidget*)>>(&argument);
    ASSERT_NE(onLoaded, nullptr);
    // The wallet list runs the action with its context once the chosen wallet is open.
    runTask((*onLoaded)(navigator->currentPage()));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1 && topIs(QStringLiteral("/dashboard")); }));
}

// ---- privacy ----

TEST_F(SettingsPagesTest, PrivacyShowsTheRowsOfTheWalletAndWritesEachSwitch) {
    struct Case {
        WalletType type;
        bool lightning;
        QStringList keys;
        QString firstLabel;
    };
    const Case cases[] = {
        {WalletType::monero, false, {"auto_generate_subaddresses", "save_recipient_address"},
         "Auto generate subaddresses"},
        {WalletType::ethereum, false, {"save_recipient_address"}, "Save recipient address"},
        {WalletType::bitcoin, true, {"auto_generate_subaddresses", "save_recipient_address", "enable_lightning"},
         "Auto generate addresses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumToString(c.type).toStdString());
        useWallet(c.type, [&](CapableWallet& w) { w.lightning = c.lightning; });
        auto* page = open<PrivacyPage>(QStringLiteral("/privacy_page"), QStringLiteral("privacy_page"));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(rowKeys(page->rows()), c.keys);
        EXPECT_EQ(textsOf(page->rows()->row(c.keys.first())).value(0), c.firstLabel);
        backTo(QStringLiteral("/first"));
    }
    // Never chosen counts as on; a switch writes at once and the row follows.
    reactive::runInAction([&] { settings->autoGenerateSubaddressStatus.set(AutoGenerateSubaddressStatus::initialized); });
    useWallet(WalletType::monero);
    auto* page = open<PrivacyPage>(QStringLiteral("/privacy_page"), QStringLiteral("privacy_page"));
    ASSERT_NE(page, nullptr);
    auto* row = qobject_cast<kit::ListItemToggleWidget*>(page->rows()->row(QStringLiteral("auto_generate_subaddresses")));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(qobject_cast<kit::StandardSwitch*>(row->toggle())->value());
    tapRow(page->rows(), QStringLiteral("auto_generate_subaddresses"));
    EXPECT_EQ(settings->autoGenerateSubaddressStatus.get(), AutoGenerateSubaddressStatus::disabled);
    ASSERT_TRUE(waitUntil([&] {
        auto* shown = qobject_cast<kit::ListItemToggleWidget*>(page->rows()->row(QStringLiteral("auto_generate_subaddresses")));
        return shown && !qobject_cast<kit::StandardSwitch*>(shown->toggle())->value();
    })) << "the row follows the setting";
    const bool saved = settings->shouldSaveRecipientAddress.get();
    tapRow(page->rows(), QStringLiteral("save_recipient_address"));
    EXPECT_EQ(settings->shouldSaveRecipientAddress.get(), !saved);
}

// ---- display ----

TEST_F(SettingsPagesTest, DisplayShowsTheRowsOfTheWalletAndTheFiatMode) {
    struct Case {
        WalletType type;
        bool fiatDisabled;
        bool amountRow;
        bool currencyRow;
    };
    for (const Case& c : {Case{WalletType::bitcoin, false, true, true}, Case{WalletType::monero, false, false, true},
                          Case{WalletType::bitcoin, true, true, false}}) {
        SCOPED_TRACE(enumToString(c.type).toStdString() + (c.fiatDisabled ? " fiat off" : ""));
        reactive::runInAction([&] {
            settings->fiatApiMode.set(c.fiatDisabled ? &FiatApiMode::disabled() : &FiatApiMode::enabled());
        });
        useWallet(c.type);
        auto* page = open<DisplaySettingsPage>(QStringLiteral("/display_settings_page"),
                                               QStringLiteral("display_settings_page"));
        ASSERT_NE(page, nullptr);
        QStringList expected{"apps", "display_settings_show_address_book_popup", "display_settings_disable_buy_button",
                             "display_settings_sync_status_display"};
        if (c.amountRow)
            expected << "display_settings_bitcoin_amount_display";
        if (c.currencyRow)
            expected << "display_settings_fiat_currency";
        expected << "display_settings_language";
        EXPECT_EQ(rowKeys(page->rows()), expected);
        backTo(QStringLiteral("/first"));
    }
}

TEST_F(SettingsPagesTest, DisplayPickersShowAndStoreTheChoice) {
    useWallet(WalletType::bitcoin);
    auto* page = open<DisplaySettingsPage>(QStringLiteral("/display_settings_page"),
                                           QStringLiteral("display_settings_page"));
    ASSERT_NE(page, nullptr);
    const QString sync = QStringLiteral("display_settings_sync_status_display");
    for (auto [mode, text] : {std::pair{SyncStatusDisplayMode::eta, "ETA"},
                              std::pair{SyncStatusDisplayMode::blocksRemaining, "Blocks Remaining"}}) {
        reactive::runInAction([&] { settings->syncStatusDisplayMode.set(mode); });
        ASSERT_TRUE(waitUntil([&] { return textsOf(page->rows()->row(sync)).contains(QString::fromLatin1(text)); }));
    }
    kit::PickerView* picker = page->openSyncStatusPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->shownIndexes().contains(0), true);
    picker->chooseRow(static_cast<int>(picker->shownIndexes().indexOf(0)));
    ASSERT_TRUE(waitUntil([&] { return settings->syncStatusDisplayMode.get() == SyncStatusDisplayMode::eta; }));
    ASSERT_TRUE(waitUntil([&] { return shownPicker() == nullptr; }));

    // A code missing from the list shows nothing and preselects nothing.
    reactive::runInAction([&] { settings->languageCode.set(QStringLiteral("xx")); });
    const QString language = QStringLiteral("display_settings_language");
    ASSERT_TRUE(waitUntil([&] { return textsOf(page->rows()->row(language)) == QStringList{"Change language"}; }));
    picker = page->openLanguagePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->shownIndexes().size(), LanguageService::list().size()) << "nothing is set apart as chosen";
    ASSERT_NE(picker->searchBar(), nullptr);
    int deutsch = -1;
    for (int i = 0; i < LanguageService::list().size(); ++i)
        if (LanguageService::list()[i].second.startsWith(QStringLiteral("Deutsch")))
            deutsch = i;
    ASSERT_GE(deutsch, 0);
    for (const char* typed : {"deu", "Deu", "DEUTSCH (g"}) {
        SCOPED_TRACE(typed);
        picker->searchBar()->searchController()->setText(QString::fromLatin1(typed));
        ASSERT_TRUE(waitUntil([&] { return picker->shownIndexes() == QList<int>{deutsch}; }));
    }
    picker->chooseRow(0);
    ASSERT_TRUE(waitUntil([&] { return settings->languageCode.get() == QStringLiteral("de"); }));
    ASSERT_TRUE(waitUntil([&] { return textsOf(page->rows()->row(language)).join(" ").contains(QStringLiteral("Deutsch")); }));
    EXPECT_EQ(flagCountryOfLanguage(QStringLiteral("pt_BR")), QStringLiteral("bra"));
    EXPECT_EQ(flagCountryOfLanguage(QStringLiteral("cs")), QStringLiteral("czk"));
}

// ---- other ----

TEST_F(SettingsPagesTest, OtherShowsTheRowsOfTheWallet) {
    struct Case {
        WalletType type;
        bool lightning;
        bool payjoin;
        std::optional<HardwareWalletType> hardware;
        QStringList keys; // the signing row comes after these when the wallet can sign
        QStringList logs;
    };
    const Case cases[] = {
        {WalletType::monero, false, false, std::nullopt, {"fee_priority"}, {}},
        // An empty log section shows nothing.
        {WalletType::bitcoin, false, false, std::nullopt, {"fee_priority"}, {}},
        {WalletType::bitcoin, true, true, HardwareWalletType::coldcard,
         {"fee_priority", "hardware_wallet_manufacturer"}, {"export_lightning_logs", "export_payjoin_logs"}},
        {WalletType::nano, false, false, std::nullopt, {"change_rep"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumToString(c.type).toStdString());
        auto wallet = useWallet(
            c.type,
            [&](CapableWallet& w) {
                w.lightning = c.lightning;
                w.payjoin = c.payjoin;
            },
            c.hardware);
        auto* page = open<OtherSettingsPage>(QStringLiteral("/other_settings_page"), QStringLiteral("other_settings_page"));
        ASSERT_NE(page, nullptr);
        QStringList expected = c.keys;
        if (wallet->canSignMessages())
            expected << "security_backup_page_sign_and_verify";
        EXPECT_EQ(rowKeys(page->rows()), expected + c.logs);
        backTo(QStringLiteral("/first"));
    }
}

TEST_F(SettingsPagesTest, TheBitcoinFeePickerStoresTheChoiceAndTheRateAgainWhenItCloses) {
    useWallet(WalletType::bitcoin);
    reactive::runInAction([&] {
        settings->setPriority(WalletType::bitcoin, &BitcoinTransactionPriority::fast());
        settings->customBitcoinFeeRate.set(7);
    });
    auto* page = open<OtherSettingsPage>(QStringLiteral("/other_settings_page"), QStringLiteral("other_settings_page"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(textsOf(page->rows()->row(QStringLiteral("fee_priority"))).contains(QStringLiteral("Fast")));

    // Closed untouched: the same priority and rate again.
    kit::PickerView* picker = page->openFeePicker();
    ASSERT_NE(picker, nullptr);
    kit::PickerWrapperWidget* wrapper = shownPicker();
    ASSERT_NE(wrapper, nullptr);
    wrapper->reject();
    ASSERT_TRUE(waitUntil([&] { return shownPicker() == nullptr; }));
    EXPECT_EQ(settings->getPriority(WalletType::bitcoin, std::nullopt), &BitcoinTransactionPriority::fast());
    EXPECT_EQ(settings->customBitcoinFeeRate.get(), 7);

    // The custom priority with the slider moved: stored whole when the dialog closes.
    picker = page->openFeePicker();
    ASSERT_NE(picker, nullptr);
    const QList<const TransactionPriority*> items = priorityForWalletType(WalletType::bitcoin);
    const int custom = static_cast<int>(items.indexOf(&BitcoinTransactionPriority::custom()));
    ASSERT_GE(custom, 0);
    picker->chooseRow(static_cast<int>(picker->shownIndexes().indexOf(custom)));
    ASSERT_TRUE(waitUntil([&] { return picker->slider() != nullptr; }));
    picker->slider()->setValue(picker->slider()->maximum() / 3);
    const double moved = picker->sliderValue();
    ASSERT_NE(moved, std::round(moved)) << "a value between whole numbers shows the rounding";
    ASSERT_NE(shownPicker(), nullptr) << "the Bitcoin picker stays open on a choice";
    shownPicker()->reject();
    ASSERT_TRUE(waitUntil([&] { return shownPicker() == nullptr; }));
    EXPECT_EQ(settings->getPriority(WalletType::bitcoin, std::nullopt), &BitcoinTransactionPriority::custom());
    EXPECT_EQ(settings->customBitcoinFeeRate.get(), static_cast<qint64>(std::round(moved)));
}

TEST_F(SettingsPagesTest, TheKeyboardReachesEveryRowAndReturnOpensItEvenAfterTheListIsRebuilt) {
    useWallet(WalletType::monero);
    auto* page = open<OtherSettingsPage>(QStringLiteral("/other_settings_page"), QStringLiteral("other_settings_page"));
    ASSERT_NE(page, nullptr);
    kit::ListItemStyleWrapper* fee = page->rows()->row(QStringLiteral("fee_priority"));
    ASSERT_NE(fee, nullptr);
    EXPECT_TRUE(fee->focusPolicy() & Qt::TabFocus);
    fee->setFocus();
    ASSERT_TRUE(waitUntil([&] { return fee->hasFocus(); }));
    // A new priority rebuilds the list; the focus stays on the same row of the new list.
    reactive::runInAction([&] { settings->setPriority(WalletType::monero, &MoneroTransactionPriority::fast()); });
    ASSERT_TRUE(waitUntil([&] {
        kit::ListItemStyleWrapper* now = page->rows()->row(QStringLiteral("fee_priority"));
        return now && now != fee && now->hasFocus();
    }));
    QTest::keyClick(page->rows()->row(QStringLiteral("fee_priority")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shownPicker() != nullptr; }));
}

TEST_F(SettingsPagesTest, ALogNeverWrittenExportsNothingAndSignVerifyOpensItsRoute) {
    auto wallet = useWallet(WalletType::bitcoin, [](CapableWallet& w) { w.lightning = true; });
    auto* page = open<OtherSettingsPage>(QStringLiteral("/other_settings_page"), QStringLiteral("other_settings_page"));
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(QFile::exists(pathForWalletDir(QStringLiteral("Main"), WalletType::bitcoin) + "/lightning.log"));
    tapRow(page->rows(), QStringLiteral("export_lightning_logs"));
    QCoreApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_TRUE(top == &window || !top->isVisible()) << "no dialog and no message";
    EXPECT_TRUE(window.findChildren<QDialog*>().empty() ||
                std::none_of(window.findChildren<QDialog*>().begin(), window.findChildren<QDialog*>().end(),
                             [](QDialog* d) { return d->isVisible(); }));
    tapRow(page->rows(), QStringLiteral("security_backup_page_sign_and_verify"));
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("/sign_page")); }));
}

TEST_F(SettingsPagesTest, TheDeviceMakerIsChosenOnTheMakerPageAndStoredInTheWalletRecord) {
    auto wallet = useWallet(WalletType::bitcoin, {}, HardwareWalletType::pastelle);
    auto* page = open<OtherSettingsPage>(QStringLiteral("/other_settings_page"), QStringLiteral("other_settings_page"));
    ASSERT_NE(page, nullptr);
    tapRow(page->rows(), QStringLiteral("hardware_wallet_manufacturer"));
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("/restore/hardware_wallet")); }));
    const RouteMap arguments = std::any_cast<RouteMap>(opened.back().second);
    EXPECT_FALSE(std::any_cast<bool>(arguments.value(QStringLiteral("showUnavailable"))));
    EXPECT_EQ(std::any_cast<QList<HardwareWalletType>>(arguments.value(QStringLiteral("availableHardwareWalletTypes"))),
              (QList<HardwareWalletType>{HardwareWalletType::pastelle, HardwareWalletType::coldcard,
                                         HardwareWalletType::seedsigner}));
    const auto onSelect =
        std::any_cast<std::function<void(QWidget*, HardwareWalletType)>>(arguments.value(QStringLiteral("onSelect")));
    onSelect(navigator->currentPage(), HardwareWalletType::seedsigner);
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("other_settings_page")); })) << "the maker page closes";
    EXPECT_EQ(wallet->walletInfo()->hardwareWalletType, HardwareWalletType::seedsigner);
}

// ---- security ----

TEST_F(SettingsPagesTest, BiometricsAsksThePinOnlyWhenTheTimeoutOrTheCodeSaysSo) {
    struct Case {
        const char* name;
        bool unlockedRecently;
        bool totp;
        bool pinAsked;
        bool codeAsked;
    };
    const Case cases[] = {
        {"timeout passed", false, false, true, false},
        {"within the timeout", true, false, false, false},
        {"the code asked for every security setting", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reactive::runInAction([&] {
            settings->allowBiometricalAuthentication.set(false);
            settings->useTOTP2FA.set(c.totp);
            settings->shouldRequireTOTP2FAForAllSecurityAndBackupSettings.set(c.totp);
        });
        if (c.unlockedRecently)
            unlockedJustNow(PinCodeRequiredDuration::tenMinutes);
        else
            runTask(fixture.harness.secure->remove(SecureStorageKey::lastAuthTimeMilliseconds));
        pinPages = 0;
        pinAnswer.replacedWith.clear();
        pinAnswer.arguments.clear();
        biometrics->prompts = 0;
        auto* page = open<SecurityBackupPage>(QStringLiteral("/security_and_backup_page"),
                                              QStringLiteral("security_backup_page"));
        ASSERT_NE(page, nullptr);
        tapRow(page->rows(), QStringLiteral("security_backup_page_allow_biometrics_button_key"));
        if (c.pinAsked) {
            answerPin(true);
            if (c.codeAsked) {
                ASSERT_EQ(pinAnswer.replacedWith, QStringList{"/totp_auth_code_page"});
                auto totp = std::any_cast<TotpAuthArgumentsModel>(pinAnswer.arguments.back());
                EXPECT_FALSE(settings->allowBiometricalAuthentication.get()) << "not before the code";
                totp.onTotpAuthenticationFinished(true, pinAnswer);
            }
        }
        ASSERT_TRUE(waitUntil([&] { return settings->allowBiometricalAuthentication.get(); }));
        EXPECT_EQ(pinPages, c.pinAsked ? 1 : 0);
        EXPECT_EQ(biometrics->prompts, 1);
        // Off never asks.
        backTo(QStringLiteral("security_backup_page"));
        page = securityPage();
        ASSERT_NE(page, nullptr);
        const int asked = pinPages;
        tapRow(page->rows(), QStringLiteral("security_backup_page_allow_biometrics_button_key"));
        ASSERT_TRUE(waitUntil([&] { return !settings->allowBiometricalAuthentication.get(); }));
        EXPECT_EQ(pinPages, asked);
        backTo(QStringLiteral("/first"));
    }
    // A failed biometric check leaves it off.
    biometrics->match = false;
    biometrics->prompts = 0;
    unlockedJustNow(PinCodeRequiredDuration::tenMinutes);
    reactive::runInAction([&] {
        settings->useTOTP2FA.set(false);
        settings->shouldRequireTOTP2FAForAllSecurityAndBackupSettings.set(false);
    });
    auto* page = open<SecurityBackupPage>(QStringLiteral("/security_and_backup_page"), QStringLiteral("security_backup_page"));
    ASSERT_NE(page, nullptr);
    tapRow(page->rows(), QStringLiteral("security_backup_page_allow_biometrics_button_key"));
    ASSERT_TRUE(waitUntil([&] { return biometrics->prompts == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(settings->allowBiometricalAuthentication.get());
}

TEST_F(SettingsPagesTest, TheDuressPinIsAskedAlwaysNeedsBothDialogsAndIsDeletedWhenTurnedOff) {
    unlockedJustNow(PinCodeRequiredDuration::oneHour);
    auto* page = open<SecurityBackupPage>(QStringLiteral("/security_and_backup_page"), QStringLiteral("security_backup_page"));
    ASSERT_NE(page, nullptr);
    const QString duress = QStringLiteral("security_backup_page_duress_pin_button_key");

    // A failed PIN changes nothing.
    tapRow(page->rows(), duress);
    answerPin(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(settings->enableDuressPin.get());
    EXPECT_EQ(test::shownWidget(SecurityBackupPage::duressNoticeKey()), nullptr);

    // "No" to the seeds question stores nothing and opens no PIN page.
    tapRow(page->rows(), duress);
    answerPin(true);
    ASSERT_TRUE(waitUntil([&] { return test::shownWidget(SecurityBackupPage::duressNoticeOkKey()) != nullptr; }));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(test::shownWidget(SecurityBackupPage::duressNoticeOkKey())),
              QStringList()); // open while the language changes
    QTest::mouseClick(test::shownWidget(SecurityBackupPage::duressNoticeOkKey()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return test::shownWidget(SecurityBackupPage::duressConfirmNoKey()) != nullptr; }));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(test::shownWidget(SecurityBackupPage::duressConfirmNoKey())),
              QStringList()); // open while the language changes
    QTest::mouseClick(test::shownWidget(SecurityBackupPage::duressConfirmNoKey()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return test::shownWidget(SecurityBackupPage::duressConfirmKey()) == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(settings->enableDuressPin.get());
    EXPECT_FALSE(opens(QStringLiteral("/setup_duress_pin")));

    // "Yes": the duress PIN page; once it stored the PIN the setting is on.
    tapRow(page->rows(), duress);
    answerPin(true);
    ASSERT_TRUE(waitUntil([&] { return test::shownWidget(SecurityBackupPage::duressNoticeOkKey()) != nullptr; }));
    QTest::mouseClick(test::shownWidget(SecurityBackupPage::duressNoticeOkKey()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return test::shownWidget(SecurityBackupPage::duressConfirmYesKey()) != nullptr; }));
    QTest::mouseClick(test::shownWidget(SecurityBackupPage::duressConfirmYesKey()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("/setup_duress_pin")); }));
    EXPECT_FALSE(settings->enableDuressPin.get());
    runTask(auth->setDuressPin(QStringLiteral("5555")));
    ASSERT_TRUE(runTask(fixture.harness.secure->read(SecureStorageKey::duressPinCodePassword)).has_value());
    EXPECT_EQ(pinPages, 3) << "asked every time, even right after an unlock";

    // Turning it off after the PIN deletes the stored duress PIN.
    reactive::runInAction([&] { settings->enableDuressPin.set(true); });
    backTo(QStringLiteral("security_backup_page"));
    page = securityPage();
    ASSERT_NE(page, nullptr);
    tapRow(page->rows(), duress);
    answerPin(true);
    ASSERT_TRUE(waitUntil([&] { return !settings->enableDuressPin.get(); }));
    ASSERT_TRUE(waitUntil([&] {
        return !runTask(fixture.harness.secure->read(SecureStorageKey::duressPinCodePassword)).has_value();
    }));
}

TEST_F(SettingsPagesTest, TheTimeoutNeedsNoPinAndChangePinAndTwoFactorOpenTheirGuardedRoutes) {
    runTask(fixture.harness.secure->remove(SecureStorageKey::lastAuthTimeMilliseconds));
    auto* page = open<SecurityBackupPage>(QStringLiteral("/security_and_backup_page"), QStringLiteral("security_backup_page"));
    ASSERT_NE(page, nullptr);
    const QString timeout = QStringLiteral("security_backup_page_require_pin_after_button_key");
    kit::PickerView* picker = page->openTimeoutPicker();
    ASSERT_NE(picker, nullptr);
    const int last = 4; // one hour
    picker->chooseRow(static_cast<int>(picker->shownIndexes().indexOf(last)));
    ASSERT_TRUE(waitUntil([&] { return settings->pinTimeOutDuration.get() == PinCodeRequiredDuration::oneHour; }));
    ASSERT_TRUE(waitUntil([&] { return textsOf(page->rows()->row(timeout)).contains(QStringLiteral("60 minutes")); }));
    EXPECT_EQ(pinPages, 0);

    struct Case {
        const char* row;
        bool totp;
        const char* route;
    };
    for (const Case& c : {Case{"security_backup_page_change_pin_button_key", false, "/setup_pin_code"},
                          Case{"security_backup_page_totp_2fa_button_key", false, "/setup_2fa_info_page"},
                          Case{"security_backup_page_totp_2fa_button_key", true, "/modify_2fa_page"}}) {
        SCOPED_TRACE(c.route);
        reactive::runInAction([&] { settings->useTOTP2FA.set(c.totp); });
        ASSERT_TRUE(waitUntil([&] {
            return textsOf(page->rows()->row("security_backup_page_totp_2fa_button_key"))
                .contains(c.totp ? QStringLiteral("Modify Corvane 2FA") : QStringLiteral("Setup Corvane 2FA"));
        }));
        pinAnswer.replacedWith.clear();
        tapRow(page->rows(), QString::fromLatin1(c.row));
        answerPin(true);
        EXPECT_EQ(pinAnswer.replacedWith, QStringList{QString::fromLatin1(c.route)});
    }
}

} // namespace
} // namespace qv
