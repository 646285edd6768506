#include "wallets/evm/usdt0/usdt0_config.h"

#include <array>

namespace qv::evmchain {

namespace {

struct Row {
    int chainId;
    quint32 endpointId;
    const char* oft;
    const char* token;
};

constexpr std::array<Row, 3> kRows{{
    {1, 30101, "0x6C96dE32CEa08842dcc4058c14d3aaAD7Fa41dee", "0xdac17f958d2ee523a2206206994597c13d831ec7"},
    {137, 30109, "0x6BA10300f0DC58B7a1e4c0e41f5daBb7D7829e13", "0xc2132D05D31c914a87C6611C10748AEb04B58e8F"},
    {42161, 30110, "0x14E4A1B13bf7F943c8ff7C51fb60FA964A298D92",
     "0xFd086bC7CD5C481DCC9C85ebE478A1C0b69FCbb9"},
}};

const Row* rowOf(int chainId) {
    for (const Row& row : kRows) {
        if (row.chainId == chainId)
            return &row;
    }
    return nullptr;
}

} // namespace

std::optional<quint32> USDT0Config::getEndpointId(int chainId) {
    const Row* row = rowOf(chainId);
    return row ? std::optional<quint32>(row->endpointId) : std::nullopt;
}

std::optional<QString> USDT0Config::getOftContractAddress(int chainId) {
    const Row* row = rowOf(chainId);
    return row ? std::optional<QString>(QString::fromLatin1(row->oft)) : std::nullopt;
}

std::optional<QString> USDT0Config::getUsdt0TokenAddress(int chainId) {
    const Row* row = rowOf(chainId);
    return row ? std::optional<QString>(QString::fromLatin1(row->token)) : std::nullopt;
}

bool USDT0Config::isUSDT0Token(const CryptoCurrency& currency, int chainId) {
    const auto* token = dynamic_cast<const Erc20Token*>(&currency);
    const std::optional<QString> address = getUsdt0TokenAddress(chainId);
    return token && address && token->contractAddress().toLower() == address->toLower();
}

const QList<int>& USDT0Config::chainIds() {
    static const QList<int> ids = [] {
        QList<int> out;
        for (const Row& row : kRows)
            out.append(row.chainId);
        return out;
    }();
    return ids;
}

} // namespace qv::evmchain
