#include "ui/new/settings/seed_flow_pages.h"
#include "ui/new/settings/settings_routes.h"
#include "ui/new/settings/settings_sheet.h"

#include "app_core/exception_handler.h"
#include "auth/auth_service.h"
#include "auth/reset_service.h"
#include "dashboard/dashboard_view_model.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/heading_label.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"

#include "dashboard_fixture.h"
#include "kit_themed_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "pages_test_support.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using newui::SettingsMainPage;
using newui::WalletSettingsPage;
using test::waitUntil;

// The sheet over a window, its routes from a table of the settings module's own routes and a PIN page
// stand-in that keeps the completion it was given; every other name finds no route.
class SettingsSheetTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        auto& settings = fixture.settings;
        reset = std::make_shared<ResetService>(*fixture.harness.secure, *authStore, *settings);
        auth = std::make_shared<AuthService>(*fixture.harness.secure, *fixture.harness.prefs, *settings,
                                             *authStore, *reset, AuthServiceEnvironment{});
        registry.registerSingleton<AppStore>(fixture.appStore);
        registry.registerSingleton<SettingsStore>(settings);
        registry.registerFactory<AuthService>([this] { return auth; });
        std::vector<RouteEntry> routes = newSettingsRoutes();
        routes.push_back(test::pinPageStandIn(pinPage));
        routes.push_back(test::blankPageRoute(QStringLiteral("/first")));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        root = test::showNavigator(window, *table, {420, 820}, QStringLiteral("/first"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { test::closeWindowAndDialogs(window); }
    void open(WalletType type, const std::function<void(test::StubWallet&)>& ready = {}) {
        fixture.open(type, std::nullopt, ready);
        vm = fixture.model();
        closed = 0;
        sheet = newui::showNewSettingsSheet(&window, vm, auth, *table, [this] { ++closed; });
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
        navigator = sheet->findChild<newui::NewSettingsPage*>()->navigator();
        ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("settings_main_page")); }));
    }
    bool topIs(const QString& name) const {
        return navigator && navigator->currentPage() && navigator->currentPage()->objectName() == name &&
               !sliding();
    }
    bool sliding() const {
        auto* modal = sheet ? sheet->findChild<newui::ModalNavigator*>() : nullptr;
        return modal && modal->isSliding();
    }
    template <class T = QWidget> T* onTop(const QString& name) const {
        QWidget* page = navigator ? navigator->currentPage() : nullptr;
        return page ? page->findChild<T*>(name) : nullptr;
    }
    void tapRow(const QString& key) {
        auto* row = onTop<kit::ListItemStyleWrapper>(key);
        ASSERT_NE(row, nullptr) << key.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    }
    void tap(const QString& name) {
        QWidget* w = onTop(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    QStringList rowKeys(const QString& group) const {
        QStringList keys;
        auto* sections = onTop<kit::NewListSections>(group);
        if (!sections)
            return keys;
        for (auto* row : sections->findChildren<kit::ListItemRegularRowWidget*>())
            keys << row->objectName();
        return keys;
    }
    QString noRouteText() const {
        auto* text = onTop<QLabel>(QStringLiteral("no_route_text"));
        return text ? text->text() : QString();
    }
    // The TOTP code switched on, and asked for every security and backup setting, or both off.
    void askCodeForBackups(bool ask) {
        reactive::runInAction([&] {
            fixture.settings->useTOTP2FA.set(ask);
            fixture.settings->shouldRequireTOTP2FAForAllSecurityAndBackupSettings.set(ask);
        });
        pinPage.reset();
    }
    void backToMain() {
        navigator->popUntil([](const PageRoute&) { return false; });
        ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("settings_main_page")); }));
    }

    test::QuietPages quiet;
    test::DashboardFixture fixture;
    std::shared_ptr<AuthenticationStore> authStore = std::make_shared<AuthenticationStore>();
    std::shared_ptr<ResetService> reset;
    std::shared_ptr<AuthService> auth;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    std::shared_ptr<DashboardViewModel> vm;
    QPointer<newui::ModalSheet> sheet;
    Navigator* root = nullptr;
    Navigator* navigator = nullptr;
    std::optional<AuthPageCompletion> pinPage;
    int closed = 0;
};

