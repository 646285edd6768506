#pragma once
// Small helpers of the layer: strict hexadecimal text, secrets held in locked memory, library logging.

#include "monero_wallet/monero_engine.h"

#include <optional>
#include <string>

namespace Monero::detail {

// A 32-byte secret in memory locked against paging; wiped and unlocked when it goes away.
class LockedKey {
public:
    LockedKey();
    ~LockedKey();
    LockedKey(const LockedKey&) = delete;
    LockedKey& operator=(const LockedKey&) = delete;
    monero_wallet::Key& get() { return m_key; }
    const monero_wallet::Key& get() const { return m_key; }

private:
    monero_wallet::Key m_key{};
};

// Exactly 2 * size hexadecimal digits, either case, nothing else.
bool fromHex(const std::string& text, unsigned char* out, std::size_t size);
std::string toHex(const unsigned char* data, std::size_t size);
template <typename Bytes> std::string toHex(const Bytes& bytes) {
    return toHex(bytes.data(), bytes.size());
}

void logLine(monero_wallet::library::LogLevel level, const std::string& message);

} // namespace Monero::detail
