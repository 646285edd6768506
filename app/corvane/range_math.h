#pragma once
// Integer arithmetic of the legacy concentrated-liquidity positions of the KVN/WBNB range pool: the
// Q64.96 square-root price at a tick, the printable BNB-per-KVN price, what a liquidity holds between
// two ticks, and the withdrawal minimum. Every value is an arbitrary-precision integer and every
// division truncates. Failures are CorvaneException with English texts.

#include <boost/multiprecision/cpp_int.hpp>

#include <string>
#include <utility>

namespace qv {

using RangeInt = boost::multiprecision::cpp_int;

// 2^96, the fixed-point unit of square-root prices.
extern const RangeInt rangeQ96;
// 2^128 − 1, the largest liquidity and withdrawal minimum the pool's calls accept.
extern const RangeInt rangeUint128;
// The largest tick magnitude.
inline constexpr int rangeMaxTick = 887272;

// The square-root price at a tick, Q64.96; "Invalid range tick." beyond ±rangeMaxTick.
RangeInt rangeSqrtAtTick(int tick);
// BNB per KVN for a Q64.96 square-root price: the integer part, then up to 18 fraction digits without
// trailing zeros.
std::string rangePrice(const RangeInt& sqrtPrice);
// (KVN, BNB) in base units that the liquidity holds between the ticks at the square-root price;
// "Empty or invalid range position." for an empty or too large liquidity, unordered ticks or a zero price.
std::pair<RangeInt, RangeInt> rangeInventory(const RangeInt& liquidity, const RangeInt& sqrtPrice, int lower,
                                             int upper);
// 1 % below the amount, truncated.
RangeInt rangeMinimum(const RangeInt& amount);

} // namespace qv
