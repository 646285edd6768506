// The product's design kit: its palette per brightness, its theme, and how its pieces lay out and draw.

#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"

#include "kit_themed_test.h"
#include "wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using Brightness = CorvaneColors::Brightness;
using test::waitUntil;

TEST(CorvaneKitColors, EveryRoleHasItsValueInBothBrightnesses) {
    struct Row {
        const char* role;
        QColor (CorvaneColors::*get)() const;
        quint32 dark;
        quint32 light;
    };
    const Row rows[] = {
        {"accent", &CorvaneColors::accent, 0xFF5CE8D0, 0xFF00695F},
        {"background", &CorvaneColors::background, 0xFF070F14, 0xFFF2F8FA},
        {"ink", &CorvaneColors::ink, 0xFFEEF8F8, 0xFF122C38},
        {"muted", &CorvaneColors::muted, 0xFFA5BAC3, 0xFF496573},
        {"edge", &CorvaneColors::edge, 0x405CE8D0, 0x4000695F},
        {"raised", &CorvaneColors::raised, 0xFF15252F, 0xFFE5EFF3},
        {"line", &CorvaneColors::line, 0xFF2B414B, 0xFFC2D5DE},
        {"surface", &CorvaneColors::surface, 0xFF0E1A22, 0xFFFFFFFF},
        {"accentInk", &CorvaneColors::accentInk, 0xFF052A28, 0xFFFFFFFF},
        {"peach", &CorvaneColors::peach, 0xFFFFC9A3, 0xFF974C1E},
        {"lavender", &CorvaneColors::lavender, 0xFFBBB1FF, 0xFF6451A8},
        {"glow", &CorvaneColors::glow, 0x1A20C6B8, 0x1012A594},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.role);
        EXPECT_EQ((CorvaneColors(Brightness::dark).*row.get)().rgba(), row.dark);
        EXPECT_EQ((CorvaneColors(Brightness::light).*row.get)().rgba(), row.light);
    }
    for (const Brightness b : {Brightness::dark, Brightness::light}) {
        const CorvaneColors c(b);
        EXPECT_EQ(c.edge().rgb(), c.accent().rgb());
        EXPECT_NEAR(c.edge().alphaF(), 0.25, 1e-3);
    }
}

TEST(CorvaneKitTheme, TextStylesAndComponentsFollowTheBrightness) {
    for (const Brightness b : {Brightness::dark, Brightness::light}) {
        const CorvaneThemeData theme = corvaneTheme(b);
        const CorvaneColors c(b);
        struct Style {
            const char* role;
            CorvaneTextStyle style;
            int size;
            int weight;
            qreal lineHeight;
            QColor color;
        };
        for (const Style& s : {Style{"headline large", theme.headlineLarge, 42, 600, 1.2, c.ink()},
                               Style{"headline medium", theme.headlineMedium, 28, 600, 1.2, c.ink()},
                               Style{"title large", theme.titleLarge, 22, 600, 1.2, c.ink()},
                               Style{"title medium", theme.titleMedium, 18, 600, 1.2, c.ink()},
                               Style{"app bar", theme.appBarTitle, 25, 600, 1.2, c.ink()},
                               Style{"body medium", theme.bodyMedium, 13, 400, 1.6, c.ink()},
                               Style{"body small", theme.bodySmall, 11, 400, 1.6, c.muted()},
                               Style{"label large", theme.labelLarge, 13, 700, 0, c.ink()}}) {
            SCOPED_TRACE(s.role);
            EXPECT_EQ(s.style.size, s.size);
            EXPECT_EQ(s.style.weight, s.weight);
            EXPECT_DOUBLE_EQ(s.style.lineHeight, s.lineHeight);
            EXPECT_EQ(s.style.color, s.color);
            // The product's family first, the Cyrillic one behind it, the installed stand-in last.
            ASSERT_EQ(s.style.families.size(), 3);
            EXPECT_EQ(s.style.families[1], QStringLiteral("packages/corvane_native/CorvaneCyrillic"));
            EXPECT_EQ(s.style.families[2], QStringLiteral("Inter"));
        }
        EXPECT_EQ(theme.headlineLarge.families[0], QStringLiteral("packages/corvane_native/CorvaneOutfit"));
        EXPECT_EQ(theme.bodyMedium.families[0], QStringLiteral("packages/corvane_native/CorvaneJakarta"));
        EXPECT_TRUE(theme.styleSheet.contains(kit::cssColor(c.accent())));
        EXPECT_TRUE(theme.styleSheet.contains(kit::cssColor(c.background())));
        EXPECT_FALSE(theme.styleSheet.contains(kit::cssColor(
            CorvaneColors(b == Brightness::dark ? Brightness::light : Brightness::dark).accent())));
    }
}

