#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/typography.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

using Accent = BlackThemeAccentColor;

TEST(KitThemeDefinitionTest, SchemesCarryTheThemeColours) {
    const struct {
        MaterialTheme theme;
        ColorRole role;
        QRgb argb;
    } cases[] = {
        {ThemeList::lightTheme(), ColorRole::primary, 0xFF2D9EFA},
        {ThemeList::lightTheme(), ColorRole::errorContainer, 0x2EF9434C},
        {ThemeList::lightTheme(), ColorRole::warningContainerColor, 0xFFFFCC00},
        {ThemeList::darkTheme(), ColorRole::surface, 0xFF1B284A},
        {ThemeList::darkTheme(), ColorRole::backgroundGradientColor, 0xFF0F1A36},
        {MaterialTheme::black(Accent::moneroOrange, false), ColorRole::primary, 0xFFFF6600},
        {MaterialTheme::black(Accent::tronRed, true), ColorRole::surface, 0xFF000000},
        {MaterialTheme::black(Accent::tronRed, true), ColorRole::background, 0xFF000000},
        {MaterialTheme::black(Accent::tronRed, true), ColorRole::surfaceContainerLowest, 0xFF000000},
        {MaterialTheme::black(Accent::tronRed, false), ColorRole::surface, 0xFF131314},
        {MaterialTheme::black(Accent::tronRed, false), ColorRole::background, 0xFF131314},
        {MaterialTheme::black(Accent::tronRed, false), ColorRole::surfaceContainerLowest, 0xFF0F0E0F},
        {MaterialTheme::black(Accent::bchGreen, true), ColorRole::cardGradientColorPrimary, 0xFF202023},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThemeDefinition(c.theme).color(c.role).rgba(), c.argb)
            << c.theme.toString().toStdString() << " " << colorRoleName(c.role).toStdString();
    }
}

TEST(KitThemeDefinitionTest, TextStylesAndTypography) {
    const ThemeDefinition light(ThemeList::lightTheme());
    const ThemeDefinition dark(ThemeList::darkTheme());
    EXPECT_EQ(light.textStyle(TextSlot::labelSmall).size, 11);
    EXPECT_EQ(dark.textStyle(TextSlot::labelSmall).size, 10);
    EXPECT_EQ(light.textStyle(TextSlot::headlineLarge).weight, 600);
    EXPECT_EQ(dark.textStyle(TextSlot::bodyMedium).color, dark.color(ColorRole::onSurface));
    EXPECT_EQ(textMediumSemiBold(Qt::white).weight, 700);
    EXPECT_EQ(textLarge(Qt::white).size, 18);
    EXPECT_EQ(fontFamilies().first(), QStringLiteral("Wix Madefor Text"));
    EXPECT_EQ(light.textStyle(TextSlot::titleLarge).font().families(), fontFamilies());
}

class KitThemeProviderTest : public ::testing::Test {
protected:
    std::unique_ptr<qvprefs::Preferences> prefs = qvprefs::Preferences::inMemory();
    ThemeStore store{[] { return ThemeBrightness::light; }};
    void SetUp() override { store.loadThemePreferences(*prefs); }
};

TEST_F(KitThemeProviderTest, SwitchingTheThemeRestylesAnOpenPage) {
    ThemeProvider provider(store);
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* title = new QLabel(QStringLiteral("Title"));
    title->setProperty("textStyle", QStringLiteral("titleLarge"));
    auto* button = new PrimaryButton(QStringLiteral("Go"), ColorRole::primary, ColorRole::onPrimary);
    layout->addWidget(title);
    layout->addWidget(button);
    page.resize(360, 200);
    page.show();

    const struct {
        MaterialTheme theme;
    } cases[] = {{ThemeList::lightTheme()},
                 {MaterialTheme::black(Accent::bitcoinYellow, true)},
                 {ThemeList::darkTheme()}};
    for (const auto& c : cases) {
        store.setTheme(c.theme);
        QApplication::processEvents();
        const ThemeDefinition expected(c.theme);
        EXPECT_EQ(qApp->palette().color(QPalette::Window), expected.color(ColorRole::surface));
        EXPECT_EQ(ThemeX::currentTheme(), c.theme);
        EXPECT_EQ(title->palette().color(QPalette::WindowText), expected.color(ColorRole::onSurface));
        EXPECT_EQ(title->font().pixelSize(), 22);
        const QImage shot = button->grab().toImage();
        EXPECT_EQ(shot.pixelColor(24, shot.height() / 2).rgb(), expected.color(ColorRole::primary).rgb())
            << c.theme.toString().toStdString();
    }
}

