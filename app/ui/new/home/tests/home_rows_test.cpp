// The app card and the wallet row: what each draws, what a tap does, and pictures in both themes.
#include "ui/new/home/apps_widget.h"
#include "ui/new/home/wallet_row.h"

#include "l10n/texts.h"
#include "settings/theme_store.h"
#include "ui/classic/kit/theme_provider.h"

#include <prefs/preferences.h>

#include <QApplication>
#include <QDir>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {
namespace {

using newui::AppsWidget;
using newui::AppsWidgetOptions;
using newui::WalletRow;
using newui::WalletRowOptions;

TEST(AppsWidgetTest, ATapOrTheKeyboardRunsItsActionAndAnOutsideAppSaysSo) {
    int taps = 0;
    AppsWidgetOptions options;
    options.title = QStringLiteral("Card Shop");
    options.subtitle = QStringLiteral("Gift cards for thousands of shops");
    options.iconPath = QStringLiteral("assets/new-ui/send.svg");
    options.opensExternally = true;
    options.onTap = [&] { ++taps; };
    AppsWidget card(options);
    card.resize(343, card.heightForWidth(343));
    card.show();
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.rect().center());
    card.setFocus();
    QTest::keyClick(&card, Qt::Key_Space);
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Card Shop, Gift cards for thousands of shops"));
    EXPECT_EQ(card.accessibleDescription(), QStringLiteral("Opens externally"));

    options.opensExternally = false;
    AppsWidget inside(options);
    EXPECT_TRUE(inside.accessibleDescription().isEmpty());
}

TEST(AppsWidgetTest, ALongSubtitleMakesANarrowCardTaller) {
    AppsWidgetOptions options;
    options.title = QStringLiteral("Swaps");
    options.subtitle = QStringLiteral("Exchange one coin for another at the best rate of many providers, "
                                      "with no account and no limits set by us");
    AppsWidget card(options);
    const int wide = card.heightForWidth(600);
    const int narrow = card.heightForWidth(300);
    EXPECT_GT(narrow, wide);
    // Never lower than the icon with its paddings.
    options.subtitle.clear();
    EXPECT_GE(AppsWidget(options).heightForWidth(300), 54 + 2 * (8 + 16));
}

TEST(WalletRowTest, TheCurrentWalletIsTallerAndATapNeverFlipsTheBoxByItself) {
    int taps = 0;
    WalletRowOptions current;
    current.name = QStringLiteral("Savings");
    current.isCurrent = true;
    current.onTap = [&] { ++taps; };
    WalletRow chevron(current);
    EXPECT_EQ(chevron.height(), 64);
    EXPECT_FALSE(chevron.isCheckable());
    EXPECT_EQ(chevron.accessibleName(), QStringLiteral("Savings, Current wallet"));

    WalletRowOptions other;
    other.name = QStringLiteral("Travel");
    other.selected = false;
    other.onTap = [&] { ++taps; };
    WalletRow box(other);
    box.resize(343, box.height());
    box.show();
    EXPECT_EQ(box.height(), 48);
    EXPECT_EQ(box.accessibleName(), QStringLiteral("Travel"));
    ASSERT_TRUE(box.isCheckable());
    EXPECT_FALSE(box.isChecked());
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 20, box.height() / 2));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(box.isChecked()) << "the row's owner decides the selection";
    other.selected = true;
    EXPECT_TRUE(WalletRow(other).isChecked());
}

// Where `text` stands when laid out as painted in `room` (wrapped at its width, from its top): its lines
// and its ink.
struct Laid {
    qreal height = 0;
    QRectF ink;
};
Laid laidOut(const QString& text, const QFont& font, const QRectF& room) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    Laid laid{y, {}};
    for (const QGlyphRun& run : layout.glyphRuns())
        laid.ink |= run.boundingRect();
    laid.ink.translate(room.topLeft());
    return laid;
}

// In the scripts whose typefaces stand taller than the Latin design (Arabic-script Urdu, Burmese, Thai), the
// painted texts get the room their laid-out lines need: every text's lines fit its room, its ink lies inside
// the widget, the rooms stand one under the other inside it.
class TallScriptRowsTest : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { l10n::TextTable::setCurrent(S::base()); }
};

