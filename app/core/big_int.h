#pragma once

#include <boost/multiprecision/cpp_int.hpp>

namespace qv {

// Amounts in base units: arbitrary precision, so wei and token units beyond 64 bits stay exact.
using BigInt = boost::multiprecision::cpp_int;

} // namespace qv
