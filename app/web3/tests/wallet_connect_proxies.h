#pragma once
// Stand-ins for the EVM and Solana proxies in the WalletConnect tests: chain questions go to the real EVM
// proxy's registry (plus chains a test adds), addresses, keys and the selected chain come from the
// wallet's script; everything else fails the test.

#include "proxies/proxy_globals.h"
#include "proxies/proxy_records.h"
#include "wallets/evm/proxy/qv_evm.h"

#include "stub_wallet.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace qv::test {

[[noreturn]] inline void unused(const char* what) {
    ADD_FAILURE() << what << " is not used by the WalletConnect vocabulary";
    throw std::logic_error(what);
}

// A wallet whose address, key material and selected chain the test sets.
class ScriptedKeyWallet : public StubWallet {
public:
    ScriptedKeyWallet(WalletType type, std::optional<HardwareWalletType> hardware = std::nullopt)
        : StubWallet(walletInfoFor(QStringLiteral("keys"), type), nullptr, type, hardware) {}

    QString address;
    std::optional<QString> key;
    std::optional<int> selectedChain;

    std::optional<QString> privateKey() const override { return key; }
};

inline ScriptedKeyWallet& scripted(WalletBase& wallet) {
    auto* scriptedWallet = dynamic_cast<ScriptedKeyWallet*>(&wallet);
    if (!scriptedWallet)
        unused("a wallet without a script");
    return *scriptedWallet;
}

class RegistryEvmProxy : public EVM {
public:
    // Chains the real registry does not hold: id -> name, with an eip155 identifier.
    std::map<int, QString> extraChains;

    std::optional<ChainInfo> getCurrentChain(WalletBase& wallet) override {
        const std::optional<int> id = scripted(wallet).selectedChain;
        return id ? getChainInfoByChainId(*id) : std::nullopt;
    }
    std::optional<ChainInfo> getChainInfoByChainId(int chainId) override {
        if (const auto extra = extraChains.find(chainId); extra != extraChains.end())
            return ChainInfo{chainId, extra->second, nullptr};
        return m_registry.getChainInfoByChainId(chainId);
    }
    int getChainIdByWalletType(WalletType type) override { return m_registry.getChainIdByWalletType(type); }
    QString getChainNameByChainId(int chainId) override { return m_registry.getChainNameByChainId(chainId); }
    QString getChainNameByWalletType(WalletType type) override {
        return m_registry.getChainNameByWalletType(type);
    }
    QString getCaip2ByChainId(int chainId) override {
        if (extraChains.count(chainId))
            return QStringLiteral("eip155:%1").arg(chainId);
        return m_registry.getCaip2ByChainId(chainId);
    }
    // As the engine answers: the address in lower case, the key of the credentials or nothing.
    QString getPublicKey(WalletBase& wallet) override { return scripted(wallet).address.toLower(); }
    QString getPrivateKey(WalletBase& wallet) override { return scripted(wallet).key.value_or(QString()); }

