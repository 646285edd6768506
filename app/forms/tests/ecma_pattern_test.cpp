#include "qstring_printer.h"

#include "forms/ecma_pattern.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(EcmaPattern, KeepsTheMeaningOfTheEcmaScriptDialect) {
    struct Case {
        const char* what;
        QString pattern;
        QString text;
        bool ignoreCase;
        bool matches;
    };
    const Case cases[] = {
        {"dollar is the end of the text", "^[0-9]+$", "123", false, true},
        {"dollar never before a final line feed", "^[0-9]+$", "123\n", false, false},
        {"escaped dollar is a character", "^a\\$$", "a$", false, true},
        {"dollar in a class is a character", "^[$]+$", "$$", false, true},
        {"digits are ASCII only", "^\\d+$", QString::fromUtf8("\u0661\u0662"), false, false},
        {"word characters are ASCII only", "^\\w+$", QString::fromUtf8("caf\u00e9"), false, false},
        {"white space includes the no-break space", "^a\\sb$", QString::fromUtf8("a\u00a0b"), false, true},
        {"white space includes the line separator", "^a\\sb$", QString::fromUtf8("a\u2028b"), false, true},
        {"white space in a class", "^a[\\s,]b$", QString::fromUtf8("a\ufeffb"), false, true},
        {"non-space excludes the no-break space", "^a\\Sb$", QString::fromUtf8("a\u00a0b"), false, false},
        {"dot stops at a carriage return", "^a.b$", "a\rb", false, false},
        {"dot stops at the paragraph separator", "^a.b$", QString::fromUtf8("a\u2029b"), false, false},
        {"dot takes other characters", "^a.b$", "a-b", false, true},
        {"unicode escapes", "^\\u0041$", "A", false, true},
        {"search finds a match anywhere", "b+", "aabbcc", false, true},
        {"case matters unless ignored", "^abc$", "ABC", false, false},
        {"ignoring case", "^abc$", "ABC", true, true},
        {"the empty pattern matches every text", "", "anything", false, true},
        {"a pattern that does not compile matches nothing", "a{2,1}", "aa", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EcmaPattern(c.pattern, c.ignoreCase).searchIn(c.text), c.matches) << c.what;
}

TEST(EcmaPattern, MultiLineAnchorsMatchAtEveryLineTerminator) {
    struct Case {
        const char* what;
        QString text;
        bool single;
        bool multi;
    };
    const Case cases[] = {
        {"whole text", "abc", true, true},
        {"second line after a line feed", "x\nabc", false, true},
        {"first line before a carriage return", "abc\ry", false, true},
        {"between line separators", QString::fromUtf8("x\u2028abc\u2029y"), false, true},
        {"not inside a line", "xabc", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EcmaPattern(QStringLiteral("^abc$")).searchIn(c.text), c.single) << c.what;
        EXPECT_EQ(EcmaPattern(QStringLiteral("^abc$"), false, true).searchIn(c.text), c.multi) << c.what;
    }
}

TEST(EcmaPattern, GivesTheFirstMatchWithItsGroups) {
    const QRegularExpressionMatch match =
        EcmaPattern(QStringLiteral("have\\s+(\\d+)\\s+want\\s+(\\d+)"), true)
            .firstMatch(QStringLiteral("err: HAVE 10 want 15; have 1 want 2"));
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(match.captured(1), QStringLiteral("10"));
    EXPECT_EQ(match.captured(2), QStringLiteral("15"));
}

} // namespace
} // namespace qv
