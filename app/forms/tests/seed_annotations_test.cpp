#include "forms/seed_annotations.h"
#include "qstring_printer.h"

#include <qvcommon/bip39.h>

#include <gtest/gtest.h>

namespace {

using qv::Annotation;
using qv::AnnotationStyle;
using qv::SeedWordAnnotator;
using qv::TextRange;

QStringList englishWords() {
    QStringList words;
    for (const std::string_view w : qvcommon::wordlists::english)
        words << QString::fromUtf8(w.data(), static_cast<qsizetype>(w.size()));
    return words;
}

// One letter per code unit: v valid, x invalid, n neutral, s separator.
QString styleMap(const std::vector<Annotation>& annotations) {
    QString out;
    for (const Annotation& a : annotations) {
        const char c = a.style == AnnotationStyle::valid     ? 'v'
                       : a.style == AnnotationStyle::invalid ? 'x'
                       : a.style == AnnotationStyle::neutral ? 'n'
                                                             : 's';
        out += QString(a.range.end - a.range.start, QLatin1Char(c));
    }
    return out;
}

// The ranges tile the text: in order, adjacent, none empty, ending at the text's end.
void expectTiles(const std::vector<Annotation>& annotations, const QString& text) {
    int at = 0;
    for (const Annotation& a : annotations) {
        EXPECT_EQ(a.range.start, at);
        EXPECT_LT(a.range.start, a.range.end);
        at = a.range.end;
    }
    EXPECT_EQ(at, annotations.empty() ? 0 : text.size());
}

struct RangesCase {
    const char* name;
    QString text;
    QString styles; // empty: no annotations
};

class SeedRangesTable : public ::testing::TestWithParam<RangesCase> {};

TEST_P(SeedRangesTable, MarksEveryWord) {
    const RangesCase& c = GetParam();
    const SeedWordAnnotator annotator(englishWords(), false);
    const std::vector<Annotation> ranges = annotator.getRanges(c.text);
    EXPECT_EQ(styleMap(ranges), c.styles) << c.name;
    expectTiles(ranges, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeedRangesTable,
    ::testing::Values(
        RangesCase{"empty", "", ""}, RangesCase{"spaces only", "   ", ""},
        RangesCase{"ideographic spaces only", "\xE3\x80\x80\xE3\x80\x80", ""},
        RangesCase{"list word then other word", "abandon zzz", "vvvvvvvsxxx"},
        RangesCase{"ideographic space separates like a space", "abandon\xE3\x80\x80zzz", "vvvvvvvsxxx"},
        RangesCase{"leading and trailing spaces are neutral", "  ability  ", "nnvvvvvvvnn"},
        RangesCase{"runs of spaces are one separator gap", "able   zoo", "vvvvsssvvv"},
        RangesCase{"same word twice is coloured twice", "zoo zoo", "vvvsvvv"},
        RangesCase{"capitals are not list words without normalising", "Abandon", "xxxxxxx"},
        // "act" is found inside "action", and that occurrence starts after the kept one ends.
        RangesCase{"earlier word found inside a later one", "act action", "vvvsvvvnnn"},
        // "action" is kept first; the "act" occurrence at 0 starts inside it and is dropped.
        RangesCase{"later word found inside an earlier one", "action act", "vvvvvvsvvv"},
        RangesCase{"a line break does not split words", "abandon\nability", "xxxxxxxxxxxxxxx"}));

TEST(SeedWordAnnotator, NormalisingFindsAccentedAndCapitalisedWords) {
    const SeedWordAnnotator plain(englishWords(), false);
    const SeedWordAnnotator normalising(englishWords(), true);
    const QString text = QStringLiteral("ABANDON Zoo  ");
    EXPECT_EQ(styleMap(plain.getRanges(text)), QStringLiteral("xxxxxxxsxxxnn"));
    EXPECT_EQ(styleMap(normalising.getRanges(text)), QStringLiteral("vvvvvvvsvvvnn"));
    // A compatibility form (full-width letters) folds to the list word too.
    EXPECT_TRUE(normalising.validate(QString::fromUtf8("\xEF\xBD\x9A\xEF\xBD\x8F\xEF\xBD\x8F")));
    EXPECT_FALSE(plain.validate(QString::fromUtf8("\xEF\xBD\x9A\xEF\xBD\x8F\xEF\xBD\x8F")));
}

TEST(SeedWordAnnotator, AccentedWordOfAnAccentedList) {
    // A list in decomposed form, as published lists are, with a word typed precomposed.
    const QStringList spanish{QString::fromUtf8("a\xCC\x81"
                                                "baco"),
                              QStringLiteral("abdomen")};
    const SeedWordAnnotator normalising(spanish, true);
    EXPECT_TRUE(normalising.validate(QString::fromUtf8("\xC3\x81"
                                                       "BACO")));
    const SeedWordAnnotator plain(spanish, false);
    EXPECT_FALSE(plain.validate(QString::fromUtf8("\xC3\xA1"
                                                  "baco")));
}

struct OccurrenceCase {
    QString word;
    QString text;
    std::vector<TextRange> ranges;
};

class SeedOccurrenceTable : public ::testing::TestWithParam<OccurrenceCase> {};

TEST_P(SeedOccurrenceTable, FindsEveryOccurrence) {
    const OccurrenceCase& c = GetParam();
    EXPECT_EQ(SeedWordAnnotator::range(c.word, c.text), c.ranges);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeedOccurrenceTable,
                         ::testing::Values(OccurrenceCase{"", "abc", {}}, OccurrenceCase{"a", "", {}},
                                           OccurrenceCase{"zoo", "zoo zoo", {{0, 3}, {4, 7}}},
                                           OccurrenceCase{"aa", "aaa", {{0, 2}, {1, 3}}},
                                           OccurrenceCase{"x", "abc", {}}));

TEST(SeedWordAnnotator, AnnotationsCompareByStart) {
    const Annotation early{{2, 9}, AnnotationStyle::valid};
    const Annotation late{{5, 6}, AnnotationStyle::invalid};
    EXPECT_LT(early.compareTo(late), 0);
    EXPECT_GT(late.compareTo(early), 0);
    EXPECT_EQ(early.compareTo({{2, 3}, AnnotationStyle::neutral}), 0);
}

} // namespace
