#pragma once
// Keystroke filters of text fields, usable without widgets: given the field's value before and after
// an edit, they give the value the field keeps.

#include <QString>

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

} // namespace qv
