#pragma once
// Small text utilities for amounts as users type them and outside services send them.

#include "money.h"

#include <QString>

#include <optional>

namespace qv {

// Every trailing "0" removed (the result may be empty).
QString removeTrailing(const QString& text);
// Trailing fraction zeros and then a bare "." removed; text without "." is unchanged.
QString trimTrailingFractionZeros(const QString& text);
// The fraction cut to at most n characters (a third part and beyond join the fraction).
QString withMaxDecimals(const QString& text, int n);
// The fraction cut or padded to exactly n characters; the result always contains ".".
QString withDecimals(const QString& text, int n);
// What a value reads as while the application does not know it (a fiat value without a price): a dash,
// never "0.00", so that an unknown value is never read as zero.
QString unknownValueText();
bool isUnknownValueText(const QString& text);
// The whole part grouped in threes with the locale's separators ("en" for an unknown locale); the
// unknown value's text stays as it is.
QString withLocalSeperator(const QString& text, const QString& localeName);
// ".00" appended to a whole number, "00" to a text ending in a separator; the unknown value's text stays.
QString formatAmount(const QString& amountText);
// "1234567.8" -> "1,234,567.80": the whole part grouped in threes, a one-digit fraction padded; the
// empty text stays empty.
QString formatWithCommas(const QString& text);
// A typed amount with "." as its only decimal separator ("1,234.5" -> "1234.5", "0,5" -> "0.5").
QString smartAmountSanitizer(const QString& text);

// Text-to-text conversions between base units and decimal amounts for exchange services.
// Throws FormatException for text that is not a number.
struct AmountConverter {
    static QString fromBaseUnits(const QString& text, int decimals);
    static QString toBaseUnits(const QString& text, int decimals);
};

// Piconero as XMR text with 1 to 12 fraction digits and no grouping.
QString moneroAmountToString(qint64 piconero);
// A floating-point amount through its fixed notation; none when that is not plain digits.
std::optional<Money> tryToMoney(double value, const CryptoCurrency::Ptr& currency);

} // namespace qv
