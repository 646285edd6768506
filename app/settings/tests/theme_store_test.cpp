#include "settings/theme_store.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using Accent = BlackThemeAccentColor;

struct Harness {
    std::unique_ptr<qvprefs::Preferences> prefs = qvprefs::Preferences::inMemory();
    ThemeBrightness platform = ThemeBrightness::light;
    std::unique_ptr<ThemeStore> store;

    ThemeStore& start() {
        store = std::make_unique<ThemeStore>([this] { return platform; });
        store->loadThemePreferences(*prefs);
        return *store;
    }
    std::optional<qint64> intAt(const char* key) const { return prefs->getInt(QString::fromLatin1(key)); }
};

TEST(MaterialThemeTest, DeserializeMapsEveryStoredNumber) {
    const struct {
        qint64 raw;
        MaterialTheme theme;
    } cases[] = {
        {0, ThemeList::lightTheme()},
        {1, ThemeList::darkTheme()},
        {9, ThemeList::darkTheme()},
        {10, ThemeList::lightTheme()},
        {-1, MaterialTheme::black(Accent::qovaPrimary, false)},
        {50, MaterialTheme::black(Accent::qovaPrimary, false)},
        {118, MaterialTheme::black(Accent::qovaPrimary, false)},
        {14, MaterialTheme::black(Accent::bitcoinYellow, false)},
        {115, MaterialTheme::black(Accent::moneroOrange, true)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThemeList::deserialize(c.raw), c.theme) << c.raw;
    EXPECT_EQ(ThemeList::deserialize(115).raw(), 115);
    EXPECT_EQ(ThemeList::deserialize(17).raw(), 17);
}

TEST(MaterialThemeTest, IdentityAndAccents) {
    EXPECT_FALSE(ThemeList::lightTheme().hasAccentColors());
    EXPECT_FALSE(ThemeList::darkTheme().hasAccentColors());
    EXPECT_FALSE(ThemeList::darkTheme().themeFamily().has_value());
    EXPECT_EQ(MaterialTheme::black(Accent::tronRed, true).themeFamily(), QStringLiteral("BlackTheme"));
    EXPECT_NE(MaterialTheme::black(Accent::tronRed, true), MaterialTheme::black(Accent::tronRed, false));
    EXPECT_EQ(accentArgb(Accent::moneroOrange), 0xFFFF6600u);
    EXPECT_EQ(accentDisplayName(Accent::qovaPrimary), QStringLiteral("Corvane Primary"));
    EXPECT_EQ(accentToString(Accent::frostingPurple), QStringLiteral("BlackThemeAccentColor.frostingPurple"));
    const auto all = ThemeList::all();
    EXPECT_EQ(all[0], ThemeList::darkTheme());
    EXPECT_EQ(all[1], ThemeList::lightTheme());
    EXPECT_EQ(all[7], MaterialTheme::black(Accent::frostingPurple, false));
}

TEST(ThemeStoreTest, FreshStartIsDarkAndWritesItBack) {
    Harness h;
    ThemeStore& store = h.start();
    EXPECT_EQ(store.currentTheme.get(), ThemeList::darkTheme());
    EXPECT_EQ(store.themeMode.get(), ThemeMode::dark);
    EXPECT_TRUE(store.isDarkMode());
    EXPECT_EQ(h.intAt("current_theme"), 1);
    EXPECT_EQ(h.intAt("saved_dark_theme"), 1);
    EXPECT_EQ(h.prefs->getBool("black_theme_oled_enabled"), false);
    EXPECT_EQ(h.prefs->getString("theme_mode"), QStringLiteral("ThemeMode.dark"));
}

TEST(ThemeStoreTest, StoredThemeAndModeSurviveARestart) {
    Harness h;
    {
        ThemeStore& first = h.start();
        first.setThemeMode(ThemeMode::light);
        first.setTheme(ThemeList::lightTheme());
        first.setThemeMode(ThemeMode::dark);
        first.setTheme(MaterialTheme::black(Accent::bchGreen, true));
    }
    ThemeStore& second = h.start();
    EXPECT_EQ(second.currentTheme.get(), MaterialTheme::black(Accent::bchGreen, true));
    EXPECT_EQ(second.themeMode.get(), ThemeMode::dark);
    EXPECT_TRUE(second.isOled.get());
    EXPECT_EQ(h.intAt("current_theme"), 113);

    second.setThemeMode(ThemeMode::light);
    second.setTheme(ThemeList::lightTheme());
    ThemeStore& third = h.start();
    EXPECT_EQ(third.currentTheme.get(), ThemeList::lightTheme());
    EXPECT_EQ(third.themeMode.get(), ThemeMode::light);
}

TEST(ThemeStoreTest, SystemModeAtStartFollowsThePlatform) {
    Harness h;
    h.prefs->setString("theme_mode", "ThemeMode.system");
    h.prefs->setInt("saved_dark_theme", 16);
    h.platform = ThemeBrightness::dark;
    EXPECT_EQ(h.start().currentTheme.get(), MaterialTheme::black(Accent::tronRed, false));
    h.platform = ThemeBrightness::light;
    EXPECT_EQ(h.start().currentTheme.get(), ThemeList::lightTheme());
    EXPECT_EQ(h.store->themeMode.get(), ThemeMode::system);
}

TEST(ThemeStoreTest, UnknownModeTextMeansSystem) {
    Harness h;
    h.prefs->setString("theme_mode", "ThemeMode.sepia");
    h.platform = ThemeBrightness::dark;
    ThemeStore& store = h.start();
    EXPECT_EQ(store.themeMode.get(), ThemeMode::system);
    EXPECT_EQ(store.currentTheme.get(), ThemeList::darkTheme());
}

TEST(ThemeStoreTest, SetThemeWritesTheKeys) {
    Harness h;
    ThemeStore& store = h.start();
    store.setTheme(MaterialTheme::black(Accent::moneroOrange, true));
    EXPECT_EQ(h.intAt("current_theme"), 115);
    EXPECT_EQ(h.prefs->getBool("black_theme_oled_enabled"), true);
    EXPECT_EQ(h.intAt("saved_dark_theme"), 115);
    EXPECT_TRUE(store.isOled.get());

    store.setTheme(ThemeList::lightTheme());
    EXPECT_EQ(h.intAt("current_theme"), 0);
    EXPECT_EQ(h.prefs->getBool("black_theme_oled_enabled"), false);
    EXPECT_EQ(h.intAt("saved_light_theme"), 0);
    EXPECT_EQ(h.intAt("saved_dark_theme"), 115);
    EXPECT_FALSE(store.isDarkMode());
}

TEST(ThemeStoreTest, SettingTheCurrentThemeWritesNothing) {
    Harness h;
    ThemeStore& store = h.start();
    store.setTheme(MaterialTheme::black(Accent::tronRed, false));
    h.prefs->remove("current_theme");
    h.prefs->remove("saved_dark_theme");
    store.setTheme(MaterialTheme::black(Accent::tronRed, false));
    EXPECT_FALSE(h.prefs->containsKey("current_theme"));
    EXPECT_FALSE(h.prefs->containsKey("saved_dark_theme"));
}

TEST(ThemeStoreTest, LightModeWithADarkStoredThemeChangesOnlyTheMode) {
    Harness h;
    ThemeStore& store = h.start();
    store.setTheme(MaterialTheme::black(Accent::bchGreen, false));
    store.setThemeMode(ThemeMode::light);
    EXPECT_EQ(store.themeMode.get(), ThemeMode::light);
    EXPECT_EQ(store.currentTheme.get(), MaterialTheme::black(Accent::bchGreen, false));
    EXPECT_EQ(h.prefs->getString("theme_mode"), QStringLiteral("ThemeMode.light"));
}

TEST(ThemeStoreTest, SystemModeOnDarkPlatformWithoutSavedDarkTheme) {
    const struct {
        MaterialTheme current;
        MaterialTheme expected;
    } cases[] = {
        {MaterialTheme::black(Accent::bitcoinYellow, true),
         MaterialTheme::black(Accent::bitcoinYellow, true)},
        {ThemeList::lightTheme(), ThemeList::darkTheme()},
    };
    for (const auto& c : cases) {
        Harness h;
        ThemeStore& store = h.start();
        store.setTheme(c.current);
        h.prefs->remove("saved_dark_theme");
        h.platform = ThemeBrightness::dark;
        store.setThemeMode(ThemeMode::system);
        EXPECT_EQ(store.currentTheme.get(), c.expected) << c.current.toString().toStdString();
    }
}

TEST(ThemeStoreTest, LoadSavedThemeFromBackupUsesTheStoredOledFlag) {
    Harness h;
    ThemeStore& store = h.start();
    store.setThemeMode(ThemeMode::system);
    h.prefs->setInt("current_theme", 114);
    h.prefs->setBool("black_theme_oled_enabled", false);
    store.loadSavedTheme(true);
    EXPECT_EQ(store.currentTheme.get(), MaterialTheme::black(Accent::bitcoinYellow, false));
    EXPECT_EQ(store.themeMode.get(), ThemeMode::dark);
    EXPECT_FALSE(store.isOled.get());
}

TEST(ThemeStoreTest, LoadSavedThemeWithoutCustomThemeFollowsLightPlatform) {
    for (bool savedLight : {false, true}) {
        Harness h;
        ThemeStore& store = h.start();
        h.prefs->clear();
        if (savedLight)
            h.prefs->setInt("saved_light_theme", 0);
        h.platform = ThemeBrightness::light;
        store.loadSavedTheme();
        EXPECT_EQ(store.currentTheme.get(), ThemeList::lightTheme());
    }
}

TEST(ThemeStoreTest, ReactionPersistsEveryThemeChangeAndToStringListsState) {
    Harness h;
    ThemeStore& store = h.start();
    store.currentTheme.set(MaterialTheme::black(Accent::tronRed, false));
    EXPECT_EQ(h.intAt("current_theme"), 16);
    const QString text = store.toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("currentTheme: BlackTheme(")));
    EXPECT_TRUE(text.contains(QStringLiteral(",\nthemeMode: ThemeMode.dark,\nisDarkMode: true,")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n    ")));
}

TEST(ThemeStoreTest, StoreIsUnusableBeforeLoading) {
    ThemeStore store([] { return ThemeBrightness::light; });
    EXPECT_THROW(store.setTheme(ThemeList::darkTheme()), std::logic_error);
}

} // namespace
} // namespace qv
