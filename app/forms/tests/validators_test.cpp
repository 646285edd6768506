#include "forms/input_formatters.h"
#include "forms/validators.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

using qv::DecimalInputFormatter;
using qv::NumberTextInputFormatter;
using qv::TextEditValue;
using qv::TextValidator;
using qv::TextValidatorOptions;

struct TextCase {
    const char* name;
    TextValidatorOptions options;
    bool withCheck; // the additional check accepts values starting with "@"
    QString value;
    bool valid;
};

class TextValidatorTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextValidatorTable, DecidesValidity) {
    const TextCase& c = GetParam();
    std::function<bool(const QString&)> check;
    if (c.withCheck)
        check = [](const QString& v) { return v.startsWith(QLatin1Char('@')); };
    const TextValidator validator(QStringLiteral("bad value"), c.options, check);
    EXPECT_EQ(validator.isValid(c.value), c.valid) << c.name;
    const auto message = validator(c.value);
    EXPECT_EQ(message.has_value(), !c.valid) << c.name;
    if (message) {
        EXPECT_EQ(*message, QStringLiteral("bad value"));
    }
}

const QString k36 = QString(36, QLatin1Char('a'));
const QString k35 = QString(35, QLatin1Char('a'));

INSTANTIATE_TEST_SUITE_P(
    Cases, TextValidatorTable,
    ::testing::Values(
        TextCase{"min below", {.minLength = 3}, false, "ab", false},
        TextCase{"min exact", {.minLength = 3}, false, "abc", true},
        TextCase{"empty autovalidate", {.minLength = 3, .isAutovalidate = true}, false, "", true},
        TextCase{"empty not autovalidate", {.minLength = 3}, false, "", false},
        TextCase{"null not autovalidate", {}, false, QString(), false},
        TextCase{"max zero never limits", {.maxLength = 0}, false, QString(500, QLatin1Char('x')), true},
        TextCase{"max exact", {.maxLength = 5}, false, "12345", true},
        TextCase{"max above", {.maxLength = 5}, false, "123456", false},
        TextCase{
            "length list miss", {.length = std::vector<int>{34, 35}, .pattern = "^a+$"}, false, k36, false},
        TextCase{
            "length list hit", {.length = std::vector<int>{34, 35}, .pattern = "^a+$"}, false, k35, true},
        TextCase{"pattern matches somewhere", {.pattern = "[0-9]"}, false, "ab1", true},
        TextCase{"pattern anchored fails", {.pattern = "^[0-9]"}, false, "ab1", false},
        TextCase{"pattern is case-sensitive", {.pattern = "^abc$"}, false, "ABC", false},
        TextCase{"dot does not cross lines", {.pattern = "^a.b$"}, false, "a\nb", false},
        TextCase{"dollar is the end of the value", {.pattern = "^[0-9]+$"}, false, "123\n", false},
        TextCase{"dollar still matches at the end", {.pattern = "^[0-9]+$"}, false, "123", true},
        TextCase{"dollar in a class is a character", {.pattern = "^[$]+$"}, false, "$$", true},
        TextCase{"dollar after a bracket member", {.pattern = "^[]$]+$"}, false, "]$", true},
        TextCase{"dollar after a POSIX class", {.pattern = "^[[:digit:]$]+$"}, false, "1$", true},
        TextCase{"escaped dollar is a character", {.pattern = "^a\\$$"}, false, "a$", true},
        TextCase{"escaped dollar then the end", {.pattern = "^a\\$$"}, false, "a$\n", false},
        TextCase{"check accepts what pattern rejects", {.pattern = "^[0-9]+$"}, true, "@alias", true},
        TextCase{"check rejects and pattern rejects", {.pattern = "^[0-9]+$"}, true, "alias", false},
        TextCase{"check rejects, pattern accepts", {.pattern = "^[0-9]+$"}, true, "123", true},
        TextCase{"length counts UTF-16 units",
                 {.maxLength = 1},
                 false,
                 QString::fromUtf8("\xF0\x9F\x98\x80"),
                 false},
        TextCase{
            "node port", {.maxLength = 5, .isAutovalidate = true, .pattern = "^[0-9]"}, false, "18081", true},
        TextCase{"node port too long",
                 {.maxLength = 5, .isAutovalidate = true, .pattern = "^[0-9]"},
                 false,
                 "180810",
                 false}));

TEST(TextValidator, AdditionalCheckIsNotAskedWithoutPattern) {
    int asked = 0;
    const TextValidator validator(QStringLiteral("e"), {.minLength = 2}, [&](const QString&) {
        ++asked;
        return true;
    });
    EXPECT_FALSE(validator.isValid(QStringLiteral("a")));
    EXPECT_TRUE(validator.isValid(QStringLiteral("ab")));
    EXPECT_EQ(asked, 0);
}

