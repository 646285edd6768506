#include "corvane/range_math.h"

#include "corvane/corvane_exception.h"

#include <array>
#include <cstdlib>

namespace qv {

const RangeInt rangeQ96 = RangeInt(1) << 96;
const RangeInt rangeUint128 = (RangeInt(1) << 128) - 1;

namespace {

// 2^128 / 1.0001^(2^i / 2), rounded: the multipliers of the published concentrated-liquidity tick math.
constexpr std::array<const char*, 20> factorTexts = {
    "0xfffcb933bd6fad37aa2d162d1a594001", "0xfff97272373d413259a46990580e213a",
    "0xfff2e50f5f656932ef12357cf3c7fdcc", "0xffe5caca7e10e4e61c3624eaa0941cd0",
    "0xffcb9843d60f6159c9db58835c926644", "0xff973b41fa98c081472e6896dfb254c0",
    "0xff2ea16466c96a3843ec78b326b52861", "0xfe5dee046a99a2a811c461f1969c3053",
    "0xfcbe86c7900a88aedcffc83b479aa3a4", "0xf987a7253ac413176f2b074cf7815e54",
    "0xf3392b0822b70005940c7a398e4b70f3", "0xe7159475a2c29b7443b29c7fa6e889d9",
    "0xd097f3bdfd2022b8845ad8f792aa5825", "0xa9f746462d870fdf8a65dc1f90e061e5",
    "0x70d869a156d2a1b890bb3df62baf32f7", "0x31be135f97d08fd981231505542fcfa6",
    "0x9aa508b5b7a84e1c677de54f3e99bc9",  "0x5d6af8dedb81196699c329225ee604",
    "0x2216e584f5fa1ea926041bedfe98",     "0x48a170391f7dc42444e8fa2",
};

// Parsed at the first use and kept for the life of the process.
const std::array<RangeInt, 20>& factors() {
    static const std::array<RangeInt, 20> parsed = [] {
        std::array<RangeInt, 20> out;
        for (std::size_t i = 0; i < factorTexts.size(); ++i)
            out[i] = RangeInt(factorTexts[i]); // cpp_int reads a "0x" text as hexadecimal
        return out;
    }();
    return parsed;
}

[[noreturn]] void fail(const char* text) {
    throw CorvaneException(QString::fromLatin1(text));
}

} // namespace

RangeInt rangeSqrtAtTick(int tick) {
    const long long magnitude = std::llabs(static_cast<long long>(tick));
    if (magnitude > rangeMaxTick)
        fail("Invalid range tick.");
    const auto& f = factors();
    RangeInt ratio = RangeInt(1) << 128;
    for (int i = 0; i < 20; ++i) {
        if (magnitude & (1LL << i))
            ratio = (ratio * f[static_cast<std::size_t>(i)]) >> 128;
    }
    if (tick > 0)
        ratio = ((RangeInt(1) << 256) - 1) / ratio;
    return (ratio + ((RangeInt(1) << 32) - 1)) >> 32;
}

std::string rangePrice(const RangeInt& sqrtPrice) {
    const RangeInt unit("1000000000000000000");
    const RangeInt value = (sqrtPrice * sqrtPrice * unit) >> 192;
    std::string whole = RangeInt(value / unit).str();
    std::string fraction = RangeInt(value % unit).str();
    fraction.insert(0, 18 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return fraction.empty() ? whole : whole + '.' + fraction;
}

std::pair<RangeInt, RangeInt> rangeInventory(const RangeInt& liquidity, const RangeInt& sqrtPrice, int lower,
                                             int upper) {
    if (liquidity <= 0 || liquidity > rangeUint128 || lower >= upper || sqrtPrice <= 0)
        fail("Empty or invalid range position.");
    const RangeInt a = rangeSqrtAtTick(lower);
    const RangeInt b = rangeSqrtAtTick(upper);
    const RangeInt& p = sqrtPrice < a ? a : (sqrtPrice > b ? b : sqrtPrice);
    RangeInt kvn = (((liquidity << 96) * (b - p)) / b) / p;
    RangeInt bnb = (liquidity * (p - a)) / rangeQ96;
    return {std::move(kvn), std::move(bnb)};
}

RangeInt rangeMinimum(const RangeInt& amount) {
    return (amount * 99) / 100;
}

} // namespace qv
