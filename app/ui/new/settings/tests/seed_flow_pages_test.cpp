#include "ui/new/settings/seed_flow_pages.h"
#include "ui/new/settings/settings_routes.h"

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "auth/auth_service.h"
#include "auth/reset_service.h"
#include "settings/material_theme.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/kit_style.h"

#include "kit_themed_test.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "pages_test_support.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using newui::PreSeedPage;
using test::waitUntil;

// The new routes in a navigator over a first page, with stand-ins for the pages they open: the PIN page
// keeps the completion it was given; "/seed" and "/show_keys" record their argument.
class SeedFlowPagesTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        authStore = std::make_shared<AuthenticationStore>();
        appStore = std::make_shared<AppStore>(authStore, settings, nullptr);
        reset = std::make_shared<ResetService>(*harness.secure, *authStore, *settings);
        auth = std::make_shared<AuthService>(*harness.secure, *harness.prefs, *settings, *authStore, *reset,
                                             AuthServiceEnvironment{});
        registry.registerSingleton<AppStore>(appStore);
        registry.registerSingleton<SettingsStore>(settings);
        registry.registerFactory<AuthService>([this] { return auth; });
        std::vector<RouteEntry> routes = newSettingsRoutes();
        routes.push_back(recording(QStringLiteral("/first")));
        routes.push_back(recording(QStringLiteral("/seed")));
        routes.push_back(recording(QStringLiteral("/show_keys")));
        routes.push_back(test::pinPageStandIn(pinPage));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, {420, 820}, QStringLiteral("/first"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        opened.clear();
    }
    void TearDown() override { test::closeWindowAndDialogs(window); }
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
    void useWallet(WalletType type) {
        auto wallet = std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("Main"), type),
                                                         nullptr, type, std::nullopt);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
    }
    template <class T = QWidget> T* onTop(const QString& name) const {
        QWidget* page = navigator->currentPage();
        if (!page)
            return nullptr;
        if (page->objectName() == name)
            return qobject_cast<T*>(page);
        T* found = page->findChild<T*>(name);
        return found && found->isVisible() ? found : nullptr;
    }
    bool topIs(const QString& name) const {
        return navigator->currentPage() && navigator->currentPage()->objectName() == name;
    }
    void click(const QString& name) {
        auto* button = onTop<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    void openPreSeed(WalletType type) {
        useWallet(type);
        navigator->pushNamed(QStringLiteral("/pre_seed_page"));
        ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("pre_seed_page")); }));
    }
    void tickAll() {
        for (const QString& key :
             {PreSeedPage::onlyWayKey(), PreSeedPage::writeDownKey(), PreSeedPage::neverShareKey()})
            click(key);
    }

    test::QuietPages quiet;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AuthenticationStore> authStore;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<ResetService> reset;
    std::shared_ptr<AuthService> auth;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
    std::vector<std::pair<QString, std::any>> opened;
    std::optional<AuthPageCompletion> pinPage;
};

TEST_F(SeedFlowPagesTest, ThePhraseIsOfferedOnlyWithAllThreeAcknowledgementsAndAtOnce) {
    openPreSeed(WalletType::bitcoin);
    // Back is refused: there is nothing behind a wallet just made.
    EXPECT_FALSE(navigator->maybePop());
    EXPECT_TRUE(topIs(QStringLiteral("pre_seed_page")));

    auto* hint = onTop<QLabel>(PreSeedPage::hintKey());
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF312938));
    click(PreSeedPage::onlyWayKey());
    // A tap on the row's text ticks it as well as one on its box.
    auto* row = onTop<newui::SeedCheckboxRow>(PreSeedPage::writeDownKey());
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->textLabel()->geometry().center());
    EXPECT_TRUE(row->value());
    EXPECT_TRUE(row->box()->isChecked());
    EXPECT_EQ(onTop(PreSeedPage::showPhraseButtonKey()), nullptr);
    EXPECT_NE(onTop(PreSeedPage::hintKey()), nullptr);

    click(PreSeedPage::neverShareKey());
    EXPECT_EQ(onTop(PreSeedPage::hintKey()), nullptr);
    ASSERT_NE(onTop(PreSeedPage::showPhraseButtonKey()), nullptr);
    ASSERT_NE(onTop(PreSeedPage::skipButtonKey()), nullptr);
    // Unticking any one takes both buttons away again.
    click(PreSeedPage::onlyWayKey());
    EXPECT_EQ(onTop(PreSeedPage::showPhraseButtonKey()), nullptr);
    EXPECT_EQ(onTop(PreSeedPage::skipButtonKey()), nullptr);
    click(PreSeedPage::onlyWayKey());

    click(PreSeedPage::showPhraseButtonKey());
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("/seed")); }));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(std::any_cast<bool>(opened.front().second)); // the creation flow, no PIN asked
    EXPECT_FALSE(pinPage);
}

