// Which locales the loader supports and which table each one loads.
#include "l10n/language/localizations_delegate.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

const std::optional<QString> noCountry = std::nullopt;
const std::optional<QString> emptyCountry = QString();

struct CurrentTableGuard {
    ~CurrentTableGuard() { l10n::TextTable::setCurrent(S::base()); }
};

TEST(LocalizationsDelegate, SupportAndLoadedTableByLocale) {
    CurrentTableGuard guard;
    struct Case {
        ToolkitLocale locale;
        bool supported;
        QString lang;
        QString loadedCode; // "" for the English base table
    } cases[] = {
        {{QStringLiteral("pt"), std::nullopt, QStringLiteral("BR")},
         true,
         QStringLiteral("pt_BR"),
         QStringLiteral("pt_BR")},
        {{QStringLiteral("pt"), std::nullopt, emptyCountry},
         true,
         QStringLiteral("pt"),
         QStringLiteral("pt")},
        {{QStringLiteral("de"), std::nullopt, emptyCountry},
         true,
         QStringLiteral("de"),
         QStringLiteral("de")},
        {{QStringLiteral("de"), std::nullopt, noCountry}, false, QStringLiteral("de"), QStringLiteral("de")},
        {{QStringLiteral("en"), std::nullopt, emptyCountry},
         true,
         QStringLiteral("en"),
         QStringLiteral("en")},
        {{QStringLiteral("in"), std::nullopt, emptyCountry},
         true,
         QStringLiteral("id"),
         QStringLiteral("id")},
        {{QStringLiteral("pt"), QStringLiteral("Latn"), QStringLiteral("BR")},
         true,
         QStringLiteral("pt_Latn_BR"),
         QString()},
        {{QStringLiteral("xx"), std::nullopt, emptyCountry}, false, QStringLiteral("xx"), QString()},
        {{QStringLiteral("de"), std::nullopt, QStringLiteral("DD")},
         false,
         QStringLiteral("de_DE"),
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang.toStdString());
        EXPECT_EQ(GeneratedLocalizationsDelegate::isSupported(c.locale), c.supported);
        EXPECT_EQ(GeneratedLocalizationsDelegate::getLang(c.locale), c.lang);
        const S& loaded = GeneratedLocalizationsDelegate::load(c.locale);
        EXPECT_EQ(loaded.localeCode(), c.loadedCode);
        EXPECT_EQ(&S::current(), &loaded);
        if (c.loadedCode.isEmpty()) {
            EXPECT_EQ(&loaded, &S::base());
        }
    }
    EXPECT_NE(S::forCode(u"pt"), S::forCode(u"pt_BR"));
    EXPECT_FALSE(GeneratedLocalizationsDelegate().shouldReload(GeneratedLocalizationsDelegate()));
}

TEST(LocalizationsDelegate, TheSupportedListIsTheSettingsLanguagesInTheirOrder) {
    const QList<ToolkitLocale>& locales = GeneratedLocalizationsDelegate::supportedLocales();
    ASSERT_EQ(locales.size(), 31);
    EXPECT_EQ(locales.front(), (ToolkitLocale{QStringLiteral("ar"), std::nullopt, emptyCountry}));
    EXPECT_EQ(locales[21], (ToolkitLocale{QStringLiteral("pt"), std::nullopt, QStringLiteral("BR")}));
    EXPECT_EQ(locales.back(), (ToolkitLocale{QStringLiteral("zh"), std::nullopt, emptyCountry}));
    for (const ToolkitLocale& locale : locales)
        EXPECT_NE(S::forCode(GeneratedLocalizationsDelegate::getLang(locale)), nullptr);
}

TEST(LocalizationsDelegate, ALanguageSettingResolvesToItsSupportedEntry) {
    EXPECT_EQ(GeneratedLocalizationsDelegate::resolve(QStringLiteral("de")),
              (ToolkitLocale{QStringLiteral("de"), std::nullopt, emptyCountry}));
    EXPECT_EQ(GeneratedLocalizationsDelegate::resolve(QStringLiteral("pt_BR")),
              (ToolkitLocale{QStringLiteral("pt"), std::nullopt, QStringLiteral("BR")}));
    EXPECT_EQ(GeneratedLocalizationsDelegate::resolve(QStringLiteral("de_AT")),
              (ToolkitLocale{QStringLiteral("de"), std::nullopt, emptyCountry}));
    EXPECT_EQ(
        GeneratedLocalizationsDelegate::load(GeneratedLocalizationsDelegate::resolve(QStringLiteral("qq")))
            .localeCode(),
        QString());
}

} // namespace
} // namespace qv