TEST_F(SettingsSheetTest, TheMainPageOpensEveryRowInsideTheSheet) {
    open(WalletType::bitcoin);
    auto* heading = onTop<newui::SettingsSectionHeader>(QStringLiteral("settings_section_header"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->title(), QStringLiteral("Main Bitcoin"));
    EXPECT_EQ(heading->color(), color(kit::ColorRole::primary));
    EXPECT_EQ(rowKeys(QStringLiteral("wallet_type_settings")),
              QStringList{SettingsMainPage::walletTypeRowKey()});
    EXPECT_EQ(rowKeys(QStringLiteral("wallet_general")),
              (QStringList{"/privacy_page", "/show_keys_disclaimer", "/other_settings_page"}));
    EXPECT_EQ(rowKeys(QStringLiteral("app_settings")),
              (QStringList{"/connection_sync_page", "/display_settings_page", "/security_and_backup_page",
                           "/backup"}));
    EXPECT_EQ(rowKeys(QStringLiteral("support_and_about")), QStringList{"/about_page"});

    // A page that comes later says so inside the sheet; back returns to the settings.
    tapRow(QStringLiteral("/privacy_page"));
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("no_route_page")); }));
    EXPECT_EQ(noRouteText(), QStringLiteral("No route defined for /privacy_page"));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(navigator->maybePop());
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("settings_main_page")); }));

    // The keys' warning opens at once: it asks for the PIN itself.
    tapRow(QStringLiteral("/show_keys_disclaimer"));
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("show_keys_disclaimer_page")); }));
    EXPECT_FALSE(pinPage);
    backToMain();
    tapRow(QStringLiteral("/about_page"));
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("about_page")); }));
    backToMain();
    EXPECT_EQ(closed, 0);

    // The close control closes the whole sheet.
    tap(SettingsMainPage::closeButtonKey());
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(closed, 1);
}

TEST_F(SettingsSheetTest, BackupAlwaysAsksForThePinAndForTheCodeWhenBackupSettingsSaySo) {
    open(WalletType::litecoin);
    for (bool totp : {false, true}) {
        SCOPED_TRACE(totp);
        askCodeForBackups(totp);
        tapRow(QStringLiteral("/backup"));
        ASSERT_TRUE(waitUntil([&] { return pinPage.has_value(); }));
        ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("pin_page")); }));
        test::AnsweredAuthPage answered;
        (*pinPage)(true, answered);
        EXPECT_EQ(answered.replacedWith,
                  QStringList{totp ? QStringLiteral("/totp_auth_code_page") : QStringLiteral("/backup")});
        backToMain();
    }
}

