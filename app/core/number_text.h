#pragma once
// Real numbers as the system writes them for outside readers (the history export, requests to swap
// services): the shortest text that reads back as the same double, ".0" after a whole number, and the
// exponent form below 1e-6 and from 1e21.

#include <QString>

namespace qv {

// 10.0, 0.25, 1e-7, 1.5e+21, -3.0; "NaN", "Infinity" and "-Infinity" for the special values.
QString shortestNumberText(double value);

} // namespace qv
