#pragma once

#include <cmath>
#include <concepts>
#include <ranges>
#include <type_traits>

namespace qv::reactive {

// "Did the value really change?" Types without == always count as changed; NaN equals NaN so that
// a NaN written twice does not wake anyone.
template <class T> struct DefaultEquals {
    bool operator()(const T& a, const T& b) const {
        if constexpr (std::is_floating_point_v<T>) {
            return a == b || (std::isnan(a) && std::isnan(b));
        } else if constexpr (std::equality_comparable<T> && std::ranges::sized_range<const T>) {
            // Empty containers may hold no storage at all, and some == hand that null pointer to
            // memcmp; two empty containers are equal without asking them.
            if (std::ranges::size(a) != std::ranges::size(b))
                return false;
            return std::ranges::empty(a) || a == b;
        } else if constexpr (std::equality_comparable<T>) {
            return a == b;
        } else {
            return false;
        }
    }
};

} // namespace qv::reactive