TEST(TextValidator, MatchIsFalseWithoutPattern) {
    const TextValidator validator(QStringLiteral("e"), {});
    EXPECT_FALSE(validator.match(QStringLiteral("anything")));
}

TextEditValue edit(const QString& text) {
    TextEditValue v;
    v.text = text;
    v.selectionBase = static_cast<int>(text.size());
    v.selectionExtent = static_cast<int>(text.size());
    return v;
}

struct FormatCase {
    int decimals;
    QString oldText;
    QString newText;
    QString kept;
};

class DecimalFormatterTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DecimalFormatterTable, KeepsOrRefuses) {
    const FormatCase& c = GetParam();
    const DecimalInputFormatter formatter(c.decimals);
    const TextEditValue result = formatter.formatEditUpdate(edit(c.oldText), edit(c.newText));
    EXPECT_EQ(result.text, c.kept) << c.decimals << " " << c.newText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalFormatterTable,
    ::testing::Values(FormatCase{2, "1.2", "1.23", "1.23"}, FormatCase{2, "1,", "1,2", "1.2"},
                      FormatCase{2, "1.23", "1.234", "1.23"}, FormatCase{2, "", ".5", ".5"},
                      FormatCase{2, "1.2", "1.2.3", "1.2"}, FormatCase{2, "1", "1.", "1."},
                      FormatCase{2, "1", "1a", "1"}, FormatCase{2, "1", "-1", "1"},
                      FormatCase{2, "1", "1 ", "1"}, FormatCase{2, "1", "1\n", "1"},
                      FormatCase{0, "1", "12\n", "1"},
                      FormatCase{2, "", "\xD9\xA1", ""}, // Arabic-Indic digit one is not an ASCII digit
                      FormatCase{0, "1", "12", "12"}, FormatCase{0, "1", "1.5", "1"},
                      FormatCase{0, "1", "1.", "1"},
                      FormatCase{12, "0.12345678901", "0.123456789012", "0.123456789012"},
                      FormatCase{12, "0.123456789012", "0.1234567890123", "0.123456789012"},
                      FormatCase{8, "123456789012345678901234567890", "1234567890123456789012345678901",
                                 "1234567890123456789012345678901"}));

TEST(DecimalInputFormatter, EmptyTextIsKeptAsGiven) {
    const DecimalInputFormatter formatter(2);
    TextEditValue cleared;
    cleared.selectionBase = 0;
    cleared.selectionExtent = 0;
    EXPECT_EQ(formatter.formatEditUpdate(edit("1"), cleared), cleared);
}

TEST(DecimalInputFormatter, DeletingFromAllWordClearsTheField) {
    const DecimalInputFormatter formatter(8);
    for (const QString& text : {QStringLiteral("A"), QStringLiteral("AL"), QStringLiteral("ALL")}) {
        const TextEditValue result = formatter.formatEditUpdate(edit("ALL"), edit(text));
        EXPECT_TRUE(result.text.isEmpty()) << text.toStdString();
        EXPECT_EQ(result.selectionBase, 0);
        EXPECT_EQ(result.selectionExtent, 0);
    }
    // Lower case is not the word and is refused like any other letter.
    EXPECT_EQ(formatter.formatEditUpdate(edit("1"), edit("al")).text, QStringLiteral("1"));
}

TEST(DecimalInputFormatter, UsesTheLocalizedAllWord) {
    const DecimalInputFormatter formatter(8, QStringLiteral("TOUT"));
    EXPECT_TRUE(formatter.formatEditUpdate(edit("TOUT"), edit("TOU")).text.isEmpty());
    EXPECT_EQ(formatter.formatEditUpdate(edit("1"), edit("AL")).text, QStringLiteral("1"));
}

TEST(DecimalInputFormatter, AcceptedCommaKeepsTheNewSelection) {
    const DecimalInputFormatter formatter(2);
    TextEditValue next = edit("3,1");
    next.selectionBase = 2;
    next.selectionExtent = 3;
    const TextEditValue result = formatter.formatEditUpdate(edit("3,"), next);
    EXPECT_EQ(result.text, QStringLiteral("3.1"));
    EXPECT_EQ(result.selectionBase, 2);
    EXPECT_EQ(result.selectionExtent, 3);
}

struct EmojiCase {
    const char* name;
    const char* utf8;
    bool only;
};

class EmojiTable : public ::testing::TestWithParam<EmojiCase> {};

