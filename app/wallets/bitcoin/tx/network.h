#pragma once
// The address parameters of the four Bitcoin-family coins (main and test networks, and the regtest
// networks the tests run local nodes on). Qt-free.

#include <cstdint>
#include <span>
#include <string_view>

namespace qv::btc {

enum class Coin { bitcoin, litecoin, bitcoinCash, dogecoin };

struct Network {
    // The stored name, e.g. "bitcoinMainnet".
    std::string_view name;
    Coin coin;
    bool isTestnet;
    std::uint8_t p2pkhVersion;
    std::uint8_t p2shVersion;
    std::uint8_t wifVersion;
    // Segwit address prefix; empty for coins without segwit.
    std::string_view bech32Hrp;
    // CashAddr prefix; empty for every coin but Bitcoin Cash.
    std::string_view cashAddrPrefix;
    // The coin-type level of a BIP-44 style path (1 on every test network).
    std::uint32_t coinType;

    bool hasSegwit() const { return !bech32Hrp.empty(); }
    bool usesCashAddr() const { return !cashAddrPrefix.empty(); }
    bool operator==(const Network& other) const { return name == other.name; }
};

const Network& bitcoinMainnet();
const Network& bitcoinTestnet();
const Network& bitcoinRegtest();
const Network& litecoinMainnet();
const Network& litecoinTestnet();
const Network& litecoinRegtest();
const Network& bitcoinCashMainnet();
const Network& bitcoinCashTestnet();
const Network& dogecoinMainnet();
const Network& dogecoinTestnet();

std::span<const Network* const> allNetworks();
// Null for a name no network has.
const Network* networkByName(std::string_view name);

} // namespace qv::btc