TEST_F(SettingsSheetTest, TheWalletPageListsTheWalletsRowsAndGoesBackToTheMainPage) {
    open(WalletType::bitcoin, [](test::StubWallet& w) {
        w.accountsSupport = true;
        w.coinControl = true;
    });
    auto* typeRow = onTop<kit::ListItemRegularRowWidget>(SettingsMainPage::walletTypeRowKey());
    ASSERT_NE(typeRow, nullptr);
    EXPECT_EQ(typeRow->titleText(), QStringLiteral("Bitcoin Settings"));
    tapRow(SettingsMainPage::walletTypeRowKey());
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("wallet_settings_page")); }));
    auto* bar = navigator->currentPage()->findChild<newui::ModalTopBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title(), QStringLiteral("Bitcoin Settings"));
    // It fits beside the wallet's icon, so it is shown whole.
    EXPECT_EQ(bar->titleLabel()->text(), QStringLiteral("Bitcoin Settings"));
    EXPECT_NE(bar->findChild<QWidget*>(QStringLiteral("wallet_type_icon")), nullptr);
    EXPECT_EQ(rowKeys(QStringLiteral("wallet_settings_0")),
              (QStringList{"/wallet_accounts_page", "/manage_nodes", "/unspent_coins_list"}));
    EXPECT_EQ(onTop(QStringLiteral("wallet_settings_1")), nullptr);

    // Accounts comes later: its no-route page opens inside the sheet, above the wallet page.
    tapRow(QStringLiteral("/wallet_accounts_page"));
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("no_route_page")); }));
    EXPECT_EQ(noRouteText(), QStringLiteral("No route defined for /wallet_accounts_page"));
    EXPECT_EQ(navigator->depth(), 3);
    EXPECT_TRUE(navigator->maybePop());
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("wallet_settings_page")); }));
    // Its back arrow returns to the main page, the sheet still open.
    tap(WalletSettingsPage::backButtonKey());
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("settings_main_page")); }));
    EXPECT_TRUE(sheet);
    EXPECT_EQ(closed, 0);
    // Escape on the first page closes the sheet.
    QTest::keyClick(navigator->currentPage(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(closed, 1);
}

// The main and the wallet page show their texts from the text table and follow a language change
// while open; the wallet-type title keeps the kind's name and takes the new word for settings.
TEST_F(SettingsSheetTest, OpenPagesShowTheirTextsInANewLanguage) {
    open(WalletType::bitcoin, [](test::StubWallet& w) {
        w.accountsSupport = true;
        w.coinControl = true;
    });
    const auto englishAfterAChange = [&] {
        QWidget* page = navigator->currentPage();
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        QStringList left = l10n::englishTextsShownIn(*page);
        l10n::TextTable::setCurrent(S::base());
        QApplication::sendEvent(page, &change);
        return left;
    };
    // The wallet-type title joins the kind's name and the word for settings of the moment.
    const auto typeTitleAfterAChange = [&](const std::function<QString()>& shown) {
        QWidget* page = navigator->currentPage();
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        const QString title = shown();
        l10n::TextTable::setCurrent(S::base());
        QApplication::sendEvent(page, &change);
        return title;
    };
    const QString pseudoTitle = QStringLiteral("Bitcoin ") + l10n::pseudoTable().settings_title();
    ASSERT_FALSE(l10n::englishTextsShownIn(*navigator->currentPage()).isEmpty());
    EXPECT_EQ(englishAfterAChange(), QStringList());
    EXPECT_EQ(
        typeTitleAfterAChange([&] {
            return onTop<kit::ListItemRegularRowWidget>(SettingsMainPage::walletTypeRowKey())->titleText();
        }),
        pseudoTitle);
    tapRow(SettingsMainPage::walletTypeRowKey());
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("wallet_settings_page")); }));
    EXPECT_EQ(englishAfterAChange(), QStringList());
    EXPECT_EQ(typeTitleAfterAChange(
                  [&] { return navigator->currentPage()->findChild<newui::ModalTopBar*>()->title(); }),
              pseudoTitle);
    auto* accounts = onTop<kit::ListItemRegularRowWidget>(QStringLiteral("/wallet_accounts_page"));
    ASSERT_NE(accounts, nullptr);
    EXPECT_EQ(accounts->titleText(), S::base().accounts_onchain());
}

