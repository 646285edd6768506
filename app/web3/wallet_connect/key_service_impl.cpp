#include "web3/wallet_connect/key_service_impl.h"

#include "core/wallet_base.h"
#include "proxies/proxy_globals.h"
#include "web3/wallet_connect/wallet_connect_chains.h"

namespace qv {

namespace {

// The order in which dapps are offered an EVM account's chains.
constexpr EVMChainId kEvmKeyChains[] = {EVMChainId::ethereum, EVMChainId::bsc,      EVMChainId::polygon,
                                        EVMChainId::base,     EVMChainId::arbitrum, EVMChainId::robinhood};

} // namespace

QList<ChainKeyModel> KeyServiceImpl::getKeys(WalletBase& wallet) {
    const WalletType type = wallet.type();
    if (isEVMCompatibleChain(type)) {
        EVM* proxy = evm();
        if (!proxy)
            return {};
        ChainKeyModel key;
        for (EVMChainId chain : kEvmKeyChains)
            key.chains << EVMChainIdX::chain(chain);
        key.publicKey = proxy->getPublicKey(wallet);
        key.privateKey = proxy->getPrivateKey(wallet);
        return {key};
    }
    if (type == WalletType::solana) {
        Solana* proxy = solana();
        if (!proxy)
            return {};
        ChainKeyModel key;
        key.chains = {SolanaChainIdX::chain(SolanaChainId::mainnet),
                      SolanaChainIdX::chain(SolanaChainId::mainnetLegacy)};
        key.publicKey = proxy->getPublicKey(wallet);
        key.privateKey = wallet.privateKey().value_or(QString());
        return {key};
    }
    return {};
}

QList<ChainKeyModel> KeyServiceImpl::getKeysForChain(WalletBase& wallet) {
    std::optional<int> chainId;
    if (isEVMCompatibleChain(wallet.type())) {
        if (EVM* proxy = evm()) {
            if (const std::optional<ChainInfo> current = proxy->getCurrentChain(wallet))
                chainId = current->chainId;
        }
    }
    const QString currentChain = getChainNameSpaceAndIdBasedOnWalletType(wallet.type(), chainId);
    QList<ChainKeyModel> out;
    for (ChainKeyModel& key : getKeys(wallet)) {
        if (key.chains.contains(currentChain))
            out << std::move(key);
    }
    return out;
}

} // namespace qv
