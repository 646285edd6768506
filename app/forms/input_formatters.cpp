#include "forms/input_formatters.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace qv {

DecimalInputFormatter::DecimalInputFormatter(int decimals, QString allWord)
    : m_decimals(decimals < 0 ? 0 : decimals), m_allWord(std::move(allWord)) {}

TextEditValue DecimalInputFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                      const TextEditValue& newValue) const {
    if (newValue.text.isEmpty())
        return newValue;
    // Deleting a letter of the "all" word shown in the field clears the field.
    if (m_allWord.startsWith(newValue.text)) {
        TextEditValue cleared;
        cleared.selectionBase = 0;
        cleared.selectionExtent = 0;
        return cleared;
    }
    // "\\z", not "$": the end of the text, never a final line break before it.
    const QString pattern = m_decimals > 0 ? QStringLiteral("^[0-9]*([.,][0-9]{0,%1})?\\z").arg(m_decimals)
                                           : QStringLiteral("^[0-9]*\\z");
    const QRegularExpression re(pattern);
    if (!re.match(newValue.text).hasMatch())
        return oldValue;
    TextEditValue kept = newValue;
    kept.text.replace(QLatin1Char(','), QLatin1Char('.'));
    return kept;
}

std::optional<qint64> parseWholeNumber(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number, whose range reaches one further than the positive one.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    bool saturated = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (!saturated && (value < lowest / 10 || value * 10 < lowest + digit))
            saturated = true;
        if (!saturated)
            value = value * 10 - digit;
    }
    if (negative)
        return saturated ? lowest : value;
    if (saturated || value == lowest)
        return std::numeric_limits<qint64>::max();
    return -value;
}

TextEditValue NumberTextInputFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                         const TextEditValue& newValue) const {
    if (newValue.text.isEmpty() || newValue.text == QLatin1String("-"))
        return newValue;
    const std::optional<qint64> parsed = parseWholeNumber(newValue.text);
    if (!parsed)
        return oldValue;
    TextEditValue kept = newValue;
    if (*parsed < m_min || *parsed > m_max) {
        kept.text = QString::number(*parsed < m_min ? m_min : m_max);
        kept.selectionBase = static_cast<int>(kept.text.size());
        kept.selectionExtent = kept.selectionBase;
        return kept;
    }
    kept.text = QString::number(*parsed);
    const int end = static_cast<int>(kept.text.size());
    kept.selectionBase = std::min(kept.selectionBase, end);
    kept.selectionExtent = std::min(kept.selectionExtent, end);
    return kept;
}

} // namespace qv