class CorvaneKitLook : public test::ThemedTest {};

TEST_F(CorvaneKitLook, TheGridKeepsTilesAtLeast130TimesTheTextScaleWide) {
    struct Case {
        int width;
        qreal scale;
        int columns;
        int tileWidth;
    };
    for (const Case& c :
         {Case{250, 1, 1, 250}, Case{260, 1, 2, 124}, Case{519, 2, 1, 519}, Case{520, 2, 2, 254}}) {
        SCOPED_TRACE(c.width);
        std::vector<QWidget*> tiles;
        for (int i = 0; i < 3; ++i) {
            auto* tile = new QWidget;
            tile->setFixedHeight(40);
            tiles.push_back(tile);
        }
        CorvaneGrid grid(tiles);
        grid.setTextScale(c.scale);
        grid.resize(c.width, grid.heightForWidth(c.width));
        grid.show();
        QApplication::processEvents();
        EXPECT_EQ(grid.columnsInUse(), c.columns);
        EXPECT_EQ(tiles[0]->width(), c.tileWidth);
        // The second tile stands beside the first, 12 on, or under it, 12 below.
        if (c.columns == 2)
            EXPECT_EQ(tiles[1]->geometry().topLeft(), QPoint(c.tileWidth + 12, 0));
        else
            EXPECT_EQ(tiles[1]->geometry().topLeft(), QPoint(0, 52));
        EXPECT_EQ(grid.heightForWidth(c.width), c.columns == 2 ? 92 : 144);
    }
}

TEST_F(CorvaneKitLook, OnlyBnbSitsOnATile) {
    struct Case {
        CorvaneAsset asset;
        int size;
        bool tile;
        qreal padding;
        qreal radius;
    };
    for (const Case& c :
         {Case{CorvaneAsset::bnb, 20, true, 2, 5.6}, Case{CorvaneAsset::bnb, 36, true, 7, 10.08},
          Case{CorvaneAsset::usdt, 36, false, 0, 0}, Case{CorvaneAsset::corvane, 36, false, 0, 0}}) {
        SCOPED_TRACE(c.size);
        CorvaneAssetIcon icon(c.asset, c.size);
        EXPECT_EQ(icon.size(), QSize(c.size, c.size));
        EXPECT_EQ(CorvaneAssetIcon::hasTile(c.asset), c.tile);
        const QImage picture = test::painted(icon);
        // Just inside the edge, halfway down: the dark tile within the padding, or no tile at all.
        const QColor edge = picture.pixelColor(1, c.size / 2);
        if (c.tile) {
            EXPECT_DOUBLE_EQ(CorvaneAssetIcon::tilePadding(c.size), c.padding);
            EXPECT_NEAR(CorvaneAssetIcon::tileRadius(c.size), c.radius, 1e-9);
            EXPECT_EQ(edge, QColor(0x0B, 0x0E, 0x11));
            EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0); // the rounded corner
        } else {
            EXPECT_NE(edge.rgb(), QColor(0x0B, 0x0E, 0x11).rgb());
        }
    }
}

TEST_F(CorvaneKitLook, ABadgeShowsOneLeadingMarkAtMost) {
    struct Case {
        const char* name;
        QString icon;
        std::optional<CorvaneAsset> asset;
        int assetIcons;
        int others;
    };
    for (const Case& c : {Case{"both", QStringLiteral("check"), CorvaneAsset::bnb, 1, 0},
                          Case{"glyph", QStringLiteral("check"), std::nullopt, 0, 1},
                          Case{"neither", QString(), std::nullopt, 0, 0}}) {
        SCOPED_TRACE(c.name);
        CorvaneBadge badge(QStringLiteral("KVN"), c.icon, QColor(), c.asset);
        const auto children = badge.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        int assets = 0, labels = 0, others = 0;
        for (QWidget* child : children) {
            if (qobject_cast<CorvaneAssetIcon*>(child))
                ++assets;
            else if (qobject_cast<QLabel*>(child))
                ++labels;
            else
                ++others;
        }
        EXPECT_EQ(assets, c.assetIcons);
        EXPECT_EQ(others, c.others);
        EXPECT_EQ(labels, 1);
    }
}