TEST_P(TallScriptRowsTest, EveryPaintedTextHasTheHeightItsLinesNeed) {
    const S* table = S::forCode(QString::fromLatin1(GetParam()));
    ASSERT_NE(table, nullptr);
    l10n::TextTable::setCurrent(*table);
    const S& s = S::current();
    ASSERT_NE(s.current_wallet(), S::base().current_wallet());
    const auto inside = [](const QWidget& w, const QRectF& r) {
        return QRectF(QPointF(0, 0), QSizeF(w.size())).contains(r);
    };

    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "current wallet" : "another wallet");
        WalletRowOptions options;
        options.name = s.wallet();
        options.isCurrent = current;
        WalletRow row(options);
        row.resize(343, row.height());
        const QRectF name = row.nameRect();
        const Laid drawnName = laidOut(options.name, WalletRow::nameFont(), name);
        EXPECT_LE(drawnName.height, name.height());
        EXPECT_TRUE(inside(row, name)) << name.top() << " " << name.bottom() << " in " << row.height();
        EXPECT_TRUE(inside(row, drawnName.ink)) << drawnName.ink.top() << " " << drawnName.ink.bottom();
        if (current) {
            const QRectF line = row.lineRect();
            const Laid drawnLine = laidOut(s.current_wallet(), WalletRow::lineFont(), line);
            EXPECT_LE(drawnLine.height, line.height());
            EXPECT_GE(line.top(), name.bottom());
            EXPECT_TRUE(inside(row, line)) << line.top() << " " << line.bottom() << " in " << row.height();
            EXPECT_TRUE(inside(row, drawnLine.ink)) << drawnLine.ink.top() << " " << drawnLine.ink.bottom();
        }
    }

    AppsWidgetOptions options;
    options.title = s.deuro_savings();
    options.subtitle = s.deuro_savings_subtitle();
    options.iconPath = QStringLiteral("assets/new-ui/exchange.svg");
    for (const int width : {343, 260}) {
        SCOPED_TRACE(width);
        AppsWidget card(options);
        card.resize(width, card.heightForWidth(width));
        const QRectF title = card.titleRect();
        const QRectF subtitle = card.subtitleRect();
        // The title is one line, elided when long.
        const Laid drawnTitle = laidOut(options.title, AppsWidget::titleFont(), QRectF(title.topLeft(), QSizeF(1e6, 0)));
        const Laid drawnSubtitle = laidOut(options.subtitle, AppsWidget::subtitleFont(), subtitle);
        EXPECT_LE(drawnTitle.height, title.height() + 0.01);
        EXPECT_GE(drawnTitle.ink.top(), 0);
        EXPECT_LE(drawnTitle.ink.bottom(), card.height());
        EXPECT_LE(drawnSubtitle.height, subtitle.height() + 0.01);
        EXPECT_GE(subtitle.top(), title.bottom());
        EXPECT_TRUE(inside(card, title)) << title.top() << " " << title.bottom() << " in " << card.height();
        EXPECT_TRUE(inside(card, subtitle)) << subtitle.top() << " " << subtitle.bottom() << " in " << card.height();
        EXPECT_TRUE(inside(card, drawnSubtitle.ink)) << drawnSubtitle.ink.bottom() << " in " << card.height();
    }

    // A picture of the rows and the card for a person to look at (SHOTS_DIR).
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    if (shots.isEmpty())
        return;
    auto prefs = qvprefs::Preferences::inMemory();
    ThemeStore themes{[] { return ThemeBrightness::light; }};
    themes.loadThemePreferences(*prefs);
    kit::ThemeProvider provider(themes);
    themes.setTheme(ThemeList::lightTheme());
    QWidget page;
    page.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new AppsWidget(options));
    WalletRowOptions current;
    current.name = s.wallet();
    current.isCurrent = true;
    column->addWidget(new WalletRow(current));
    current.isCurrent = false;
    current.selected = true;
    column->addWidget(new WalletRow(current));
    column->addStretch();
    page.resize(375, 420);
    page.show();
    QApplication::processEvents();
    EXPECT_TRUE(page.grab().save(
        QDir(shots).filePath(QStringLiteral("home_rows_%1.png").arg(QString::fromLatin1(GetParam())))));
}

INSTANTIATE_TEST_SUITE_P(TallScripts, TallScriptRowsTest, ::testing::Values("ur", "my", "th"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Pictures for a person to look at (SHOTS_DIR), checked for what must fit either way.
TEST(HomeRowsPictures, CardsAndRowsInBothThemes) {
    auto prefs = qvprefs::Preferences::inMemory();
    ThemeStore themes{[] { return ThemeBrightness::light; }};
    themes.loadThemePreferences(*prefs);
    kit::ThemeProvider provider(themes);
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        SCOPED_TRACE(name.toStdString());
        themes.setTheme(theme);
        QWidget page;
        page.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        AppsWidgetOptions labs;
        labs.title = QStringLiteral("Hub");
        labs.subtitle = QStringLiteral("Markets, apps and news in one place");
        labs.iconPath = QStringLiteral("assets/new-ui/exchange.svg");
        labs.labsBadge = true;
        auto* first = new AppsWidget(labs);
        column->addWidget(first);
        AppsWidgetOptions outside;
        outside.title = QStringLiteral("A very long application name that cannot fit");
        outside.subtitle = QStringLiteral("Opens in the browser, outside the wallet, with a subtitle long "
                                          "enough to wrap over more than one line");
        outside.iconPath = QStringLiteral("assets/new-ui/receive.svg");
        outside.opensExternally = true;
        auto* second = new AppsWidget(outside);
        column->addWidget(second);
        WalletRowOptions current;
        current.name = QStringLiteral("Main");
        current.isCurrent = true;
        column->addWidget(new WalletRow(current));
        WalletRowOptions chosen;
        chosen.name = QStringLiteral("Savings");
        chosen.selected = true;
        column->addWidget(new WalletRow(chosen));
        chosen.name = QStringLiteral("Travel");
        chosen.selected = false;
        column->addWidget(new WalletRow(chosen));
        column->addStretch();
        page.resize(375, 560);
        page.show();
        QApplication::processEvents();
        // The wrapped card got the height its subtitle needs.
        EXPECT_GE(second->height(), second->heightForWidth(second->width()));
        for (QWidget* w : page.findChildren<QWidget*>()) {
            EXPECT_LE(w->geometry().right(), page.width() - 16);
        }
        const QImage image = page.grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (!shots.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(shots).filePath(QStringLiteral("home_rows_%1.png").arg(name))));
        }
    }
}

} // namespace
} // namespace qv::test
