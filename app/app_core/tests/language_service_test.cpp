#include "app_core/language_service.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(LanguageService, ListHoldsEveryNamedSupportedLanguageInOrder) {
    LanguageService::loadLocaleList();
    const auto& list = LanguageService::list();
    ASSERT_EQ(list.size(), 30);
    EXPECT_EQ(LanguageService::supportedCodes().size(), 31);
    EXPECT_EQ(list.first(), qMakePair(QStringLiteral("en"), QStringLiteral("English")));
    EXPECT_EQ(list[11], qMakePair(QStringLiteral("pt_BR"),
                                  QStringLiteral("Português Brasileiro (Brazilian Portuguese)")));
    EXPECT_EQ(list.last(), qMakePair(QStringLiteral("vi"), QStringLiteral("Tiếng Việt (Vietnamese)")));
    // Guarani is supported but has no display name.
    EXPECT_TRUE(LanguageService::supportedCodes().contains(QStringLiteral("gn")));
    EXPECT_FALSE(LanguageService::contains(QStringLiteral("gn")));
}

TEST(LanguageService, FirstStartLanguageFollowsTheDeviceLocale) {
    LanguageService::loadLocaleList();
    const struct {
        std::optional<QString> device;
        const char* language;
    } cases[] = {
        {QStringLiteral("de_AT"), "de"},    {QStringLiteral("pt_BR"), "pt_BR"},
        {QStringLiteral("pt-br"), "pt_BR"}, {QStringLiteral("pt_PT"), "pt"},
        {QStringLiteral("gn_PY"), "en"},    {std::nullopt, "en"},
        {QStringLiteral(""), "en"},         {QStringLiteral("zz_ZZ"), "en"},
        {QStringLiteral("ja"), "ja"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageService::localeDetection(c.device), QString::fromUtf8(c.language))
            << c.device.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(LanguageService, LocaleOfAStoredCode) {
    EXPECT_EQ(localeFromLanguageCode(QStringLiteral("pt_BR")),
              (AppLocale{QStringLiteral("pt"), QStringLiteral("BR")}));
    EXPECT_EQ(localeFromLanguageCode(QStringLiteral("zh")), (AppLocale{QStringLiteral("zh"), QString()}));
    EXPECT_EQ(localeFromLanguageCode(QStringLiteral("a_b_c")),
              (AppLocale{QStringLiteral("a_b_c"), QString()}));
}

} // namespace
} // namespace qv
