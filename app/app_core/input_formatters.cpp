#include "app_core/input_formatters.h"

#include <QRegularExpression>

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
    const QString pattern = m_decimals > 0 ? QStringLiteral("^[0-9]*([.,][0-9]{0,%1})?$").arg(m_decimals)
                                           : QStringLiteral("^[0-9]*$");
    const QRegularExpression re(pattern);
    if (!re.match(newValue.text).hasMatch())
        return oldValue;
    TextEditValue kept = newValue;
    kept.text.replace(QLatin1Char(','), QLatin1Char('.'));
    return kept;
}

} // namespace qv
