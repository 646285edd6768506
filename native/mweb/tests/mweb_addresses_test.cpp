// Addresses: LIP-0004 stealth addresses of a scan secret and a spend key.
#include "mweb.h"

#include "qvcommon/encoding.h"
#include "qvcommon/mweb_address.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
using namespace qvcommon;

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using CText = std::unique_ptr<char, FreeDeleter>;

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t comma; (comma = s.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(s.substr(start, comma - start));
    parts.push_back(s.substr(start));
    return parts;
}

const Bytes kScan = fromHex("4f8c2e1d0a9b7c6e5d4c3b2a19080706f5e4d3c2b1a09f8e7d6c5b4a39281716");
const Bytes kSpendSecret = fromHex("1b2c3d4e5f60718293a4b5c6d7e8f90112233445566778899aabbccddeeff001");

TEST(MwebAddresses, ThreeAddressesWhosePayloadsAreValidPointsWithAEqualsAB) {
    const Bytes spend = secp256k1::publicKeyFromPrivate(kSpendSecret);
    CText text(Addresses(kScan.data(), 32, spend.data(), 33, 0, 3));
    ASSERT_NE(text, nullptr);
    const auto addresses = split(text.get());
    ASSERT_EQ(addresses.size(), 3u) << text.get();
    std::vector<Bytes> spendKeys;
    for (const std::string& address : addresses) {
        EXPECT_TRUE(address.starts_with("ltcmweb1")) << address;
        const Bytes payload = qvcommon::mweb::decodeStealthAddress("ltcmweb", address);
        const Bytes scanKey(payload.begin(), payload.begin() + 33);
        const Bytes spendKey(payload.begin() + 33, payload.end());
        EXPECT_TRUE(secp256k1::isValidPublicKey(scanKey));
        EXPECT_TRUE(secp256k1::isValidPublicKey(spendKey));
        EXPECT_EQ(toHex(scanKey), toHex(secp256k1::publicKeyTweakMul(spendKey, kScan)));
        spendKeys.push_back(spendKey);
    }
    // Every index has its own spend key.
    EXPECT_NE(spendKeys[0], spendKeys[1]);
    EXPECT_NE(spendKeys[1], spendKeys[2]);
    // A later range continues the same sequence.
    CText second(Addresses(kScan.data(), 32, spend.data(), 33, 2, 3));
    EXPECT_EQ(std::string(second.get()), addresses[2]);
}

TEST(MwebAddresses, EmptyTextForEmptyRangesShortKeysAndBadPoints) {
    const Bytes spend = secp256k1::publicKeyFromPrivate(kSpendSecret);
    // Exactly sized heap copies, so that a read past the given length is caught under AddressSanitizer.
    auto exact = [](const Bytes& b, std::size_t n) {
        auto* p = static_cast<unsigned char*>(std::malloc(n));
        std::memcpy(p, b.data(), n);
        return std::unique_ptr<unsigned char, decltype(&std::free)>(p, &std::free);
    };
    auto shortScan = exact(kScan, 31);
    auto shortSpend = exact(spend, 32);
    Bytes notAPoint = spend;
    notAPoint[0] = 0x05;
    struct Case {
        const char* what;
        const unsigned char* scan;
        int scanLen;
        const unsigned char* spendKey;
        int spendLen;
        int from;
        int to;
    };
    const Case cases[] = {
        {"from equals end", kScan.data(), 32, spend.data(), 33, 3, 3},
        {"from above end", kScan.data(), 32, spend.data(), 33, 4, 1},
        {"scan secret of 31 bytes", shortScan.get(), 31, spend.data(), 33, 0, 2},
        {"spend key of 32 bytes", kScan.data(), 32, shortSpend.get(), 32, 0, 2},
        {"null scan secret", nullptr, 32, spend.data(), 33, 0, 2},
        {"spend key not a point", kScan.data(), 32, notAPoint.data(), 33, 0, 2},
    };
    for (const Case& c : cases) {
        CText text(Addresses(c.scan, c.scanLen, c.spendKey, c.spendLen, c.from, c.to));
        ASSERT_NE(text, nullptr) << c.what;
        EXPECT_STREQ(text.get(), "") << c.what;
    }
}

} // namespace
