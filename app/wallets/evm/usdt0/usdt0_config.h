#pragma once
// The chains USDT0 moves between: LayerZero endpoint id, OFT contract and token contract of each.

#include "core/erc20_token.h"

#include <QString>

#include <optional>

namespace qv::evmchain {

class USDT0Config {
public:
    static std::optional<quint32> getEndpointId(int chainId);
    static std::optional<QString> getOftContractAddress(int chainId);
    static std::optional<QString> getUsdt0TokenAddress(int chainId);
    // An ERC-20 token whose contract is the chain's USDT0 token, in any letter case; false for any other
    // currency and on a chain without USDT0.
    static bool isUSDT0Token(const CryptoCurrency& currency, int chainId);
    // The chains with a USDT0 contract, in no particular order.
    static const QList<int>& chainIds();
};

} // namespace qv::evmchain
