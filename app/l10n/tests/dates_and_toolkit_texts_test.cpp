// Hausa and Yoruba dates from their own symbols, and the toolkit texts Qt has none for.
#include "l10n/date_patterns.h"
#include "l10n/toolkit_texts.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTimeZone>

namespace qv::l10n {
namespace {

// A Tuesday in March, in the afternoon.
const QDateTime tuesday(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());

TEST(OwnDates, PatternsUseTheLanguagesNames) {
    struct Case {
        const DateSymbols& symbols;
        QString pattern;
        QString expected;
    } cases[] = {
        {hausaDateSymbols(), QStringLiteral("EEEE, MMMM d, y"), QStringLiteral("talata, maris 5, 2024")},
        {hausaDateSymbols(), QStringLiteral("EEE, MMM d"), QStringLiteral("tal., mar. 5")},
        {hausaDateSymbols(), QStringLiteral("LLL ccc"), QStringLiteral("mar tal.")},
        {hausaDateSymbols(), QStringLiteral("h:mm a 'kl'. ''QQQ''"), QStringLiteral("2:07 p.m. kl. 'K1'")},
        {yorubaDateSymbols(), QStringLiteral("EEEE, MMMM d, y"),
         QStringLiteral("ọjọ́ Ìsẹ́gun, màársì 5, 2024")},
        {yorubaDateSymbols(), QStringLiteral("cccc MMM"), QStringLiteral("Ọjọ́ Ìsẹ́gun mar.")},
        {yorubaDateSymbols(), QStringLiteral("MMMM d, yyyy, HH:mm"), QStringLiteral("màársì 5, 2024, 14:07")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDatePattern(c.symbols, c.pattern, tuesday), c.expected) << c.pattern.toStdString();
    // Decomposed marks stay decomposed: U+0301 follows the o of "ọjọ́".
    EXPECT_TRUE(
        formatDatePattern(yorubaDateSymbols(), QStringLiteral("EEEE"), tuesday).contains(QChar(0x0301)));
}

TEST(OwnDates, SkeletonsGiveTheTablesPatternsAndOthersStandAsWritten) {
    struct Case {
        QString skeleton;
        QString hausa;
        QString yoruba;
    } cases[] = {
        {QStringLiteral("yMd"), QStringLiteral("5.3.2024"), QStringLiteral("5.3.2024")},
        {QStringLiteral("yMMMd"), QStringLiteral("5. mar. 2024"), QStringLiteral("5. mar. 2024")},
        {QStringLiteral("MMMMEEEEd"), QStringLiteral("talata 5. maris"),
         QStringLiteral("ọjọ́ Ìsẹ́gun 5. màársì")},
        {QStringLiteral("yMEd"), QStringLiteral("tal. 5.03.2024"), QStringLiteral("Ìsẹ́gun 5.03.2024")},
        {QStringLiteral("MMMM"), QStringLiteral("maris"), QStringLiteral("màársì")},
        {QStringLiteral("yQQQQ"), QStringLiteral("1. quarter 2024"), QStringLiteral("1. kwata 2024")},
        {QStringLiteral("Hms"), QStringLiteral("14:07:09"), QStringLiteral("14:07:09")},
        {QStringLiteral("E"), QStringLiteral("tal."), QStringLiteral("Ìsẹ́gun")},
        {QStringLiteral("MMMM y"), QStringLiteral("maris 2024"), QStringLiteral("màársì 2024")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDateSkeleton(hausaDateSymbols(), c.skeleton, tuesday), c.hausa)
            << c.skeleton.toStdString();
        EXPECT_EQ(formatDateSkeleton(yorubaDateSymbols(), c.skeleton, tuesday), c.yoruba)
            << c.skeleton.toStdString();
    }
    QSet<QString> skeletons;
    for (const auto& [skeleton, pattern] : skeletonPatterns()) {
        EXPECT_FALSE(skeletons.contains(skeleton)) << skeleton.toStdString();
        skeletons.insert(skeleton);
        EXPECT_FALSE(formatDateSkeleton(hausaDateSymbols(), skeleton, tuesday).isEmpty());
    }
    EXPECT_EQ(dateSymbolsFor(QStringLiteral("de")), nullptr);
    EXPECT_EQ(dateSymbolsFor(QStringLiteral("yo")), &yorubaDateSymbols());
}

TEST(ToolkitTexts, HausaAndYorubaAnswerQtsContextsAndNothingElse) {
    const ToolkitTextsTranslator hausa(QStringLiteral("ha"));
    const ToolkitTextsTranslator yoruba(QStringLiteral("yo"));
    EXPECT_EQ(hausa.translate("QPlatformTheme", "Cancel"), QStringLiteral("KANƘO"));
    EXPECT_EQ(hausa.translate("QLineEdit", "&Copy"), QStringLiteral("KOPIYA"));
    EXPECT_EQ(hausa.translate("QWidgetTextControl", "&Paste"), QStringLiteral("BANDA"));
    EXPECT_EQ(hausa.translate(kitCloseContext, kitClose), QStringLiteral("Shiga"));
    EXPECT_EQ(yoruba.translate("QPlatformTheme", "OK"), QStringLiteral("Ò daájú"));
    EXPECT_EQ(yoruba.translate("QLineEdit", "Select All"), QStringLiteral("FADỌHỌN DỌFÚN GBÁJÚMỌ̀"));
    EXPECT_EQ(hausa.translate("QPlatformTheme", "Help"), QString());
    EXPECT_TRUE(ToolkitTextsTranslator::covers(QStringLiteral("ha")));
    EXPECT_FALSE(ToolkitTextsTranslator::covers(QStringLiteral("de")));
    EXPECT_TRUE(ToolkitTextsTranslator(QStringLiteral("de")).isEmpty());
}

} // namespace
} // namespace qv::l10n
