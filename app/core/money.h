#pragma once

#include "big_int.h"
#include "crypto_currency.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace qv {

// An amount: base units as an arbitrary-precision integer, its currency, and optionally the number
// of decimal places the amount is expressed in when that differs from the currency's (an amount
// parsed with more fraction digits than the currency has keeps them). Never a floating-point value.
// Operations on two amounts bring both to the larger number of decimals first.
class Money {
public:
    Money(BigInt amount, CryptoCurrency::Ptr currency, std::optional<int> decimals = std::nullopt);

    static Money zero(CryptoCurrency::Ptr currency) { return Money(0, std::move(currency)); }
    static Money fromInt(BigInt baseUnits, CryptoCurrency::Ptr currency) {
        return Money(std::move(baseUnits), std::move(currency));
    }
    // Strict parsing keeps the currency's decimals and rejects more fraction digits; non-strict
    // parsing raises the decimals instead. Throws FormatException.
    static Money parse(const QString& text, CryptoCurrency::Ptr currency, bool isBaseUnit = false,
                       bool strictParsing = true);
    static std::optional<Money> tryParse(const QString& text, CryptoCurrency::Ptr currency,
                                         bool isBaseUnit = false, bool strictParsing = true);
    // The fraction cut or padded to the currency's decimals first, so extra digits are dropped.
    static std::optional<Money> trySafeParse(const QString& text, CryptoCurrency::Ptr currency);

    const BigInt& amount() const { return m_amount; }
    const CryptoCurrency::Ptr& currency() const { return m_currency; }
    const std::optional<int>& explicitDecimals() const { return m_decimals; }
    int decimals() const { return m_decimals.value_or(m_currency->decimals()); }

    // Same currency only: ArgumentException otherwise.
    Money operator+(const Money& o) const;
    Money operator-(const Money& o) const;
    bool operator<(const Money& o) const;
    bool operator>(const Money& o) const;
    bool operator>=(const Money& o) const;
    int compareTo(const Money& o) const;
    // Never throws: different currencies are simply unequal. 1.50 equals 1.5.
    bool operator==(const Money& o) const;
    // Rounds half away from zero; ArgumentException "Division by zero." for 0.
    Money operator/(const BigInt& divisor) const;

    Money abs() const;
    int sign() const { return m_amount.sign(); }
    bool isZero() const { return m_amount.is_zero(); }
    // A different currency with different decimals rescales this amount to it (amount and decimals
    // given alongside are then not used).
    Money copyWith(std::optional<BigInt> amount = std::nullopt, CryptoCurrency::Ptr currency = nullptr,
                   std::optional<int> decimals = std::nullopt) const;

    QString toString() const;
    QString toStringWithPrecision(std::optional<int> fractionalDigits = std::nullopt,
                                  std::optional<int> meaningfulDecimals = std::nullopt, bool trimZeros = true,
                                  bool useBaseUnit = false) const;
    QString toStringWithSymbol(std::optional<int> fractionalDigits = std::nullopt, bool trimZeros = true,
                               bool useBaseUnit = false) const;
    // "sats" for base units of bitcoin and lightning bitcoin, else the currency's symbol.
    QString getSymbol(bool useBaseUnit = false) const;
    QString toLocalStringWithPrecision(std::optional<int> fractionalDigits, const QString& localeName,
                                       bool useBaseUnit = false) const;
    QString toLocalStringWithSymbol(std::optional<int> fractionalDigits, const QString& localeName,
                                    bool useBaseUnit = false) const;

    std::size_t hash() const;

private:
    void checkSameCurrency(const Money& o, const char* message) const;

    BigInt m_amount;
    CryptoCurrency::Ptr m_currency;
    std::optional<int> m_decimals;
};

// Base units of a decimal text with `decimals` places. Text after a first space is ignored; extra
// fraction digits are an error, never rounded. Throws FormatException.
BigInt parseFixed(const QString& text, int decimals);
std::optional<BigInt> tryParseFixed(const QString& text, int decimals);
// "1" followed by `decimals` zeros.
QString getMultiplier(int decimals);
// Fixed-point text; fractionalDigits cuts (never rounds) the fraction.
QString formatFixed(const BigInt& value, int decimals, std::optional<int> fractionalDigits = std::nullopt,
                    bool trimZeros = true);
BigInt pow10(int exponent);

} // namespace qv

template <> struct std::hash<qv::Money> {
    std::size_t operator()(const qv::Money& m) const { return m.hash(); }
};
