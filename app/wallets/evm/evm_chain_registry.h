#pragma once
// The six EVM chains one engine serves: their constant records and the look-ups by chain id, wallet
// type and tag.

#include "core/crypto_currency.h"
#include "core/wallet_type.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv::evmchain {

enum class FeeType { eip1559 };

struct FeeModel {
    FeeType feeType = FeeType::eip1559;
    int nativeTransferGasLimit = 21000;
};

// Five flags that the records carry for the chains' callers; nothing in the engine reads them.
struct ChainCapabilities {
    bool supportsTokens = true;
    bool supportsNfts = true;
    bool supportsHistory = true;
    bool supportsStaking = false;
    bool supportsEnsNames = false;
};

struct ChainConfig {
    int chainId = 0;
    QString displayName;
    QString shortName;
    QString caip2Id;
    CryptoCurrency::Ptr nativeCurrency;
    ChainCapabilities capabilities;
    QStringList defaultRpcUrls;
    QStringList explorerUrls;
    FeeModel feeModel;
};

class EvmChainRegistry {
public:
    // The one shared registry, filled at its first use.
    static EvmChainRegistry& instance();

    // Registers the six chains once; a second call changes nothing.
    void initialize();

    // Records are constants compared by identity; null when unknown.
    const ChainConfig* getChainConfig(int chainId) const;
    const ChainConfig* getChainConfigByWalletType(WalletType type) const;
    const ChainConfig* getChainConfigByTag(const QString& tag) const;
    std::optional<WalletType> getWalletTypeByChainId(int chainId) const;
    QList<const ChainConfig*> getAllChains() const;
    QList<WalletType> getRegisteredWalletTypes() const;
    // Whether the currency is the native coin of one of the chains.
    bool isNativeCurrency(const CryptoCurrency& currency) const;

private:
    EvmChainRegistry();
    void registerChain(const ChainConfig* config, WalletType type, const QString& tag);

    bool m_initialized = false;
    // Insertion-ordered: the registration order is the order of the lists handed out.
    std::vector<const ChainConfig*> m_configurations;
    std::vector<std::pair<WalletType, int>> m_chainIdByWalletType;
    std::vector<std::pair<QString, int>> m_chainIdByTag;
};

} // namespace qv::evmchain
