// The home's pages and sheets as a person sees them, in the light and the dark theme: written into the
// folder that SHOTS_DIR names (home_<what>_<theme>.png), checked for what must be on screen either way.

#include "ui/new/home/new_dashboard.h"
#include "ui/new/home/new_home_page.h"

#include "home_test_support.h"
#include "settings/theme_store.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/home/balance_card.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/home/sync_bar.h"
#include "ui/new/home/top_bar.h"

#include <QDir>
#include <QScreen>

namespace qv::test {
namespace {

using newui::NewDashboard;

class HomePicturesTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        themes.loadThemePreferences(*themePrefs);
        provider = std::make_unique<kit::ThemeProvider>(themes);
        shots = qEnvironmentVariable("SHOTS_DIR");
    }
    void TearDown() override {
        HomeTest::TearDown();
        provider.reset();
    }
    void picture(QWidget& what, const QString& name, const QString& theme) {
        QApplication::processEvents();
        const QImage image = what.grab().toImage();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        if (!shots.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(shots).filePath(QStringLiteral("home_%1_%2.png").arg(name, theme))));
        }
    }
    // Every shown part of the home lies inside the window: nothing cut at the right edge.
    void insideTheWindow(const QString& theme) {
        for (const QString& key : {newui::TopBar::settingsKey(), QStringLiteral("home_page_scan_button_key"),
                                   QStringLiteral("dashboard_page_charts_action_button_key")}) {
            auto* w = window.findChild<QWidget*>(key);
            ASSERT_TRUE(w && w->isVisible()) << key.toStdString() << " " << theme.toStdString();
            const QRect box(w->mapTo(&window, QPoint(0, 0)), w->size());
            EXPECT_TRUE(window.rect().contains(box)) << key.toStdString();
        }
    }

    std::unique_ptr<qvprefs::Preferences> themePrefs = qvprefs::Preferences::inMemory();
    ThemeStore themes{[] { return ThemeBrightness::light; }};
    std::unique_ptr<kit::ThemeProvider> provider;
    QString shots;
};