    std::unique_ptr<WalletService> createEVMChainWalletService(WalletType, bool) override {
        unused("createEVMChainWalletService");
    }
    std::optional<int> getSelectedChainId(WalletBase&) override { unused("getSelectedChainId"); }
    QCoro::Task<void> selectChain(WalletBase&, int, std::shared_ptr<Node>) override { unused("selectChain"); }
    QList<ChainInfo> getAllChains() override { unused("getAllChains"); }
    std::optional<WalletType> getWalletTypeByChainId(int) override { unused("getWalletTypeByChainId"); }
    std::optional<int> getChainIdByTag(const QString&) override { unused("getChainIdByTag"); }
    std::optional<int> getChainIdByTitle(const QString&) override { unused("getChainIdByTitle"); }
    QString getTokenNameByWalletType(WalletType) override { unused("getTokenNameByWalletType"); }
    std::optional<QString> getExplorerUrlForChainId(int) override { unused("getExplorerUrlForChainId"); }
    std::optional<QString> getMoralisChainName(WalletBase&) override { unused("getMoralisChainName"); }
    QString getAddress(WalletBase&) override { unused("getAddress"); }
    QStringList getDefaultTokenContractAddresses(WalletBase&) override {
        unused("getDefaultTokenContractAddresses");
    }
    QStringList getDefaultTokenSymbols(WalletBase&) override { unused("getDefaultTokenSymbols"); }
    QList<std::shared_ptr<Erc20Token>> getDefaultTokensByChainId(int) override {
        unused("getDefaultTokensByChainId");
    }
    bool isTokenAlreadyAdded(WalletBase&, const QString&) override { unused("isTokenAlreadyAdded"); }
    QCoro::Task<std::shared_ptr<Erc20Token>> getErc20Token(WalletBase&, QString) override {
        unused("getErc20Token");
    }
    QList<std::shared_ptr<Erc20Token>> walletTokens(WalletBase&) override { unused("walletTokens"); }
    QCoro::Task<void> addErc20Token(WalletBase&, std::shared_ptr<const Erc20Token>) override {
        unused("addErc20Token");
    }
    QCoro::Task<void> deleteErc20Token(WalletBase&, std::shared_ptr<const Erc20Token>) override {
        unused("deleteErc20Token");
    }
    QCoro::Task<void> removeTokenTransactionsInHistory(WalletBase&,
                                                       std::shared_ptr<const Erc20Token>) override {
        unused("removeTokenTransactionsInHistory");
    }
    EvmTokenCheckServices tokenCheckServices() override { unused("tokenCheckServices"); }
    QCoro::Task<void> discoverAndAddWalletTokens(WalletBase&, TokenUsdPrice) override {
        unused("discoverAndAddWalletTokens");
    }
    CryptoCurrency::Ptr assetOfTransaction(WalletBase&, const TransactionInfo&) override {
        unused("assetOfTransaction");
    }
    bool isUSDT0Token(WalletBase&, const CryptoCurrency&) override { unused("isUSDT0Token"); }
    std::shared_ptr<WalletCredentials>
    createEVMNewWalletCredentials(std::optional<QString>, QString, std::optional<QString>, QString) override {
        unused("createEVMNewWalletCredentials");
    }
    std::shared_ptr<WalletCredentials>
    createEVMRestoreWalletFromSeedCredentials(QString, QString, std::optional<QString>, QString) override {
        unused("createEVMRestoreWalletFromSeedCredentials");
    }
    std::shared_ptr<WalletCredentials> createEVMRestoreWalletFromPrivateKey(QString, QString,
                                                                            QString) override {
        unused("createEVMRestoreWalletFromPrivateKey");
    }
    std::shared_ptr<TransactionCredentials> createEVMTransactionCredentials(const SendOutputs&,
                                                                            CryptoCurrency::Ptr,
                                                                            const TransactionPriority*,
                                                                            bool) override {
        unused("createEVMTransactionCredentials");
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTokenApproval(WalletBase&, Money, QString, const TransactionPriority*, bool) override {
        unused("createTokenApproval");
    }
    QCoro::Task<std::optional<BigInt>> getAllowance(WalletBase&, QString, QString) override {
        unused("getAllowance");
    }
    QCoro::Task<bool> isApprovalRequired(WalletBase&, QString, QString, BigInt) override {
        unused("isApprovalRequired");
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createRawCallDataTransaction(WalletBase&, QString, QString, Money, const TransactionPriority*,
                                 std::optional<QString>, std::optional<BigInt>, bool) override {
        unused("createRawCallDataTransaction");
    }
    std::shared_ptr<TransactionInfo> getTransactionInfo(Money, int, std::optional<QString>, QDateTime, Money,
                                                        QString, QString) override {
        unused("getTransactionInfo");
    }
    QCoro::Task<std::optional<bool>> getTransactionReceipt(WalletBase&, QString) override {
        unused("getTransactionReceipt");
    }
    bool historyHasMore(WalletBase&) override { unused("historyHasMore"); }
    EvmHistoryStatus historyStatus(WalletBase&) override { unused("historyStatus"); }
    void updateScanProviderUsageState(WalletBase&, bool) override { unused("updateScanProviderUsageState"); }
    QCoro::Task<std::optional<EvmWalletConnectFeeQuote>>
    getWCBufferedFeeQuote(WalletBase&, const TransactionPriority&) override {
        unused("getWCBufferedFeeQuote");
    }
    QCoro::Task<void> updateEstimatedFeesParams(WalletBase&, const TransactionPriority*) override {
        unused("updateEstimatedFeesParams");
    }
    std::optional<QString> nativeTxEstimatedFee(WalletBase&) override { unused("nativeTxEstimatedFee"); }
    std::optional<QString> erc20TxEstimatedFee(WalletBase&) override { unused("erc20TxEstimatedFee"); }
    QCoro::Task<std::optional<BigInt>> getDEuroSavingsBalance(WalletBase&) override {
        unused("getDEuroSavingsBalance");
    }
    QCoro::Task<std::optional<BigInt>> getDEuroSavingsV1Balance(WalletBase&) override {
        unused("getDEuroSavingsV1Balance");
    }
    QCoro::Task<std::optional<BigInt>> getDEuroAccruedInterest(WalletBase&) override {
        unused("getDEuroAccruedInterest");
    }
    QCoro::Task<std::optional<BigInt>> getDEuroSavingsApproved(WalletBase&) override {
        unused("getDEuroSavingsApproved");
    }
    QCoro::Task<std::optional<BigInt>> getDEuroInterestRate(WalletBase&) override {
        unused("getDEuroInterestRate");
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>> enableDEuroSaving(WalletBase&,
                                                                       const TransactionPriority*) override {
        unused("enableDEuroSaving");
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>> addDEuroSaving(WalletBase&, BigInt,
                                                                    const TransactionPriority*) override {
        unused("addDEuroSaving");
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>> removeDEuroSaving(WalletBase&, BigInt,
                                                                       const TransactionPriority*) override {
        unused("removeDEuroSaving");
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    reinvestDEuroInterest(WalletBase&, const TransactionPriority*) override {
        unused("reinvestDEuroInterest");
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    withdrawDEuroSavingV1(WalletBase&, const TransactionPriority*) override {
        unused("withdrawDEuroSavingV1");
    }
    QList<ChainInfo> getUSDT0DestinationChains(WalletBase&) override { unused("getUSDT0DestinationChains"); }
    QCoro::Task<BridgeQuote> quoteUSDT0Transfer(WalletBase&, BigInt, int, QString, int) override {
        unused("quoteUSDT0Transfer");
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>> executeUSDT0Transfer(WalletBase&, BigInt, int,
                                                                          const TransactionPriority*,
                                              BridgeQuote, QString, int, std::shared_ptr<const Erc20Token>,
                                              bool) override {
        unused("executeUSDT0Transfer");
    }
    std::shared_ptr<WalletCredentials> createEVMHardwareWalletCredentials(const HardwareAccountData&,
                                                                          QString) override {
        unused("createEVMHardwareWalletCredentials");
    }
    std::shared_ptr<HardwareWalletService>
    getLedgerHardwareWalletService(std::shared_ptr<LedgerConnection>) override {
        unused("getLedgerHardwareWalletService");
    }
    std::shared_ptr<HardwareWalletService>
    getBitboxHardwareWalletService(std::shared_ptr<BitboxManager>) override {
        unused("getBitboxHardwareWalletService");
    }
    std::shared_ptr<HardwareWalletService>
    getTrezorHardwareWalletService(std::shared_ptr<TrezorConnect>) override {
        unused("getTrezorHardwareWalletService");
    }
    void setHardwareWalletService(WalletBase&, std::shared_ptr<HardwareWalletService>) override {
        unused("setHardwareWalletService");
    }

private:
    QVEVM m_registry;
};

class AddressSolanaProxy : public Solana {
public:
    QString getPublicKey(WalletBase& wallet) override { return scripted(wallet).address; }

    std::unique_ptr<WalletService> createSolanaWalletService(bool) override {
        unused("createSolanaWalletService");
    }
    std::shared_ptr<WalletCredentials> createSolanaNewWalletCredentials(std::optional<QString>, QString,
                                                                        std::optional<QString>,
                                                                        QString) override {
        unused("createSolanaNewWalletCredentials");
    }
    std::shared_ptr<WalletCredentials>
    createSolanaRestoreWalletFromSeedCredentials(QString, QString, std::optional<QString>, QString) override {
        unused("createSolanaRestoreWalletFromSeedCredentials");
    }
    std::shared_ptr<WalletCredentials> createSolanaRestoreWalletFromPrivateKey(QString, QString,
                                                                               QString) override {
        unused("createSolanaRestoreWalletFromPrivateKey");
    }
    std::shared_ptr<TransactionCredentials> createSolanaTransactionCredentials(const SendOutputs&,
                                                                               CryptoCurrency::Ptr) override {
        unused("createSolanaTransactionCredentials");
    }
    std::shared_ptr<TransactionInfo> getTransactionInfo(Money, QDateTime, TransactionDirection, Money,
                                                        QString, QString, bool, QString) override {
        unused("getTransactionInfo");
    }
    std::optional<Money> estimatedFee(WalletBase&) override { unused("estimatedFee"); }
    QCoro::Task<void> updateTokenBalances(WalletBase&, QStringList) override {
        unused("updateTokenBalances");
    }
    QCoro::Task<void> pollForTransaction(WalletBase&, QString) override { unused("pollForTransaction"); }
    QCoro::Task<std::shared_ptr<PendingTransaction>> sendNFT(WalletBase&, QString, QString,
                                                             QString) override {
        unused("sendNFT");
    }
    QCoro::Task<std::optional<SolanaNFTMetadata>> getNFTOnChainMetadata(WalletBase&, QString) override {
        unused("getNFTOnChainMetadata");
    }
    QList<std::shared_ptr<SPLToken>> getDefaultSPLTokens() override { unused("getDefaultSPLTokens"); }
    QStringList getDefaultTokenContractAddresses() override { unused("getDefaultTokenContractAddresses"); }
    QStringList getDefaultTokenSymbols() override { unused("getDefaultTokenSymbols"); }
    QCoro::Task<std::shared_ptr<SPLToken>> getSPLToken(WalletBase&, QString) override {
        unused("getSPLToken");
    }
    QCoro::Task<void> addSPLToken(WalletBase&, CryptoCurrency::Ptr, QString) override {
        unused("addSPLToken");
    }
    QCoro::Task<void> deleteSPLToken(WalletBase&, CryptoCurrency::Ptr) override { unused("deleteSPLToken"); }
    bool isTokenAlreadyAdded(WalletBase&, const QString&) override { unused("isTokenAlreadyAdded"); }
    QCoro::Task<QStringList> heldTokenMints(WalletBase&) override { unused("heldTokenMints"); }
    QCoro::Task<std::optional<bool>> isTokenVerifiedOnJupiter(WalletBase&, QString) override {
        unused("isTokenVerifiedOnJupiter");
    }
    CryptoCurrency::Ptr assetOfTransaction(WalletBase&, const TransactionInfo&) override {
        unused("assetOfTransaction");
    }
    QString getTokenAddress(const CryptoCurrency&) override { unused("getTokenAddress"); }
    std::optional<QList<int>> getValidationLength(const CryptoCurrency&) override {
        unused("getValidationLength");
    }
    QList<CryptoCurrency::Ptr> walletTokens(WalletBase&) override { unused("walletTokens"); }
    QCoro::Task<void> discoverAndAddWalletTokens(WalletBase&, TokenUsdPrice) override {
        unused("discoverAndAddWalletTokens");
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    signAndPrepareJupiterSwapTransaction(WalletBase&, QString, QString, Money, Money,
                                         std::shared_ptr<JupiterSwapExecution>) override {
        unused("signAndPrepareJupiterSwapTransaction");
    }
};

} // namespace qv::test
