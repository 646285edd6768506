#include "forms/seed_annotations.h"

#include "core_services/text_normalization.h"

#include <algorithm>

namespace qv {

SeedWordAnnotator::SeedWordAnnotator(const QStringList& words, bool normalizeSeed)
    : m_words(words.begin(), words.end()), m_normalizeSeed(normalizeSeed) {}

bool SeedWordAnnotator::validate(const QString& word) const {
    return m_words.contains(m_normalizeSeed ? normalizeText(word) : word);
}

std::vector<TextRange> SeedWordAnnotator::range(const QString& word, const QString& text) {
    std::vector<TextRange> ranges;
    if (word.isEmpty() || text.isEmpty())
        return ranges;
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1))
        ranges.push_back({static_cast<int>(at), static_cast<int>(at + word.size())});
    return ranges;
}

std::vector<Annotation> SeedWordAnnotator::getRanges(const QString& text) const {
    QString t = text;
    t.replace(QChar(0x3000), QLatin1Char(' '));

    // A repeated word finds the same occurrences again, which the walk below would drop anyway.
    std::vector<Annotation> found;
    QSet<QString> seen;
    for (const QString& token : t.split(QLatin1Char(' '))) {
        if (token.isEmpty() || seen.contains(token))
            continue;
        seen.insert(token);
        const AnnotationStyle style = validate(token) ? AnnotationStyle::valid : AnnotationStyle::invalid;
        for (const TextRange& r : range(token, t))
            found.push_back({r, style});
    }
    // Stable, so that of two words found at the same place the earlier typed one wins every time.
    std::stable_sort(found.begin(), found.end(),
                     [](const Annotation& a, const Annotation& b) { return a.compareTo(b) < 0; });

    std::vector<Annotation> result;
    for (const Annotation& a : found) {
        if (result.empty()) {
            if (a.range.start > 0)
                result.push_back({{0, a.range.start}, AnnotationStyle::neutral});
            result.push_back(a);
            continue;
        }
        const int previousEnd = result.back().range.end;
        if (previousEnd < a.range.start) {
            result.push_back({{previousEnd, a.range.start}, AnnotationStyle::separator});
            result.push_back(a);
        }
    }
    if (!result.empty() && result.back().range.end < t.size())
        result.push_back({{result.back().range.end, static_cast<int>(t.size())}, AnnotationStyle::neutral});
    return result;
}

} // namespace qv