TEST_F(CorvaneKitLook, PanelAndGlyphDrawInTheirColours) {
    const CorvaneColors light(Brightness::light);
    CorvanePanel panel;
    panel.resize(200, 120);
    const QImage picture = test::painted(panel);
    EXPECT_EQ(picture.pixelColor(100, 60), light.surface());
    // The outer margin holds only the faint shadow, the box starts 8 down.
    EXPECT_LT(picture.pixelColor(100, 2).alpha(), 12);
    EXPECT_EQ(picture.pixelColor(100, 9).alpha(), 255);
    EXPECT_EQ(panel.column()->contentsMargins(), QMargins(20, 28, 20, 28));

    CorvaneGlyph glyph(QStringLiteral("add"), light.lavender(), 34);
    EXPECT_EQ(glyph.glyphSide(), 18);
    const QImage drawn = test::painted(glyph);
    // Off the cross, the square is the colour at 10 %.
    const QColor wash = drawn.pixelColor(8, 8);
    EXPECT_NEAR(wash.red(), light.lavender().red(), 4);
    EXPECT_NEAR(wash.green(), light.lavender().green(), 4);
    EXPECT_NEAR(wash.blue(), light.lavender().blue(), 4);
    EXPECT_NEAR(wash.alphaF(), 0.10, 0.01);
}

TEST_F(CorvaneKitLook, ATurnOfTheThemeRestylesAnOpenPage) {
    int builds = 0;
    CorvaneTheme scope([&builds](const CorvaneThemeData&) {
        ++builds;
        return new CorvanePanel;
    });
    scope.resize(240, 140);
    scope.show();
    const auto centre = [&] { return scope.grab().toImage().pixelColor(120, 70); };
    EXPECT_EQ(centre(), CorvaneColors(Brightness::light).surface());
    useTheme(ThemeList::darkTheme());
    ASSERT_TRUE(waitUntil([&] { return scope.brightness() == Brightness::dark; }));
    EXPECT_TRUE(waitUntil([&] { return centre() == CorvaneColors(Brightness::dark).surface(); }));
    // Another dark theme keeps the page as it is.
    const int before = builds;
    useTheme(ThemeList::all()[2]);
    QApplication::processEvents();
    EXPECT_EQ(builds, before);
}

// Not a check: saves the kit's pieces in both brightnesses when QV_ROAD_SHOTS names a folder.
TEST_F(CorvaneKitLook, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    for (const auto& [theme, name] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        CorvaneTheme scope([](const CorvaneThemeData& t) {
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("corvane_page"));
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(16, 16, 16, 16);
            auto* panel = new CorvanePanel(true);
            panel->column()->addWidget(
                corvaneLabel(QStringLiteral("Corvane kit"), t.titleLarge, Qt::AlignLeft));
            panel->column()->addWidget(corvaneLabel(QStringLiteral("Body text of the product's pages."),
                                                    t.bodyMedium, Qt::AlignLeft));
            auto* badges = new QHBoxLayout;
            badges->addWidget(
                new CorvaneBadge(QStringLiteral("BNB"), QString(), QColor(), CorvaneAsset::bnb));
            badges->addWidget(
                new CorvaneBadge(QStringLiteral("USDT"), QString(), QColor(), CorvaneAsset::usdt));
            badges->addWidget(
                new CorvaneBadge(QStringLiteral("Secure"), QStringLiteral("shield"), t.colors.lavender()));
            badges->addStretch(1);
            panel->column()->addLayout(badges);
            column->addWidget(panel);
            column->addWidget(
                new CorvaneGrid({new CorvaneMetric(QStringLiteral("Balance"), QStringLiteral("1,250 KVN"),
                                                   QStringLiteral("key")),
                                 new CorvaneMetric(QStringLiteral("Rewards"), QStringLiteral("12.5 USDT"),
                                                   QStringLiteral("add"), t.colors.peach())}));
            auto* plain = new CorvanePanel;
            plain->column()->addWidget(
                corvaneLabel(QStringLiteral("A plain panel"), t.titleMedium, Qt::AlignLeft));
            column->addWidget(plain);
            column->addStretch(1);
            return page;
        });
        scope.resize(420, 560);
        scope.show();
        QApplication::processEvents();
        EXPECT_TRUE(
            scope.grab().save(folder + QStringLiteral("/corvane_kit_%1.png").arg(QLatin1String(name))));
    }
}

} // namespace
} // namespace qv
