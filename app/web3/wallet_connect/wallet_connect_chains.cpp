#include "web3/wallet_connect/wallet_connect_chains.h"

#include "proxies/proxy_globals.h"

#include <algorithm>

namespace qv {

int EVMChainIdX::chainId(EVMChainId id) {
    switch (id) {
    case EVMChainId::ethereum:
        return 1;
    case EVMChainId::polygon:
        return 137;
    case EVMChainId::base:
        return 8453;
    case EVMChainId::arbitrum:
        return 42161;
    case EVMChainId::bsc:
        return 56;
    case EVMChainId::robinhood:
        return 4663;
    }
    return 1;
}

namespace {

// Without the EVM family in the build there is no registry to ask; an eip155 identifier is the chain id.
QString caip2ByChainId(int chainId) {
    if (EVM* proxy = evm())
        return proxy->getCaip2ByChainId(chainId);
    return QStringLiteral("eip155:%1").arg(chainId);
}

std::optional<EVMChainId> evmChainOf(WalletType type) {
    switch (type) {
    case WalletType::ethereum:
        return EVMChainId::ethereum;
    case WalletType::polygon:
        return EVMChainId::polygon;
    case WalletType::base:
        return EVMChainId::base;
    case WalletType::arbitrum:
        return EVMChainId::arbitrum;
    case WalletType::bsc:
        return EVMChainId::bsc;
    case WalletType::robinhood:
        return EVMChainId::robinhood;
    default:
        return std::nullopt;
    }
}

} // namespace

QString EVMChainIdX::chain(EVMChainId id) {
    return caip2ByChainId(chainId(id));
}

QString SolanaChainIdX::reference(SolanaChainId id) {
    switch (id) {
    case SolanaChainId::mainnet:
        return QStringLiteral("5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp");
    case SolanaChainId::mainnetLegacy:
        return QStringLiteral("4sGjMW1sUnHzSxGspuhpqLDx6wiyjNtZ");
    case SolanaChainId::devnet:
        return QStringLiteral("EtWTRABZaYq6iMfeYKouRu166VU2xqa1");
    case SolanaChainId::testnet:
        return QStringLiteral("4uhcVJyU9pJkvQyS88uRDiswHXSCkY3z");
    }
    return {};
}

QString SolanaChainIdX::chain(SolanaChainId id) {
    return QStringLiteral("solana:") + reference(id);
}

QString methodName(EVMSupportedMethods method) {
    switch (method) {
    case EVMSupportedMethods::ethSign:
        return QStringLiteral("eth_sign");
    case EVMSupportedMethods::ethSignTransaction:
        return QStringLiteral("eth_signTransaction");
    case EVMSupportedMethods::ethSignTypedData:
        return QStringLiteral("eth_signTypedData");
    case EVMSupportedMethods::ethSignTypedDataV4:
        return QStringLiteral("eth_signTypedData_v4");
    case EVMSupportedMethods::switchChain:
        return QStringLiteral("wallet_switchEthereumChain");
    case EVMSupportedMethods::addChain:
        return QStringLiteral("wallet_addEthereumChain");
    case EVMSupportedMethods::personalSign:
        return QStringLiteral("personal_sign");
    case EVMSupportedMethods::ethSendTransaction:
        return QStringLiteral("eth_sendTransaction");
    }
    return {};
}

QString methodName(SolanaSupportedMethods method) {
    switch (method) {
    case SolanaSupportedMethods::solSignMessage:
        return QStringLiteral("solana_signMessage");
    case SolanaSupportedMethods::solSignTransaction:
        return QStringLiteral("solana_signTransaction");
    case SolanaSupportedMethods::solSignAllTransaction:
        return QStringLiteral("solana_signAllTransactions");
    }
    return {};
}

std::vector<WalletType> walletConnectCompatibleTypes() {
    return {WalletType::ethereum, WalletType::polygon,   WalletType::base,  WalletType::arbitrum,
            WalletType::bsc,      WalletType::robinhood, WalletType::solana};
}

std::vector<WalletType> evmCompatibleTypes() {
    return {WalletType::ethereum, WalletType::polygon, WalletType::base,
            WalletType::arbitrum, WalletType::bsc,     WalletType::robinhood};
}

bool isEVMCompatibleChain(WalletType type) {
    return evmChainOf(type).has_value();
}

QString getChainNameSpaceAndIdBasedOnWalletType(WalletType type, std::optional<int> chainId) {
    if (chainId)
        return caip2ByChainId(*chainId);
    if (const std::optional<EVMChainId> chain = evmChainOf(type))
        return EVMChainIdX::chain(*chain);
    if (type == WalletType::solana)
        return SolanaChainIdX::chain(SolanaChainId::mainnet);
    return {};
}

QString getChainNameBasedOnWalletType(WalletType type, std::optional<int> chainId) {
    if (type == WalletType::solana)
        return QStringLiteral("mainnet");
    EVM* proxy = evm();
    if (!proxy)
        return QStringLiteral("eth"); // the registry's answer for a chain it does not know
    return chainId ? proxy->getChainNameByChainId(*chainId) : proxy->getChainNameByWalletType(type);
}

QStringList getChainSupportedMethodsOnWalletType(WalletType type) {
    QStringList out;
    if (isEVMCompatibleChain(type)) {
        for (EVMSupportedMethods method : enumValues<EVMSupportedMethods>())
            out << methodName(method);
    } else if (type == WalletType::solana) {
        for (SolanaSupportedMethods method : enumValues<SolanaSupportedMethods>())
            out << methodName(method);
    }
    return out;
}

QString networkDisplayName(WalletType type, std::optional<int> chainId) {
    if (EVM* proxy = evm(); proxy && isEVMCompatibleChain(type)) {
        const int id = chainId ? *chainId : proxy->getChainIdByWalletType(type);
        if (const auto chain = proxy->getChainInfoByChainId(id); chain && !chain->name.isEmpty())
            return chain->name;
    }
    return walletTypeToDisplayName(type);
}

QString walletConnectCompatibleChainsLabel() {
    QStringList names;
    for (WalletType type : walletConnectCompatibleTypes())
        names << walletTypeToDisplayName(type);
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(", and ") + last;
}

QString safeSubString(const QString& text, qsizetype n) {
    return text.left(std::max<qsizetype>(n, 0));
}

} // namespace qv
