#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/theme_provider.h"

#include "l10n/toolkit_texts.h"
#include "l10n_pseudo_table.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

struct PageSetup {
    QString title;
    AppBarStyle style = AppBarStyle::regular;
    bool hidesAppBar = false;
    bool transparent = false;
    bool gradient = false;
    bool behindAppBar = false;
};

class TestPage : public BasePage {
public:
    explicit TestPage(PageSetup setup) : m_setup(std::move(setup)) {}
    int covered = 0;
    int popped = 0;

protected:
    QString title() const override { return m_setup.title; }
    AppBarStyle appBarStyle() const override { return m_setup.style; }
    bool hidesAppBar() const override { return m_setup.hidesAppBar; }
    bool transparentBackground() const override { return m_setup.transparent; }
    bool extendsBodyBehindAppBar() const override { return m_setup.behindAppBar; }
    QWidget* rootWrapper(QWidget* page) override {
        return m_setup.gradient ? new GradientBackground(page) : page;
    }
    QWidget* body() override {
        auto* body = new QLabel(QStringLiteral("body"));
        body->setObjectName(QStringLiteral("test_body"));
        return body;
    }
    void pushToNextWidget() override { ++covered; }
    void popWidget() override { ++popped; }

private:
    PageSetup m_setup;
};

// A page whose title comes from the text table.
class TranslatedPage : public BasePage {
protected:
    QString title() const override { return S::current().wallet_name(); }
    QWidget* body() override { return new QLabel; }
};

TEST(KitBasePageTest, ABuiltPageSetsItsTitleAgainOnALanguageChange) {
    TranslatedPage page;
    page.ensureBuilt();
    auto* title = page.findChild<QLabel*>(QStringLiteral("page_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Wallet name"));
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&page, &change);
    EXPECT_EQ(title->text(), QStringLiteral("⟦Wallet name⟧"));
    l10n::TextTable::setCurrent(S::base());
}

TEST(KitBasePageTest, TheBackButtonTakesTheToolkitTextsOfTheLanguage) {
    BackButton back;
    EXPECT_EQ(back.accessibleName(), QStringLiteral("Go back"));
    l10n::ToolkitTextsTranslator hausa(QStringLiteral("ha"));
    QCoreApplication::installTranslator(&hausa);
    QApplication::processEvents();
    EXPECT_EQ(back.accessibleName(), QStringLiteral("Farawa"));
    QCoreApplication::removeTranslator(&hausa);
    QApplication::processEvents();
    EXPECT_EQ(back.accessibleName(), QStringLiteral("Go back"));
}

TEST(KitBasePageTest, BackButtonOnlyAboveTheFirstPage) {
    TestPage first({QStringLiteral("Wallets")});
    first.setRoute(true, true);
    first.ensureBuilt();
    EXPECT_EQ(first.findChild<QToolButton*>(QStringLiteral("back_button")), nullptr);

    int closed = 0;
    TestPage pushed({QStringLiteral("Send")});
    pushed.setRoute(true, false);
    pushed.setOnClose([&closed] { ++closed; });
    pushed.ensureBuilt();
    auto* back = pushed.findChild<QToolButton*>(QStringLiteral("back_button"));
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(pushed.findChild<QLabel*>(QStringLiteral("page_title"))->text(), QStringLiteral("Send"));
    EXPECT_NE(pushed.findChild<QLabel*>(QStringLiteral("test_body")), nullptr);
}

