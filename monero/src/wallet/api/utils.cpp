#include "utils.h"

#include "wallet2_api.h"

#include <sodium.h>

namespace Monero {

namespace detail {

LockedKey::LockedKey() {
    sodium_mlock(m_key.data(), m_key.size());
}
// sodium_munlock wipes the memory before unlocking it.
LockedKey::~LockedKey() {
    sodium_munlock(m_key.data(), m_key.size());
}

bool fromHex(const std::string& text, unsigned char* out, std::size_t size) {
    if (text.size() != 2 * size)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < size; ++i) {
        const int high = nibble(text[2 * i]);
        const int low = nibble(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            sodium_memzero(out, size);
            return false;
        }
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

std::string toHex(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    // Written in place: history and coins rows make thousands of these per refresh.
    std::string text(2 * size, '\0');
    char* out = text.data();
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0f];
    }
    return text;
}

void logLine(monero_wallet::library::LogLevel level, const std::string& message) {
    monero_wallet::library::log(level, "WalletAPI", message);
}

} // namespace detail

namespace Utils {

bool isAddressLocal(const std::string& address) {
    return monero_wallet::library::isLocalAddress(address);
}

void onStartup() {
    monero_wallet::library::onStartup();
}

} // namespace Utils

} // namespace Monero