// Not a check of its own: saves the open sheet in the pseudo-locale and in Arabic, right to left
// (settings_pseudo.png, settings_rtl.png), when SHOTS_DIR names a folder.
TEST_F(SettingsSheetTest, PicturesInThePseudoLocaleAndRightToLeft) {
    // The top bar shows a new title at once, not fading in.
    const double animationScale = newui::setAnimationScale(0);
    open(WalletType::bitcoin, [](test::StubWallet& w) { w.coinControl = true; });
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    QWidget* page = navigator->currentPage();
    const auto picture = [&](const char* name) {
        QCoreApplication::processEvents();
        const QPixmap grabbed = sheet->grab();
        EXPECT_FALSE(grabbed.isNull()) << name;
        if (!shots.isEmpty()) {
            const QString file = QDir(shots).filePath(QStringLiteral("settings_%1.png").arg(QLatin1String(name)));
            EXPECT_TRUE(grabbed.save(file)) << name;
        }
    };
    QEvent change(QEvent::LanguageChange);
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QApplication::sendEvent(page, &change);
    picture("pseudo");
    l10n::TextTable::setCurrent(*S::forCode(u"ar"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::sendEvent(page, &change);
    EXPECT_EQ(page->layoutDirection(), Qt::RightToLeft);
    picture("rtl");
    QApplication::setLayoutDirection(Qt::LeftToRight);
    l10n::TextTable::setCurrent(S::base());
    QApplication::sendEvent(page, &change);
    newui::setAnimationScale(animationScale);
}

// The reminder page on the window's own stack, over its first page.
class SeedBackupReminderTest : public SettingsSheetTest {
protected:
    void openReminder() {
        fixture.open(WalletType::bitcoin);
        vm = fixture.model();
        navigator = root;
        newui::pushSeedBackupReminderPage(root->currentPage(), vm, auth);
        ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("seed_backup_reminder_page")); }));
    }
    void click(const QString& name) {
        QWidget* page = root->currentPage();
        auto* button = page ? page->findChild<QAbstractButton*>(name) : nullptr;
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
};

TEST_F(SeedBackupReminderTest, ThePhraseOpensOnlyThroughThePinWithTheCodeWhenBackupSettingsSaySo) {
    for (bool totp : {false, true}) {
        SCOPED_TRACE(totp);
        askCodeForBackups(totp);
        openReminder();
        click(newui::SeedBackupReminderPage::showPhraseButtonKey());
        ASSERT_TRUE(waitUntil([&] { return pinPage.has_value() && topIs(QStringLiteral("pin_page")); }));
        test::AnsweredAuthPage answered;
        (*pinPage)(true, answered);
        ASSERT_EQ(answered.replacedWith,
                  QStringList{totp ? QStringLiteral("/totp_auth_code_page") : QStringLiteral("/seed")});
        if (!totp) {
            // Shown from the reminder, not from the creation flow.
            EXPECT_FALSE(std::any_cast<bool>(answered.arguments.front()));
        }
        root->popUntil([](const PageRoute&) { return false; });
    }
}

TEST_F(SeedBackupReminderTest, DismissingAsksFirstThenTurnsTheReminderOffForGood) {
    openReminder();
    auto info = fixture.appStore->wallet.get()->walletInfo();
    info->showSeedBackupReminder = true;
    vm->loadSeedBackupReminder();
    ASSERT_TRUE(vm->showSeedBackupReminder.get());

    click(newui::SeedBackupReminderPage::dismissButtonKey());
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("dismiss_seed_verification_page")); }));
    // "Go back" changes nothing.
    click(QStringLiteral("dismiss_seed_verification_page_back_button_key"));
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("seed_backup_reminder_page")); }));
    EXPECT_TRUE(vm->showSeedBackupReminder.get());
    EXPECT_TRUE(info->showSeedBackupReminder);

    click(newui::SeedBackupReminderPage::dismissButtonKey());
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("dismiss_seed_verification_page")); }));
    click(QStringLiteral("dismiss_seed_verification_page_confirm_button_key"));
    ASSERT_TRUE(waitUntil([&] { return root->depth() == 1; }));
    EXPECT_FALSE(vm->showSeedBackupReminder.get());
    EXPECT_FALSE(info->showSeedBackupReminder);
    EXPECT_FALSE(pinPage);
}

} // namespace
} // namespace qv
