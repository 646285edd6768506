#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <openssl/crypto.h>

#include <array>
#include <string>

namespace qvcommon {
namespace {

constexpr char kAlphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

constexpr std::array<std::int8_t, 128> makeDigitTable() {
    std::array<std::int8_t, 128> t{};
    for (auto& v : t)
        v = -1;
    for (int i = 0; i < 58; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return t;
}
constexpr auto kDigits = makeDigitTable();

} // namespace

std::string base58Encode(ByteView data) {
    std::size_t zeros = 0;
    while (zeros < data.size() && data[zeros] == 0)
        ++zeros;
    // log(256) / log(58) < 1.38: the number of base-58 digits the rest can need.
    SecureBytes digits((data.size() - zeros) * 138 / 100 + 1);
    std::size_t used = 0; // significant digits so far, stored least significant first
    for (std::size_t i = zeros; i < data.size(); ++i) {
        unsigned carry = data[i];
        for (std::size_t j = 0; j < used || carry != 0; ++j) {
            if (j == used)
                ++used;
            carry += 256u * digits[j];
            digits[j] = static_cast<std::uint8_t>(carry % 58);
            carry /= 58;
        }
    }
    std::string out(zeros, '1');
    out.reserve(zeros + used);
    for (std::size_t j = used; j-- > 0;)
        out.push_back(kAlphabet[digits[j]]);
    return out;
}

Bytes base58Decode(std::string_view text) {
    std::size_t ones = 0;
    while (ones < text.size() && text[ones] == '1')
        ++ones;
    // log(58) / log(256) < 0.733: the number of bytes the rest can need.
    SecureBytes bytes((text.size() - ones) * 733 / 1000 + 1);
    std::size_t used = 0; // significant bytes so far, least significant first
    for (std::size_t i = ones; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int digit = c < 128 ? kDigits[c] : -1;
        if (digit < 0)
            throw CryptoError("Base58: invalid character at position " + std::to_string(i));
        unsigned carry = static_cast<unsigned>(digit);
        for (std::size_t j = 0; j < used || carry != 0; ++j) {
            if (j == used)
                ++used;
            carry += 58u * bytes[j];
            bytes[j] = static_cast<std::uint8_t>(carry & 0xff);
            carry >>= 8;
        }
    }
    Bytes out(ones, 0);
    out.reserve(ones + used);
    for (std::size_t j = used; j-- > 0;)
        out.push_back(bytes[j]);
    return out;
}

std::string base58CheckEncode(ByteView payload) {
    const Hash256 check = doubleSha256(payload);
    SecureBytes full(payload.begin(), payload.end());
    full.insert(full.end(), check.begin(), check.begin() + 4);
    return base58Encode(full);
}

Bytes base58CheckDecode(std::string_view text) {
    Bytes full = base58Decode(text);
    if (full.size() < 4) {
        secureWipe(full.data(), full.size());
        throw CryptoError("Base58Check: text too short to hold a checksum");
    }
    const std::size_t n = full.size() - 4;
    const Hash256 check = doubleSha256(ByteView(full.data(), n));
    if (CRYPTO_memcmp(check.data(), full.data() + n, 4) != 0) {
        // The payload may be a private key (WIF): don't leave it behind in freed memory.
        secureWipe(full.data(), full.size());
        throw CryptoError("Base58Check: checksum mismatch");
    }
    secureWipe(full.data() + n, 4);
    full.resize(n);
    return full;
}

} // namespace qvcommon
