#include "wallets/bitcoin/tx/cashaddr.h"

#include <qvcommon/encoding.h>

#include <array>

namespace qv::btc::cashaddr {
namespace {

using qvcommon::Bytes;
using qvcommon::CryptoError;

constexpr char kCharset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr std::array<std::size_t, 8> kHashSizes{20, 24, 28, 32, 40, 48, 56, 64};

std::uint64_t polymod(const Bytes& values) {
    std::uint64_t c = 1;
    for (const std::uint8_t d : values) {
        const std::uint8_t c0 = static_cast<std::uint8_t>(c >> 35);
        c = ((c & 0x07ffffffffULL) << 5) ^ d;
        if (c0 & 0x01)
            c ^= 0x98f2bc8e61ULL;
        if (c0 & 0x02)
            c ^= 0x79b76d99e2ULL;
        if (c0 & 0x04)
            c ^= 0xf33e5fb3c4ULL;
        if (c0 & 0x08)
            c ^= 0xae2eabe2a8ULL;
        if (c0 & 0x10)
            c ^= 0x1e4f43e470ULL;
    }
    return c ^ 1;
}

Bytes expandPrefix(std::string_view prefix) {
    Bytes out;
    out.reserve(prefix.size() + 1);
    for (const char c : prefix)
        out.push_back(static_cast<std::uint8_t>(c & 0x1f));
    out.push_back(0);
    return out;
}

int charValue(char c) {
    for (int i = 0; i < 32; ++i)
        if (kCharset[i] == c)
            return i;
    return -1;
}

std::string lower(std::string_view text, bool& hasLower, bool& hasUpper) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            hasUpper = true;
            c = static_cast<char>(c - 'A' + 'a');
        } else if (c >= 'a' && c <= 'z') {
            hasLower = true;
        }
    }
    return out;
}

} // namespace

std::string encode(std::string_view prefix, Kind kind, qvcommon::ByteView hash) {
    std::uint8_t sizeBits = 0xff;
    for (std::size_t i = 0; i < kHashSizes.size(); ++i)
        if (kHashSizes[i] == hash.size())
            sizeBits = static_cast<std::uint8_t>(i);
    if (sizeBits == 0xff)
        throw CryptoError("CashAddr: unsupported hash size " + std::to_string(hash.size()));
    Bytes payload{static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) << 3 | sizeBits)};
    payload.insert(payload.end(), hash.begin(), hash.end());
    const Bytes groups = qvcommon::convertBits(payload, 8, 5, true);

    Bytes checked = expandPrefix(prefix);
    checked.insert(checked.end(), groups.begin(), groups.end());
    checked.insert(checked.end(), 8, 0);
    const std::uint64_t mod = polymod(checked);

    std::string out(prefix);
    out += ':';
    for (const std::uint8_t g : groups)
        out += kCharset[g];
    for (int i = 0; i < 8; ++i)
        out += kCharset[(mod >> (5 * (7 - i))) & 0x1f];
    return out;
}

Decoded decode(std::string_view text, std::string_view defaultPrefix) {
    bool hasLower = false;
    bool hasUpper = false;
    const std::string s = lower(text, hasLower, hasUpper);
    if (hasLower && hasUpper)
        throw CryptoError("CashAddr: mixed case");
    std::string prefix;
    std::string payloadText;
    const auto colon = s.find(':');
    if (colon == std::string::npos) {
        prefix = std::string(defaultPrefix);
        payloadText = s;
    } else {
        prefix = s.substr(0, colon);
        payloadText = s.substr(colon + 1);
    }
    if (prefix.empty() || payloadText.size() < 8 + 2)
        throw CryptoError("CashAddr: too short");
    if (prefix != defaultPrefix)
        throw CryptoError("CashAddr: address is not for this network (prefix '" + prefix + "')");

    Bytes values = expandPrefix(prefix);
    Bytes groups;
    for (const char c : payloadText) {
        const int v = charValue(c);
        if (v < 0)
            throw CryptoError("CashAddr: invalid character");
        groups.push_back(static_cast<std::uint8_t>(v));
    }
    values.insert(values.end(), groups.begin(), groups.end());
    if (polymod(values) != 0)
        throw CryptoError("CashAddr: wrong checksum");
    groups.resize(groups.size() - 8);
    const Bytes payload = qvcommon::convertBits(groups, 5, 8, false);
    if (payload.empty())
        throw CryptoError("CashAddr: empty payload");
    const std::uint8_t version = payload[0];
    if (version & 0x80)
        throw CryptoError("CashAddr: reserved version bit set");
    const std::size_t expected = kHashSizes[version & 0x07];
    if (payload.size() - 1 != expected)
        throw CryptoError("CashAddr: hash size does not match the version byte");
    const std::uint8_t type = (version >> 3) & 0x0f;
    if (type > 1)
        throw CryptoError("CashAddr: unknown address type " + std::to_string(type));
    return Decoded{prefix, static_cast<Kind>(type), Bytes(payload.begin() + 1, payload.end())};
}

} // namespace qv::btc::cashaddr