TEST_F(KitThemeProviderTest, ProviderFollowsTheStoreUntilDestroyed) {
    auto provider = std::make_unique<ThemeProvider>(store);
    int applied = 0;
    QObject::connect(provider.get(), &ThemeProvider::themeApplied, [&applied] { ++applied; });
    store.setTheme(ThemeList::lightTheme());
    store.setThemeMode(ThemeMode::light);
    EXPECT_EQ(applied, 2);
    provider.reset();
    store.setTheme(ThemeList::darkTheme());
    EXPECT_EQ(ThemeX::currentTheme(), ThemeList::lightTheme());
}

// A change of theme lays the window's old look over the new one and fades it out over the animation's
// own clock (driven here, whatever the machine's load); the window takes clicks all along, and nothing
// is left over it at the end.
TEST_F(KitThemeProviderTest, AThemeChangeFadesTheOldLookOutAndLeavesTheWindowUsable) {
    ThemeProvider provider(store);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Go"));
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.resize(360, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto fade = [&window] { return window.findChild<QWidget*>(QStringLiteral("theme_change_fade")); };
    const QPoint corner(2, 2);
    const auto cornerColour = [&window, corner] { return window.grab().toImage().pixelColor(corner).rgb(); };
    // A fresh store starts dark.
    const QRgb oldSurface = ThemeDefinition(ThemeList::darkTheme()).color(ColorRole::surface).rgb();
    const QRgb newSurface = ThemeDefinition(ThemeList::lightTheme()).color(ColorRole::surface).rgb();
    ASSERT_EQ(cornerColour(), oldSurface);

    // Only the window it is given fades.
    store.setTheme(ThemeList::lightTheme());
    EXPECT_EQ(fade(), nullptr);
    store.setTheme(ThemeList::darkTheme());
    provider.fadeChangesOver(button);
    // The same theme again is no change: nothing fades.
    store.setTheme(ThemeList::darkTheme());
    EXPECT_EQ(fade(), nullptr);

    store.setTheme(ThemeList::lightTheme());
    ASSERT_NE(fade(), nullptr);
    EXPECT_EQ(fade()->geometry(), window.rect());
    auto* animation = fade()->findChild<QVariantAnimation*>(QStringLiteral("theme_change_animation"));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), ThemeProvider::kAnimationMs);
    EXPECT_EQ(ThemeProvider::kAnimationMs, 200);
    animation->pause();

    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    enum class Look { old, between, anything };
    const struct {
        int ms;
        Look look;
    } steps[] = {{0, Look::old}, {ThemeProvider::kAnimationMs / 2, Look::between},
                 {ThemeProvider::kAnimationMs - 1, Look::anything}};
    for (const auto& step : steps) {
        animation->setCurrentTime(step.ms);
        // Still there until the very end of the duration.
        ASSERT_NE(fade(), nullptr) << step.ms;
        const QRgb seen = cornerColour();
        if (step.look == Look::old) {
            EXPECT_EQ(seen, oldSurface) << step.ms;
        }
        if (step.look == Look::between) { // neither the old look nor yet the new one
            EXPECT_NE(seen, oldSurface) << step.ms;
            EXPECT_NE(seen, newSurface) << step.ms;
        }
        if (step.ms == ThemeProvider::kAnimationMs / 2 && !shots.isEmpty()) {
            QDir().mkpath(shots);
            window.grab().save(QDir(shots).filePath(QStringLiteral("theme_change_mid_fade.png")));
        }
        // Clicks go through the fading look to the page beneath.
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(clicks, 3);

    animation->setCurrentTime(ThemeProvider::kAnimationMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(fade(), nullptr);
    EXPECT_EQ(cornerColour(), newSurface);
    if (!shots.isEmpty())
        window.grab().save(QDir(shots).filePath(QStringLiteral("theme_change_after_fade.png")));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 4);

    // A change while a fade runs replaces it with one fade from what is on the screen.
    store.setTheme(ThemeList::darkTheme());
    store.setTheme(ThemeList::lightTheme());
    EXPECT_EQ(window.findChildren<QWidget*>(QStringLiteral("theme_change_fade")).size(), 1);
}

} // namespace
} // namespace qv::kit
