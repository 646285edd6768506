#include "wallets/evm/evm_chain_registry.h"

namespace qv::evmchain {

namespace {

ChainConfig chain(int id, const char* displayName, const char* shortName, int currencyRaw,
                  QStringList rpcUrls, const char* explorer, bool ensNames) {
    ChainConfig c;
    c.chainId = id;
    c.displayName = QString::fromUtf8(displayName);
    c.shortName = QString::fromUtf8(shortName);
    c.caip2Id = QStringLiteral("eip155:%1").arg(id);
    c.nativeCurrency = CryptoCurrency::deserialize(currencyRaw);
    c.capabilities.supportsEnsNames = ensNames;
    c.defaultRpcUrls = std::move(rpcUrls);
    c.explorerUrls = {QString::fromUtf8(explorer)};
    return c;
}

// Public endpoints kept as data only: a wallet always connects to a node of its wallet type's list.
const ChainConfig& ethereum() {
    static const ChainConfig c = chain(1, "Ethereum", "eth", 8,
                                       {"ethereum-rpc.publicnode.com", "eth.llamarpc.com", "rpc.ankr.com/eth",
                                        "cloudflare-eth.com", "eth.drpc.org", "1rpc.io"},
                                       "https://etherscan.io", true);
    return c;
}
const ChainConfig& polygon() {
    static const ChainConfig c = chain(
        137, "Polygon", "polygon", 50,
        {"polygon-rpc.com", "polygon-bor-rpc.publicnode.com", "polygon.drpc.org", "polygon.llamarpc.com"},
        "https://polygonscan.com", false);
    return c;
}
const ChainConfig& base() {
    static const ChainConfig c =
        chain(8453, "Base", "base", 104,
              {"mainnet.base.org", "base-rpc.publicnode.com", "base.llamarpc.com", "base.drpc.org"},
              "https://basescan.org", false);
    return c;
}
const ChainConfig& arbitrum() {
    static const ChainConfig c =
        chain(42161, "Arbitrum", "arbitrum", 106,
              {"arb1.arbitrum.io", "arbitrum-one-rpc.publicnode.com", "arbitrum.drpc.org"},
              "https://arbiscan.io", false);
    return c;
}
const ChainConfig& bsc() {
    static const ChainConfig c =
        chain(56, "BNB Smart Chain", "bsc", 3,
              {"bsc-dataseed.bnbchain.org", "bsc-dataseed1.defibit.io", "bsc-dataseed1.ninicoin.io",
               "bsc-rpc.publicnode.com", "bsc.drpc.org", "binance.llamarpc.com"},
              "https://bscscan.com", false);
    return c;
}
const ChainConfig& robinhood() {
    static const ChainConfig c =
        chain(4663, "Robinhood Chain", "robinhood", 111, {"rpc.mainnet.chain.robinhood.com"},
              "https://explorer.mainnet.chain.robinhood.com", false);
    return c;
}

} // namespace

EvmChainRegistry& EvmChainRegistry::instance() {
    static EvmChainRegistry registry;
    return registry;
}

EvmChainRegistry::EvmChainRegistry() {
    initialize();
}

void EvmChainRegistry::initialize() {
    if (m_initialized)
        return;
    registerChain(&ethereum(), WalletType::ethereum, QStringLiteral("ETH"));
    registerChain(&polygon(), WalletType::polygon, QStringLiteral("POL"));
    registerChain(&base(), WalletType::base, QStringLiteral("BASE"));
    registerChain(&arbitrum(), WalletType::arbitrum, QStringLiteral("ARB"));
    registerChain(&bsc(), WalletType::bsc, QStringLiteral("BSC"));
    registerChain(&robinhood(), WalletType::robinhood, QStringLiteral("ROB"));
    m_initialized = true;
}

void EvmChainRegistry::registerChain(const ChainConfig* config, WalletType type, const QString& tag) {
    m_configurations.push_back(config);
    m_chainIdByWalletType.emplace_back(type, config->chainId);
    m_chainIdByTag.emplace_back(tag.toUpper(), config->chainId);
}

const ChainConfig* EvmChainRegistry::getChainConfig(int chainId) const {
    for (const auto* c : m_configurations) {
        if (c->chainId == chainId)
            return c;
    }
    return nullptr;
}

const ChainConfig* EvmChainRegistry::getChainConfigByWalletType(WalletType type) const {
    for (const auto& [t, id] : m_chainIdByWalletType) {
        if (t == type)
            return getChainConfig(id);
    }
    return nullptr;
}

const ChainConfig* EvmChainRegistry::getChainConfigByTag(const QString& tag) const {
    const QString upper = tag.toUpper();
    for (const auto& [t, id] : m_chainIdByTag) {
        if (t == upper)
            return getChainConfig(id);
    }
    return nullptr;
}

std::optional<WalletType> EvmChainRegistry::getWalletTypeByChainId(int chainId) const {
    for (const auto& [t, id] : m_chainIdByWalletType) {
        if (id == chainId)
            return t;
    }
    return std::nullopt;
}

QList<const ChainConfig*> EvmChainRegistry::getAllChains() const {
    return QList<const ChainConfig*>(m_configurations.begin(), m_configurations.end());
}

QList<WalletType> EvmChainRegistry::getRegisteredWalletTypes() const {
    QList<WalletType> out;
    for (const auto& entry : m_chainIdByWalletType)
        out.append(entry.first);
    return out;
}

bool EvmChainRegistry::isNativeCurrency(const CryptoCurrency& currency) const {
    for (const auto* c : m_configurations) {
        if (c->nativeCurrency && c->nativeCurrency->raw() == currency.raw())
            return true;
    }
    return false;
}

} // namespace qv::evmchain