TEST(KitBasePageTest, AppBarHeights) {
    const struct {
        PageSetup setup;
        bool routed;
        int height; // -1: no app bar at all
    } cases[] = {
        {{QStringLiteral("T"), AppBarStyle::regular}, false, 60},
        {{QStringLiteral("T"), AppBarStyle::withShadow}, false, 80},
        {{QString(), AppBarStyle::regular}, false, 0}, // no slot at all: collapses
        {{QString(), AppBarStyle::regular}, true, 60}, // the back button alone keeps it
        {{QStringLiteral("T"), AppBarStyle::regular, true}, false, -1},
    };
    for (const auto& c : cases) {
        TestPage page(c.setup);
        page.setRoute(c.routed, !c.routed);
        page.ensureBuilt();
        auto* bar = page.findChild<NavBar*>();
        if (c.height < 0) {
            EXPECT_EQ(bar, nullptr);
            continue;
        }
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->barHeight(), c.height);
        EXPECT_EQ(bar->maximumHeight(), c.height);
        if (c.height > 0) {
            EXPECT_EQ(bar->layout()->contentsMargins().top(), (c.height - NavBar::kBarHeight) / 2);
        }
    }
}

// The body starts under the app bar only when the page asks; the bar then lies over the body's top.
TEST(KitBasePageTest, TheBodyRunsBehindTheAppBarOnlyWhenAsked) {
    for (bool behind : {false, true}) {
        TestPage page({.title = QStringLiteral("T"), .behindAppBar = behind});
        page.resize(400, 600);
        page.show();
        QApplication::processEvents();
        auto* bar = page.findChild<NavBar*>();
        auto* body = page.findChild<QWidget*>(QStringLiteral("test_body"));
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(bar->geometry(), QRect(0, 0, 400, 60)) << behind;
        EXPECT_EQ(body->geometry(), behind ? QRect(0, 0, 400, 600) : QRect(0, 60, 400, 540)) << behind;
        // Drawn over the body: the bar is the later sibling.
        if (behind) {
            const QObjectList siblings = bar->parentWidget()->children();
            EXPECT_GT(siblings.indexOf(bar), siblings.indexOf(body));
        }
    }
    // Without an app bar there is nothing to run behind.
    TestPage bare({.title = QStringLiteral("T"), .hidesAppBar = true, .behindAppBar = true});
    bare.resize(400, 600);
    bare.show();
    QApplication::processEvents();
    EXPECT_EQ(bare.findChild<QWidget*>(QStringLiteral("test_body"))->geometry(), QRect(0, 0, 400, 600));
}

TEST(KitBasePageTest, RouteNotificationsReachTheHooks) {
    TestPage page({});
    page.routeCovered();
    page.routePopped();
    page.routePopped();
    EXPECT_EQ(page.covered, 1);
    EXPECT_EQ(page.popped, 2);
}

TEST(KitBasePageTest, FramePaintsTheThemeAndShowsTheBackgroundImage) {
    auto prefs = qvprefs::Preferences::inMemory();
    ThemeStore store([] { return ThemeBrightness::light; });
    store.loadThemePreferences(*prefs);
    ThemeProvider provider(store);

    TestPage opaque({QStringLiteral("T")});
    opaque.resize(400, 600);
    opaque.show();
    for (const MaterialTheme& theme : {ThemeList::lightTheme(), ThemeList::darkTheme()}) {
        store.setTheme(theme);
        QApplication::processEvents();
        const QImage shot = opaque.grab().toImage();
        EXPECT_EQ(shot.pixelColor(200, 500).rgb(), ThemeDefinition(theme).color(ColorRole::surface).rgb());
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bg.png"));
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    ASSERT_TRUE(image.save(path));
    PageSetup clear{QStringLiteral("T")};
    clear.transparent = true;
    TestPage transparent(clear);
    transparent.resize(400, 600);
    transparent.setBackgroundImage(path);
    transparent.show();
    QApplication::processEvents();
    EXPECT_EQ(transparent.grab().toImage().pixelColor(200, 500).rgb(), QColor(10, 200, 30).rgb());
    transparent.setBackgroundImage(QString());
    EXPECT_EQ(transparent.grab().toImage().pixelColor(200, 500).rgb(),
              ThemeDefinition(ThemeList::darkTheme()).color(ColorRole::surface).rgb());
}

} // namespace
} // namespace qv::kit