TEST_F(HomePicturesTest, TheHomeItsSyncStatesItsStackAndTheExplainer) {
    auto w = open(QStringLiteral("Everyday"), WalletType::monero);
    w->accounts = true;
    const auto xmr = w->currency();
    reactive::runInAction([&] {
        moneroDouble()->accounts.set({Account{0, QStringLiteral("Main"), {}},
                                      Account{1, QStringLiteral("Savings"), {}},
                                      Account{2, QStringLiteral("Travel"), {}}});
        moneroDouble()->currentAccount.set(Account{2, QStringLiteral("Travel"), {}});
    });
    w->setBalance(xmr, std::make_shared<Balance>(Money::parse(QStringLiteral("3.25"), xmr),
                                                 Money::parse(QStringLiteral("0.4"), xmr)));
    w->setStatus(std::make_shared<SyncedSyncStatus>());
    model();
    HomeServices s = home();
    NewDashboard* d =
        show<NewDashboard>([s](QWidget* parent) { return new NewDashboard(s, parent); }, {420, 860});
    reactive::runInAction([&] { viewModel->cardOrder.set({{0, 0}, {1, 1}, {2, 2}}); });
    clock.advance(std::chrono::milliseconds(3000));
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        SCOPED_TRACE(name.toStdString());
        themes.setTheme(theme);
        w->setStatus(std::make_shared<SyncedSyncStatus>());
        clock.advance(std::chrono::milliseconds(3000));
        ASSERT_EQ(d->homePage()->cards()->geometry().cards.size(), 3u);
        insideTheWindow(name);
        picture(window, QStringLiteral("three_cards"), name);

        w->setStatus(std::make_shared<SyncingSyncStatus>(12000, 0.37));
        ASSERT_TRUE(d->homePage()->topBar()->syncBar()->form().full);
        picture(window, QStringLiteral("sync_in_progress"), name);
        w->setStatus(std::make_shared<LostConnectionSyncStatus>());
        ASSERT_EQ(d->homePage()->topBar()->syncBar()->form().title, QStringLiteral("Offline"));
        picture(window, QStringLiteral("sync_offline"), name);

        auto* row = d->findChild<newui::UnconfirmedBalanceWidget*>(newui::UnconfirmedBalanceWidget::key());
        ASSERT_TRUE(row && row->isVisible());
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        ASSERT_TRUE(
            waitUntil([] { return shownWidget(QStringLiteral("unconfirmed_balance_modal")) != nullptr; }));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QWidget* sheet = shownWidget(QStringLiteral("unconfirmed_balance_modal"))->window();
        picture(*sheet, QStringLiteral("explainer"), name);
        closeWindowAndDialogs(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
}

// The home in the pseudo-locale and in Arabic, right to left (home_pseudo_light.png, home_rtl_light.png):
// no English of the table left, everything inside the window, and the top bar mirrored.
TEST_F(HomePicturesTest, PicturesInThePseudoLocaleAndRightToLeft) {
    auto w = open(QStringLiteral("Daily spending"), WalletType::litecoin);
    const auto ltc = w->currency();
    w->setBalance(ltc, std::make_shared<Balance>(Money::parse(QStringLiteral("12.5"), ltc), Money(0, ltc)));
    w->setStatus(std::make_shared<SyncedSyncStatus>());
    model();
    HomeServices s = home();
    show<NewDashboard>([s](QWidget* parent) { return new NewDashboard(s, parent); }, {420, 860});
    const auto settingsCentre = [&] {
        auto* settings = window.findChild<QWidget*>(newui::TopBar::settingsKey());
        return settings ? settings->mapTo(&window, settings->rect().center()).x() : -1;
    };
    EXPECT_EQ(englishLeftAfterALanguageChange(window), QStringList());
    insideTheWindow(QStringLiteral("pseudo"));
    const int leftToRight = settingsCentre();
    picture(window, QStringLiteral("pseudo"), QStringLiteral("light"));

    QApplication::setLayoutDirection(Qt::RightToLeft);
    l10n::TextTable::setCurrent(*S::forCode(u"ar"));
    QEvent change(QEvent::LanguageChange);
    QList<QPointer<QWidget>> widgets{&window};
    for (QWidget* child : window.findChildren<QWidget*>())
        widgets.append(child);
    for (const QPointer<QWidget>& widget : widgets)
        if (widget)
            QApplication::sendEvent(widget, &change);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    insideTheWindow(QStringLiteral("rtl"));
    // Mirrored: the settings button stands where its mirror image stood left to right.
    EXPECT_NEAR(settingsCentre(), window.width() - leftToRight, 2);
    // The first action and the first entry of the navigation bar stand at the right.
    for (const QString& key :
         {newui::CoinActionRow::sendKey(), QStringLiteral("dashboard_page_home_action_button_key")}) {
        auto* first = window.findChild<QWidget*>(key);
        ASSERT_TRUE(first && first->isVisible()) << key.toStdString();
        EXPECT_GT(first->mapTo(&window, first->rect().center()).x(), window.width() / 2) << key.toStdString();
    }
    picture(window, QStringLiteral("rtl"), QStringLiteral("light"));
    QApplication::setLayoutDirection(Qt::LeftToRight);
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(HomePicturesTest, AOneCardWalletInBothThemes) {
    auto w = open(QStringLiteral("Daily spending"), WalletType::litecoin);
    const auto ltc = w->currency();
    w->setBalance(ltc, std::make_shared<Balance>(Money::parse(QStringLiteral("12.5"), ltc), Money(0, ltc)));
    w->setStatus(std::make_shared<SyncedSyncStatus>());
    model();
    HomeServices s = home();
    show<NewDashboard>([s](QWidget* parent) { return new NewDashboard(s, parent); }, {420, 860});
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        themes.setTheme(theme);
        insideTheWindow(name);
        picture(window, QStringLiteral("home"), name);
    }
}

TEST_F(HomePicturesTest, TheZcashNoticeInBothThemes) {
    auto w = open(QStringLiteral("Shielded"), WalletType::zcash);
    const auto zec = w->currency();
    w->setBalance(zec, std::make_shared<Balance>(Money(0, zec), Money::parse(QStringLiteral("1.5"), zec)));
    w->setStatus(std::make_shared<SyncedSyncStatus>());
    model();
    HomeServices s = home();
    show<newui::NewHomePage>([s](QWidget* parent) { return new newui::NewHomePage(s, parent); }, {420, 860});
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        SCOPED_TRACE(name.toStdString());
        themes.setTheme(theme);
        reactive::runInAction([&] { settings->zcashMigrationModalViewed.set(false); });
        reactive::runInAction([] { zcashDouble()->orchardMigratable.set(true); });
        ASSERT_TRUE(
            waitUntil([] { return shownWidget(QStringLiteral("zcash_migration_continue")) != nullptr; }));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QWidget* modal = shownWidget(QStringLiteral("zcash_migration_modal"));
        // Both buttons lie inside the sheet, one under the other.
        QWidget* learnMore = shownWidget(newui::ZcashMigrationModal::learnMoreKey());
        QWidget* next = shownWidget(QStringLiteral("zcash_migration_continue"));
        ASSERT_TRUE(learnMore && next);
        EXPECT_TRUE(modal->rect().contains(QRect(learnMore->mapTo(modal, QPoint(0, 0)), learnMore->size())));
        EXPECT_TRUE(modal->rect().contains(QRect(next->mapTo(modal, QPoint(0, 0)), next->size())));
        EXPECT_LT(learnMore->geometry().bottom(), next->geometry().top());
        // The Zcash icon over the migration picture, under the header and above the amount.
        QWidget* art = shownWidget(QStringLiteral("zcash_migration_picture"));
        ASSERT_TRUE(art);
        EXPECT_LT(art->geometry().bottom(),
                  shownWidget(QStringLiteral("zcash_migration_amount"))->geometry().top());
        const QImage drawn = art->grab().toImage();
        const QPoint origin((art->width() - 240) / 2, 0);
        const QColor sheet = newui::themeColor(kit::ColorRole::surface);
        EXPECT_NE(drawn.pixelColor(origin + QPoint(196, 60)), sheet) << "no migration picture";
        EXPECT_EQ(drawn.pixelColor(origin + QPoint(6, 100)).rgb(), QColor(0xECB244).rgb()) << "no Zcash icon";
        // The third paragraph's amber reads on the sheet.
        auto* note = qobject_cast<QLabel*>(shownWidget(QStringLiteral("zcash_migration_desc_3")));
        ASSERT_TRUE(note);
        EXPECT_GE(kit::ThemeDefinition::contrastOfOpaque(note->palette().color(QPalette::WindowText), sheet),
                  4.5);
        picture(*modal->window(), QStringLiteral("zcash_notice"), name);
        reactive::runInAction([] { zcashDouble()->orchardMigratable.set(false); });
        closeWindowAndDialogs(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
}

} // namespace
} // namespace qv::test
