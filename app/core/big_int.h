#pragma once

#include <QString>

#include <boost/multiprecision/cpp_int.hpp>

namespace qv {

// Amounts in base units: arbitrary precision, so wei and token units beyond 64 bits stay exact.
using BigInt = boost::multiprecision::cpp_int;

// The value of a text of ASCII decimal digits (the caller has checked them). Always read as decimal:
// cpp_int's own reader takes a leading "0" as octal ("010" would be 8) and "0x" as hex.
inline BigInt bigIntFromDecimalDigits(const QString& digits) {
    qsizetype start = 0;
    while (start + 1 < digits.size() && digits.at(start) == QLatin1Char('0'))
        ++start;
    if (start >= digits.size())
        return 0;
    return BigInt(digits.mid(start).toStdString());
}

} // namespace qv