// Each page open when the language changes shows its texts in the new language: no English text of the
// table is left, and the boxes ticked on the first page stay ticked.
TEST_F(SeedFlowPagesTest, OpenPagesFollowALanguageChange) {
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
    };
    const Case cases[] = {
        {"before the phrase, two boxes ticked", [] { return new PreSeedPage(WalletType::bitcoin); }},
        {"before the phrase, all ticked", [] { return new PreSeedPage(WalletType::bitcoin); }},
        {"skip confirmation", [] { return new newui::SeedVerificationConfirmPage(true, {}); }},
        {"dismiss confirmation", [] { return new newui::SeedVerificationConfirmPage(false, {}); }},
        {"backup reminder", [&] { return new newui::SeedBackupReminderPage(nullptr, auth); }},
        {"keys disclaimer", [&] { return new newui::ShowKeysDisclaimerPage(auth, settings); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> page(c.open());
        page->resize(420, 820);
        page->show();
        const auto box = [&](const QString& key) { return page->findChild<newui::SeedCheckboxRow*>(key); };
        auto* pre = qobject_cast<PreSeedPage*>(page.get());
        if (pre) {
            QStringList keys{PreSeedPage::onlyWayKey(), PreSeedPage::writeDownKey()};
            if (std::string_view(c.name).ends_with("all ticked"))
                keys << PreSeedPage::neverShareKey();
            for (const QString& key : keys)
                QTest::mouseClick(box(key), Qt::LeftButton, {}, box(key)->textLabel()->geometry().center());
        }
        QApplication::processEvents();
        EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
        EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*page), QStringList());
        if (pre) {
            EXPECT_TRUE(box(PreSeedPage::onlyWayKey())->value());
            EXPECT_TRUE(box(PreSeedPage::writeDownKey())->value());
            EXPECT_EQ(box(PreSeedPage::neverShareKey())->value(), pre->allAccepted());
            auto* show = page->findChild<QAbstractButton*>(PreSeedPage::showPhraseButtonKey());
            EXPECT_EQ(show != nullptr, pre->allAccepted());
            if (show) {
                EXPECT_EQ(show->text(), S::current().show_recovery_phrase());
            }
        }
        l10n::TextTable::setCurrent(S::base());
    }
}

TEST_F(SeedFlowPagesTest, SkippingAsksFirstAndThenReturnsToTheFirstRouteStoringNothing) {
    for (WalletType type : {WalletType::dogecoin, WalletType::bitcoin}) {
        SCOPED_TRACE(enumToString(type).toStdString());
        openPreSeed(type);
        tickAll();
        click(PreSeedPage::skipButtonKey());
        ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("skip_seed_verification_page")); }));
        // "Go back" returns to the acknowledgements, still ticked.
        click(QStringLiteral("skip_seed_verification_page_back_button_key"));
        ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("pre_seed_page")); }));
        EXPECT_NE(onTop(PreSeedPage::showPhraseButtonKey()), nullptr);
        click(PreSeedPage::skipButtonKey());
        ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("skip_seed_verification_page")); }));
        click(QStringLiteral("skip_seed_verification_page_confirm_button_key"));
        // No Lightning here (no Bitcoin engine, so no payments SDK): a Bitcoin wallet too goes straight
        // back to the first route, with no Lightning user name to set up.
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
        EXPECT_TRUE(topIs(QStringLiteral("/first")));
        EXPECT_TRUE(opened.empty());
        EXPECT_FALSE(appStore->wallet.get()->walletInfo()->showSeedBackupReminder);
    }
}

TEST_F(SeedFlowPagesTest, TheKeysOpenOnlyThroughThePinAndTheCodeWhenBackupSettingsAskForIt) {
    for (bool totp : {false, true}) {
        SCOPED_TRACE(totp);
        reactive::runInAction([&] {
            settings->useTOTP2FA.set(totp);
            settings->shouldRequireTOTP2FAForAllSecurityAndBackupSettings.set(totp);
        });
        pinPage.reset();
        navigator->pushNamed(QStringLiteral("/show_keys_disclaimer"));
        ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("show_keys_disclaimer_page")); }));
        click(newui::ShowKeysDisclaimerPage::showKeysButtonKey());
        ASSERT_TRUE(waitUntil([&] { return pinPage.has_value(); }));
        EXPECT_TRUE(topIs(QStringLiteral("pin_page")));
        test::AnsweredAuthPage answered;
        (*pinPage)(true, answered);
        EXPECT_EQ(answered.replacedWith,
                  QStringList{totp ? QStringLiteral("/totp_auth_code_page") : QStringLiteral("/show_keys")});
        navigator->popUntil([](const PageRoute&) { return false; });
    }
    // "Go back" leaves the disclaimer without asking anything.
    pinPage.reset();
    navigator->pushNamed(QStringLiteral("/show_keys_disclaimer"));
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("show_keys_disclaimer_page")); }));
    click(newui::ShowKeysDisclaimerPage::backButtonKey());
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("/first")); }));
    EXPECT_FALSE(pinPage);
}

TEST_F(SeedFlowPagesTest, WarningsTakeTheColourOfTheTheme) {
    EXPECT_EQ(newui::seedWarningColor(), QColor::fromRgba(0xFF312938));
    useTheme(ThemeList::darkTheme());
    EXPECT_EQ(newui::seedWarningColor(), QColor::fromRgba(0xFFFFB84E));
    bool confirmed = false;
    newui::pushDismissSeedVerificationPage(navigator->currentPage(), [&] { confirmed = true; });
    ASSERT_TRUE(waitUntil([&] { return topIs(QStringLiteral("dismiss_seed_verification_page")); }));
    auto* text = onTop<QLabel>(QStringLiteral("dismiss_verification_description"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(
        text->text().contains(QStringLiteral("Settings \u2192 Wallet settings \u2192 Recovery &amp; Keys")));
    click(QStringLiteral("dismiss_seed_verification_page_confirm_button_key"));
    EXPECT_TRUE(confirmed);
}

} // namespace
} // namespace qv
