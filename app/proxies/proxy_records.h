#pragma once
// The plain values the proxies hand out; engine types never cross the proxy interfaces.

#include "core/big_int.h"
#include "core/crypto_currency.h"
#include "core/subaddress.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace qv {

// One EVM chain as the application sees it. Identity is the chain id alone: a renamed chain or a
// re-tagged native currency is still the same chain.
struct ChainInfo {
    int chainId = 0;
    QString name;
    CryptoCurrency::Ptr nativeCurrency;

    bool operator==(const ChainInfo& other) const { return chainId == other.chainId; }
};

struct ChainInfoHash {
    std::size_t operator()(const ChainInfo& info) const noexcept { return std::hash<int>{}(info.chainId); }
};

// One account of a wallet; balance is already formatted.
struct Account {
    int id = 0; // the account index
    QString label;
    QString balance;
    bool operator==(const Account&) const = default;
};

// Subaddress (one Monero subaddress) is the wallet model's record, shared with the Monero engine.

// One receive address of a Bitcoin-family wallet for the address lists.
struct ElectrumSubAddress {
    int id = 0; // the derivation index
    std::optional<QString> name;
    QString address;
    int txCount = 0;
    qint64 balance = 0; // base units
    bool isHidden = false;
    QString derivationPath;
    bool isLegacyDerivation = false;
};

// The fee data an EVM engine buffered for a WalletConnect request, in wei.
struct EvmWalletConnectFeeQuote {
    BigInt maxFeePerGas;
    BigInt maxPriorityFeePerGas;
    std::optional<BigInt> baseFeePerGas;
};

// The fee of a cross-chain USDT0 transfer, in base units.
struct BridgeQuote {
    BigInt nativeFee;
    BigInt lzTokenFee;
};

struct SolanaNFTMetadata {
    QString name;
    QString symbol;
    QString uri;
    std::optional<QString> imageUrl;
};

class ZcashNetworkType {
public:
    // "testnet" or "regtest" in any letter case; null and anything else is not a dev network.
    static bool isDevNetwork(const std::optional<QString>& network) {
        if (!network)
            return false;
        const QString lower = network->toLower();
        return lower == QLatin1String("testnet") || lower == QLatin1String("regtest");
    }
};

} // namespace qv
