#include "wallets/bitcoin/tx/network.h"

#include <array>

namespace qv::btc {
namespace {

// Litecoin writes P2SH with its newer script-hash version (M / Q addresses), not Bitcoin's.
constexpr Network kBitcoinMain{"bitcoinMainnet", Coin::bitcoin, false, 0x00, 0x05, 0x80, "bc", "", 0};
constexpr Network kBitcoinTest{"bitcoinTestnet", Coin::bitcoin, true, 0x6f, 0xc4, 0xef, "tb", "", 1};
constexpr Network kBitcoinReg{"bitcoinRegtest", Coin::bitcoin, true, 0x6f, 0xc4, 0xef, "bcrt", "", 1};
constexpr Network kLitecoinMain{"litecoinMainnet", Coin::litecoin, false, 0x30, 0x32, 0xb0, "ltc", "", 2};
constexpr Network kLitecoinTest{"litecoinTestnet", Coin::litecoin, true, 0x6f, 0x3a, 0xef, "tltc", "", 1};
constexpr Network kLitecoinReg{"litecoinRegtest", Coin::litecoin, true, 0x6f, 0x3a, 0xef, "rltc", "", 1};
constexpr Network kBchMain{
    "bitcoinCashMainnet", Coin::bitcoinCash, false, 0x00, 0x05, 0x80, "", "bitcoincash", 145};
constexpr Network kBchTest{"bitcoinCashTestnet", Coin::bitcoinCash, true, 0x6f, 0xc4, 0xef, "", "bchtest", 1};
constexpr Network kDogeMain{"dogecoinMainnet", Coin::dogecoin, false, 0x1e, 0x16, 0x9e, "", "", 3};
constexpr Network kDogeTest{"dogecoinTestnet", Coin::dogecoin, true, 0x71, 0xc4, 0xf1, "", "", 1};

constexpr std::array<const Network*, 10> kAll{&kBitcoinMain,  &kBitcoinTest, &kBitcoinReg, &kLitecoinMain,
                                              &kLitecoinTest, &kLitecoinReg, &kBchMain,    &kBchTest,
                                              &kDogeMain,     &kDogeTest};

} // namespace

const Network& bitcoinMainnet() {
    return kBitcoinMain;
}
const Network& bitcoinTestnet() {
    return kBitcoinTest;
}
const Network& bitcoinRegtest() {
    return kBitcoinReg;
}
const Network& litecoinMainnet() {
    return kLitecoinMain;
}
const Network& litecoinTestnet() {
    return kLitecoinTest;
}
const Network& litecoinRegtest() {
    return kLitecoinReg;
}
const Network& bitcoinCashMainnet() {
    return kBchMain;
}
const Network& bitcoinCashTestnet() {
    return kBchTest;
}
const Network& dogecoinMainnet() {
    return kDogeMain;
}
const Network& dogecoinTestnet() {
    return kDogeTest;
}

std::span<const Network* const> allNetworks() {
    return kAll;
}

const Network* networkByName(std::string_view name) {
    for (const Network* n : kAll)
        if (n->name == name)
            return n;
    return nullptr;
}

} // namespace qv::btc
