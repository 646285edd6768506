#pragma once
// Marks the words of a typed seed phrase as in or out of a word list, without widgets: the seed
// editor draws these ranges, and nothing here changes the text or decides whether the phrase is valid.

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace qv {

// [start, end) in UTF-16 code units of the text.
struct TextRange {
    int start = 0;
    int end = 0;

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

enum class AnnotationStyle {
    valid,     // a word of the list
    invalid,   // a word outside the list
    neutral,   // text before the first word and after the last
    separator, // the spaces between two words
};

struct Annotation {
    TextRange range;
    AnnotationStyle style = AnnotationStyle::neutral;

    // Annotations are ordered by where they start.
    int compareTo(const Annotation& other) const { return range.start - other.range.start; }
    friend bool operator==(const Annotation&, const Annotation&) = default;
};

class SeedWordAnnotator {
public:
    // With `normalizeSeed` a word is looked up in its comparison form (see normalizeText).
    SeedWordAnnotator(const QStringList& words, bool normalizeSeed);

    // Whether the word, normalised when asked for, is in the list; exact and case-sensitive.
    bool validate(const QString& word) const;

    // Every occurrence of `word` in `text`, overlapping ones too; none for an empty word or text.
    static std::vector<TextRange> range(const QString& word, const QString& text);

    // The text cut into styled ranges: each space-separated word is looked for by plain substring
    // search, occurrences that start inside an earlier kept one are dropped, and the gaps between
    // them are filled. Ideographic spaces count as spaces. Empty for an empty text or spaces only;
    // otherwise the ranges are in order, do not overlap, and none is empty.
    std::vector<Annotation> getRanges(const QString& text) const;

private:
    QSet<QString> m_words;
    bool m_normalizeSeed;
};

} // namespace qv
