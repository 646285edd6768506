#include "core_services/text_normalization.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

QString u(const char16_t* text) {
    return QString::fromUtf16(text);
}

TEST(NormalizeText, Cases) {
    struct Case {
        QString input;
        QString expected;
        const char* why;
    };
    const Case cases[] = {
        {u(u"abandon  ability"), u(u"abandon  ability"), "runs of spaces inside are kept"},
        {u(u"  Abandon Ability \t"), u(u"abandon ability"), "surrounding white space goes"},
        {u(u"\u00C9t\u00E9"), u(u"e\u0301te\u0301"), "NFKD splits accents off and they stay"},
        {u(u"\uFB01\uFF21\u2460"), u(u"fia1"), "compatibility forms decompose"},
        {u(u"A/s+/B"), u(u"a b"), "the text /s+/ reads as a space"},
        {u(u"\u3042 \u3044"), u(u"\u3042\u3044"), "a space between two Hiragana goes"},
        {u(u"\u3042 a"), u(u"\u3042 a"), "a space next to a Latin letter stays"},
        {u(u"\u6F22\u3000\u5B57"), u(u"\u6F22\u5B57"), "an ideographic space is a space after NFKD"},
        {u(u"\u3042  \u3044"), u(u"\u3042  \u3044"), "two spaces: neither has CJK on both sides"},
        {u(u"\U00020000 \U00020001"), u(u"\U00020000 \U00020001"), "only single code units count as CJK"},
        {u(u"\u05D0\u05BF\u0915\u094D"), u(u"\u05D0\u0915"), "listed combining marks are dropped"},
        {u(u"\u0130"), u(u"i\u0307"), "language-independent lower case"},
        {QString(), QString(), "empty"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeText(c.input), c.expected) << c.why;
}

TEST(NormalizeHomoglyphs, LookAlikesBecomeLatin) {
    EXPECT_EQ(normalizeHomoglyphs(u(u"\u0421\u0410KE")), QStringLiteral("CAKE"));
    EXPECT_EQ(normalizeHomoglyphs(u(u"\u0423\u0443\u041D\u043D")),
              QStringLiteral("YyHh")); // shape, not sound
    EXPECT_EQ(normalizeHomoglyphs(u(u"\u0397\u03B7\u039D\u03BD\u03A1\u03C1")), QStringLiteral("HhNnPp"));
    // Letters without a Latin twin stay.
    EXPECT_EQ(normalizeHomoglyphs(u(u"\u0416\u03A9usdt")), u(u"\u0416\u03A9usdt"));
}

TEST(SanitizeNFTText, UnsafeCharactersBecomeSpaces) {
    EXPECT_EQ(sanitizeNFTText(std::nullopt), std::nullopt);
    EXPECT_EQ(sanitizeNFTText(u(u"\u202ECool\u200BCat\uFEFF")), QStringLiteral("Cool Cat"));
    const QString controls = QStringLiteral("a") + QChar(0) + u(u"b\u007Fc\u00ADd\u2066e\U000E0041f");
    EXPECT_EQ(sanitizeNFTText(controls), QStringLiteral("a b c d e f"));
    EXPECT_EQ(sanitizeNFTText(QStringLiteral("   ")), QString());
}

TEST(SanitizeNFTText, LongTextsAreCutAt512CodePoints) {
    const QString description(600, QLatin1Char('x'));
    EXPECT_EQ(sanitizeNFTText(description), QString(512, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_EQ(sanitizeNFTText(QString(512, QLatin1Char('y'))), QString(512, QLatin1Char('y')));
    // Characters outside the BMP count once and are never split.
    QString emoji;
    for (int i = 0; i < 513; ++i)
        emoji += u(u"\U0001F600");
    const auto cut = sanitizeNFTText(emoji);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 512 * 2 + 1);
    EXPECT_TRUE(cut->endsWith(QChar(0x2026)));
}

TEST(TryNormalizeIpfsUrl, Cases) {
    struct Case {
        std::optional<QString> input;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("IPFS://ipfs/QmYwAPJzv5CZsnA"),
         QStringLiteral("https://ipfs.io/ipfs/QmYwAPJzv5CZsnA")},
        {QStringLiteral("ipfs://QmYwAPJzv5CZsnA/1.png"),
         QStringLiteral("https://ipfs.io/ipfs/QmYwAPJzv5CZsnA/1.png")},
        {QStringLiteral("ipfs://"), std::nullopt},
        {QStringLiteral("ipfs://IPFS/"), std::nullopt},
        {QStringLiteral("HTTPS://example.org/a.png"), QStringLiteral("HTTPS://example.org/a.png")},
        {QStringLiteral("http://example.org/a.png"), std::nullopt},
        {QStringLiteral("data:image/png;base64,AAAA"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tryNormalizeIpfsUrl(c.input), c.expected)
            << c.input.value_or(QStringLiteral("<none>")).toStdString();
}

} // namespace
} // namespace qv
