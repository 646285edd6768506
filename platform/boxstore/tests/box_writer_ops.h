#pragma once
// The stream of changes the crash test's writer makes: the same index always gives the same change,
// so the test can replay what the writer acknowledged and compare.

#include "boxstore/box.h"

#include <cstdint>
#include <map>
#include <string>

namespace qvbox::test {

struct WriterOp {
    bool remove = false;
    std::int64_t key = 0;
    std::string value;
};

inline std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Forty keys, values up to 40 KB, one change in six a removal: enough overwrites and removals that
// compactions happen during the stream too.
inline WriterOp writerOp(std::uint64_t index) {
    const std::uint64_t h = mix(index);
    WriterOp op;
    op.key = std::int64_t(h % 40);
    op.remove = (h >> 8) % 6 == 0;
    if (!op.remove)
        op.value = std::to_string(index) + ":" + std::string((h >> 16) % 40'000, char('a' + index % 26));
    return op;
}

inline void applyOp(std::map<std::int64_t, std::string>& state, const WriterOp& op) {
    if (op.remove)
        state.erase(op.key);
    else
        state[op.key] = op.value;
}

inline qvcommon::SecureBytes writerKey() {
    return qvcommon::SecureBytes(32, 0x5A);
}

} // namespace qvbox::test
