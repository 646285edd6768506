#pragma once
// Keystroke filters of text fields, usable without widgets: given the field's value before and after
// an edit, they give the value the field keeps.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace qv {

// A field's text with its selection and composing range (-1 where there is none).
struct TextEditValue {
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;
    int composingStart = -1;
    int composingEnd = -1;

    friend bool operator==(const TextEditValue&, const TextEditValue&) = default;
};

// Keeps an amount field to a plain decimal text with at most `decimals` decimals (0: whole numbers).
// It never converts the text to a number; the amount is parsed exactly where it is used.
class DecimalInputFormatter {
public:
    // `allWord` is the localized word an amount field shows for "send everything".
    explicit DecimalInputFormatter(int decimals, QString allWord = QStringLiteral("ALL"));

    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const;

    int decimals() const { return m_decimals; }

private:
    int m_decimals;
    QString m_allWord;
};

// A whole number written in decimal: an optional sign, then ASCII digits only. Read exactly, never
// through floating point; a value beyond 64 bits saturates, so a range check against it still holds.
std::optional<qint64> parseWholeNumber(const QString& text);

// Keeps a quantity field to a whole number in [min, max]: a value outside is replaced by the nearest
// bound, and leading zeros and a plus sign are dropped. An empty text or a lone minus sign stays, so
// the user can clear the field and type again.
class NumberTextInputFormatter {
public:
    NumberTextInputFormatter(qint64 min, qint64 max) : m_min(min), m_max(max) {}

    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const;

    qint64 min() const { return m_min; }
    qint64 max() const { return m_max; }

private:
    qint64 m_min;
    qint64 m_max;
};

} // namespace qv
