#pragma once
// The script engine every memo plugin runs in: hard limits, no loops, no dynamic evaluation, no module
// loading; the `memo` readers of the memo being parsed and the builders of result sections and cells.

#include "rhai/rhai.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zenvik::plugin {

inline constexpr std::uint64_t kMaxOperations = 100000;
inline constexpr std::size_t kMaxCallLevels = 32;
inline constexpr std::size_t kMaxStringBytes = 65536;
inline constexpr std::size_t kMaxExprDepth = 64;
inline constexpr std::size_t kMaxFnExprDepth = 32;

// A new engine, owned by one operation on one thread. Cannot fail.
rhai::Engine create_sandboxed_engine();

namespace detail {
void set_current_memo(const std::vector<std::uint8_t>& memo);
void clear_current_memo() noexcept;
} // namespace detail

// Makes `memo` this thread's current memo for the length of `run`; the slot is empty again afterwards,
// whatever the run did.
template <class Run>
auto with_memo_bytes(const std::vector<std::uint8_t>& memo, Run&& run) -> decltype(run()) {
    struct Clear {
        ~Clear() { detail::clear_current_memo(); }
    } clear;
    detail::set_current_memo(memo);
    return std::forward<Run>(run)();
}

} // namespace zenvik::plugin