TEST_P(EmojiTable, RecognisesEmojiOnlyTexts) {
    const EmojiCase& c = GetParam();
    EXPECT_EQ(qv::hasOnlyEmojis(QString::fromUtf8(c.utf8)), c.only) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmojiTable,
    ::testing::Values(EmojiCase{"two with blank", "\xF0\x9F\x98\x80 \xF0\x9F\x9A\x80", true},
                      EmojiCase{"emoji then letter",
                                "\xF0\x9F\x98\x80"
                                "a",
                                false},
                      EmojiCase{"blanks only", "   ", false}, EmojiCase{"empty", "", false},
                      EmojiCase{"flag of two regional indicators", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", true},
                      EmojiCase{"zwj family", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", true},
                      EmojiCase{"star U+2B50", "\xE2\xAD\x90", true},
                      EmojiCase{"copyright sign", "\xC2\xA9", true}, EmojiCase{"digits", "123", false},
                      EmojiCase{"letter then emoji", "a\xF0\x9F\x98\x80", false},
                      EmojiCase{"tab is not removed", "\xF0\x9F\x98\x80\t", false}));

struct WholeNumberCase {
    QString text;
    std::optional<qint64> value;
};

class WholeNumberTable : public ::testing::TestWithParam<WholeNumberCase> {};

TEST_P(WholeNumberTable, ParsesExactly) {
    const WholeNumberCase& c = GetParam();
    EXPECT_EQ(qv::parseWholeNumber(c.text), c.value) << c.text.toStdString();
}

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeNumberTable,
    ::testing::Values(WholeNumberCase{"0", 0}, WholeNumberCase{"42", 42}, WholeNumberCase{"007", 7},
                      WholeNumberCase{"+5", 5}, WholeNumberCase{"-5", -5}, WholeNumberCase{"-0", 0},
                      WholeNumberCase{"", std::nullopt}, WholeNumberCase{"-", std::nullopt},
                      WholeNumberCase{"+", std::nullopt}, WholeNumberCase{"1.0", std::nullopt},
                      WholeNumberCase{"1e3", std::nullopt}, WholeNumberCase{" 1", std::nullopt},
                      WholeNumberCase{"1 ", std::nullopt}, WholeNumberCase{"0x10", std::nullopt},
                      WholeNumberCase{"--1", std::nullopt}, WholeNumberCase{"\xD9\xA1", std::nullopt},
                      // Exact at the 64-bit limits; beyond them the value saturates.
                      WholeNumberCase{"9223372036854775807", kMax},
                      WholeNumberCase{"9223372036854775808", kMax},
                      WholeNumberCase{"-9223372036854775808", kMin},
                      WholeNumberCase{"-9223372036854775809", kMin},
                      WholeNumberCase{"99999999999999999999999999", kMax},
                      // Past 2^53 a double would round; the exact value survives.
                      WholeNumberCase{"9007199254740993", 9007199254740993LL}));

struct NumberFormatCase {
    const char* name;
    QString oldText;
    QString newText;
    int newCaret;
    QString kept;
    int keptCaret;
};

class NumberFormatterTable : public ::testing::TestWithParam<NumberFormatCase> {};

TEST_P(NumberFormatterTable, KeepsAWholeNumberInRange) {
    const NumberFormatCase& c = GetParam();
    const NumberTextInputFormatter formatter(1, 99);
    TextEditValue next = edit(c.newText);
    next.selectionBase = c.newCaret;
    next.selectionExtent = c.newCaret;
    const TextEditValue result = formatter.formatEditUpdate(edit(c.oldText), next);
    EXPECT_EQ(result.text, c.kept) << c.name;
    EXPECT_EQ(result.selectionBase, c.keptCaret) << c.name;
    EXPECT_EQ(result.selectionExtent, c.keptCaret) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormatterTable,
    ::testing::Values(NumberFormatCase{"in range", "1", "12", 2, "12", 2},
                      NumberFormatCase{"upper bound", "9", "99", 2, "99", 2},
                      NumberFormatCase{"above max", "10", "100", 3, "99", 2},
                      NumberFormatCase{"far above max", "9", "99999999999999999999999", 23, "99", 2},
                      NumberFormatCase{"lower bound", "", "1", 1, "1", 1},
                      NumberFormatCase{"below min", "", "0", 1, "1", 1},
                      NumberFormatCase{"negative", "-", "-5", 2, "1", 1},
                      NumberFormatCase{"cleared", "5", "", 0, "", 0},
                      NumberFormatCase{"lone minus", "", "-", 1, "-", 1},
                      NumberFormatCase{"letter refused", "5", "5a", 2, "5", 1},
                      NumberFormatCase{"decimal refused", "5", "5.", 2, "5", 1},
                      NumberFormatCase{"leading zero dropped, caret clamped", "5", "05", 2, "5", 1},
                      NumberFormatCase{"plus sign dropped", "", "+7", 2, "7", 1},
                      NumberFormatCase{"caret kept inside", "5", "15", 1, "15", 1}));

TEST(NumberTextInputFormatter, WideRangeKeepsLargeValuesExact) {
    const NumberTextInputFormatter formatter(kMin, kMax);
    EXPECT_EQ(formatter.formatEditUpdate(edit("1"), edit("9007199254740993")).text,
              QStringLiteral("9007199254740993"));
    EXPECT_EQ(formatter.formatEditUpdate(edit("1"), edit("-9223372036854775809")).text,
              QStringLiteral("-9223372036854775808"));
}

} // namespace
