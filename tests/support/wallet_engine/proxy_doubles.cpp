#include "proxy_doubles.h"

#include "qvcommon/encoding.h"

#include "core/qova_exception.h"
#include "core/spl_token.h"
#include "core/state_error.h"
#include "core/transaction_priority.h"
#include "core/wallet_info.h"

#include <set>
#include <stdexcept>

namespace qv::test {

namespace {

[[noreturn]] void notInDouble(const char* what) {
    throw UnimplementedError(QStringLiteral("The proxy double does not offer ") + QString::fromLatin1(what));
}

std::shared_ptr<WalletEngineDouble> engine() {
    std::shared_ptr<WalletEngineDouble>& e = proxyEngine();
    if (!e)
        e = std::make_shared<WalletEngineDouble>();
    return e;
}

std::shared_ptr<DoubleCredentials> credentials(const char* builder, QString name,
                                               std::optional<QString> passphrase, QString password) {
    auto c = std::make_shared<DoubleCredentials>();
    c->builder = QString::fromLatin1(builder);
    c->name = std::move(name);
    c->passphrase = std::move(passphrase);
    c->password = std::move(password);
    return c;
}

std::shared_ptr<DoubleCredentials> seedCredentials(const char* builder, std::optional<QString> mnemonic,
                                                   QString name, std::optional<QString> passphrase,
                                                   QString password) {
    auto c = credentials(builder, std::move(name), std::move(passphrase), std::move(password));
    c->mnemonic = std::move(mnemonic);
    return c;
}

std::shared_ptr<DoubleCredentials> keyCredentials(const char* builder, QString name, QString password,
                                                  QString privateKey) {
    auto c = credentials(builder, std::move(name), std::nullopt, std::move(password));
    c->privateKey = std::move(privateKey);
    return c;
}

DerivationInfo row(DerivationType type, const char* path, const char* script, const char* description) {
    DerivationInfo d;
    d.derivationType = type;
    d.derivationPath = QString::fromLatin1(path);
    d.scriptType = QString::fromLatin1(script);
    d.description = QString::fromLatin1(description);
    return d;
}

class DogeCoinProxyDouble : public DogeCoin {
public:
    std::unique_ptr<WalletService> createDogeCoinWalletService(std::shared_ptr<qvbox::Box>, bool) override {
        return engine()->service(WalletType::dogecoin);
    }
    std::shared_ptr<WalletCredentials> createDogeCoinNewWalletCredentials(std::optional<QString> mnemonic,
                                                                          QString name,
                                                                          std::optional<QString> passphrase,
                                                                          QString password) override {
        return seedCredentials("createDogeCoinNewWalletCredentials", mnemonic, name, passphrase, password);
    }
    std::shared_ptr<WalletCredentials> createDogeCoinRestoreWalletFromSeedCredentials(
        QString mnemonic, QString name, std::optional<QString> passphrase, QString password) override {
        return seedCredentials("createDogeCoinRestoreWalletFromSeedCredentials", mnemonic, name, passphrase,
                               password);
    }
};

class BitcoinCashProxyDouble : public BitcoinCash {
public:
    std::unique_ptr<WalletService> createBitcoinCashWalletService(std::shared_ptr<qvbox::Box>,
                                                                  bool) override {
        return engine()->service(WalletType::bitcoinCash);
    }
    std::shared_ptr<WalletCredentials>
    createBitcoinCashNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                          std::optional<QString> passphrase, QString password) override {
        return seedCredentials("createBitcoinCashNewWalletCredentials", mnemonic, name, passphrase, password);
    }
    std::shared_ptr<WalletCredentials> createBitcoinCashRestoreWalletFromSeedCredentials(
        QString mnemonic, QString name, std::optional<QString> passphrase, QString password) override {
        return seedCredentials("createBitcoinCashRestoreWalletFromSeedCredentials", mnemonic, name,
                               passphrase, password);
    }
};

class ZcashProxyDouble : public Zcash, public ZcashScript {
public:
    bool orchardMigratable(WalletBase&) override { return ZcashScript::orchardMigratable.get(); }
    void setDatabasePassword(std::optional<QString>) override {}
    bool ironwoodActive(WalletBase&) override { return ZcashScript::ironwoodActive.get(); }
    std::unique_ptr<WalletService> createZcashWalletService() override {
        return engine()->service(WalletType::zcash);
    }
    std::shared_ptr<WalletCredentials> createZcashNewWalletCredentials(std::optional<QString> mnemonic,
                                                                       QString name, int networkNumber,
                                                                       std::optional<QString> passphrase,
                                                                       QString password) override {
        auto c = seedCredentials("createZcashNewWalletCredentials", mnemonic, name, passphrase, password);
        c->networkNumber = networkNumber;
        return c;
    }
    std::shared_ptr<WalletCredentials>
    createZcashRestoreWalletFromSeedCredentials(int height, QString mnemonic, QString name, int networkNumber,
                                                std::optional<QString> passphrase,
                                                QString password) override {
        auto c = seedCredentials("createZcashRestoreWalletFromSeedCredentials", mnemonic, name, passphrase,
                                 password);
        c->height = height;
        c->networkNumber = networkNumber;
        return c;
    }
    std::shared_ptr<WalletCredentials> createZcashRestoreWalletFromPrivateKey(int height, QString name,
                                                                              QString password,
                                                                              QString privateKey) override {
        auto c = keyCredentials("createZcashRestoreWalletFromPrivateKey", name, password, privateKey);
        c->height = height;
        c->networkNumber = 0;
        return c;
    }
    std::shared_ptr<TransactionCredentials>
    createZcashTransactionCredentials(const SendOutputs& outputs) override {
        auto c = std::make_shared<RecordedTransactionCredentials>();
        c->builder = QStringLiteral("createZcashTransactionCredentials");
        c->outputs = outputs;
        return c;
    }
    QList<QPair<QString, QString>> getKeys(WalletBase&) override {
        if (!keys)
            notInDouble("getKeys");
        return *keys;
    }
    QCoro::Task<std::optional<int>> getBirthHeight(WalletBase&) override {
        // A copy: QCoro moves from a member named alone here.
        co_return std::optional<int>(birthHeight);
    }
    ReceivePageOption getSelectedAddressType(WalletBase&) override {
        if (!selectedAddressType)
            notInDouble("getSelectedAddressType");
        return *selectedAddressType;
    }
    bool hasSelectedTransparentAddress(WalletBase&) override {
        if (!selectedAddressType)
            notInDouble("hasSelectedTransparentAddress");
        return selectedAddressType->description == QLatin1String("Disposable");
    }
    QCoro::Task<void> setAddressType(WalletBase&, ReceivePageOption option) override {
        if (!selectedAddressType)
            notInDouble("setAddressType");
        selectedAddressType = std::move(option);
        co_return;
    }
    QList<QPair<QString, QString>> getAddressInfos(WalletBase&) override {
        if (!selectedAddressType)
            notInDouble("getAddressInfos");
        return addressInfos;
    }
};

class EvmProxyDouble : public EVM, public TokenFamilyScript, public EvmChainScript {
public:
    std::unique_ptr<WalletService> createEVMChainWalletService(WalletType type, bool) override {
        return engine()->service(type);
    }
    // The wallet's own selection, else the observable one a test sets for every wallet.
    std::optional<int> getSelectedChainId(WalletBase& wallet) override {
        const auto found = selectedChains.find(&wallet);
        return found == selectedChains.end() ? selectedChainId.get() : std::optional<int>(found->second);
    }
    std::optional<ChainInfo> getCurrentChain(WalletBase&) override { return std::nullopt; }
    QCoro::Task<void> selectChain(WalletBase& wallet, int chainId, std::shared_ptr<Node>) override {
        if (selectFailure)
            throw QovaException(*selectFailure);
        selections.append(chainId);
        selectedChains[&wallet] = chainId;
        co_return;
    }
    QList<ChainInfo> getAllChains() override { return chains; }
    std::optional<NodeCall> getWeb3Client(WalletBase&) override { return nodeCall; }
    std::optional<ChainInfo> getChainInfoByChainId(int chainId) override {
        for (const ChainInfo& chain : chains) {
            if (chain.chainId == chainId)
                return chain;
        }
        return std::nullopt;
    }
    int getChainIdByWalletType(WalletType type) override {
        switch (type) {
        case WalletType::polygon:
            return 137;
        case WalletType::base:
            return 8453;
        case WalletType::arbitrum:
            return 42161;
        case WalletType::bsc:
            return 56;
        default:
            return 1;
        }
    }
    std::optional<WalletType> getWalletTypeByChainId(int chainId) override {
        for (WalletType t : {WalletType::ethereum, WalletType::polygon, WalletType::base,
                             WalletType::arbitrum, WalletType::bsc}) {
            if (getChainIdByWalletType(t) == chainId)
                return t;
        }
        return std::nullopt;
    }
    std::optional<int> getChainIdByTag(const QString&) override { return std::nullopt; }
    std::optional<int> getChainIdByTitle(const QString&) override { return std::nullopt; }
    QString getChainNameByChainId(int) override { return QStringLiteral("eth"); }
    QString getChainNameByWalletType(WalletType) override { return QStringLiteral("eth"); }
    QString getTokenNameByWalletType(WalletType) override { return QStringLiteral("ETH"); }
    QString getCaip2ByChainId(int) override { return QStringLiteral("eip155:1"); }
    std::optional<QString> getExplorerUrlForChainId(int chainId) override {
        return explorerUrl ? explorerUrl(chainId) : std::nullopt;
    }
    std::optional<QString> getMoralisChainName(WalletBase&) override { return std::nullopt; }
    QString getPublicKey(WalletBase&) override { notInDouble("getPublicKey"); }
    QString getPrivateKey(WalletBase&) override { notInDouble("getPrivateKey"); }
    QString getAddress(WalletBase& wallet) override { return wallet.walletAddresses().address(); }
    QStringList getDefaultTokenContractAddresses(WalletBase&) override { return {}; }
    QStringList getDefaultTokenSymbols(WalletBase&) override { return {}; }
    QList<std::shared_ptr<Erc20Token>> getDefaultTokensByChainId(int chainId) override {
        return defaultTokensByChainId ? defaultTokensByChainId(chainId)
                                      : QList<std::shared_ptr<Erc20Token>>{};
    }
    bool isTokenAlreadyAdded(WalletBase&, const QString&) override { return false; }
    QCoro::Task<std::shared_ptr<Erc20Token>> getErc20Token(WalletBase&, QString) override {
        notInDouble("getErc20Token");
    }
    QList<std::shared_ptr<Erc20Token>> walletTokens(WalletBase& wallet) override {
        ++walletTokenReads;
        QList<std::shared_ptr<Erc20Token>> out;
        if (TokenFamilyScript::walletTokens)
            for (const CryptoCurrency::Ptr& token : TokenFamilyScript::walletTokens(wallet))
                if (auto erc20 = std::const_pointer_cast<Erc20Token>(std::dynamic_pointer_cast<const Erc20Token>(token)))
                    out << erc20;
        return out;
    }
    QCoro::Task<void> addErc20Token(WalletBase&, std::shared_ptr<const Erc20Token>) override {
        notInDouble("addErc20Token");
    }
    QCoro::Task<void> deleteErc20Token(WalletBase&, std::shared_ptr<const Erc20Token>) override {
        notInDouble("deleteErc20Token");
    }
    QCoro::Task<void> removeTokenTransactionsInHistory(WalletBase&, std::shared_ptr<const Erc20Token>) override {
        notInDouble("removeTokenTransactionsInHistory");
    }
    EvmTokenCheckServices tokenCheckServices() override { return {}; }
    QCoro::Task<void> discoverAndAddWalletTokens(WalletBase&, TokenUsdPrice) override { co_return; }
    CryptoCurrency::Ptr assetOfTransaction(WalletBase& wallet, const TransactionInfo& tx) override {
        if (!TokenFamilyScript::assetOfTransaction)
            notInDouble("assetOfTransaction");
        return TokenFamilyScript::assetOfTransaction(wallet, tx);
    }
    bool isUSDT0Token(WalletBase&, const CryptoCurrency& currency) override {
        return usdt0Tokens && usdt0Tokens(currency);
    }
    std::shared_ptr<WalletCredentials> createEVMNewWalletCredentials(std::optional<QString> mnemonic,
                                                                     QString name,
                                                                     std::optional<QString> passphrase,
                                                                     QString password) override {
        return seedCredentials("createEVMNewWalletCredentials", mnemonic, name, passphrase, password);
    }
    std::shared_ptr<WalletCredentials>
    createEVMRestoreWalletFromSeedCredentials(QString mnemonic, QString name,
                                              std::optional<QString> passphrase, QString password) override {
        return seedCredentials("createEVMRestoreWalletFromSeedCredentials", mnemonic, name, passphrase,
                               password);
    }
    std::shared_ptr<WalletCredentials> createEVMRestoreWalletFromPrivateKey(QString name, QString password,
                                                                            QString privateKey) override {
        return keyCredentials("createEVMRestoreWalletFromPrivateKey", name, password, privateKey);
    }
    std::shared_ptr<TransactionCredentials>
    createEVMTransactionCredentials(const SendOutputs& outputs, CryptoCurrency::Ptr currency,
                                    const TransactionPriority* priority, bool protection) override {
        auto c = std::make_shared<RecordedTransactionCredentials>();
        c->builder = QStringLiteral("createEVMTransactionCredentials");
        c->outputs = outputs;
        c->currency = std::move(currency);
        c->priority = priority;
        c->useBlinkProtection = protection;
        return c;
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTokenApproval(WalletBase&, Money, QString, const TransactionPriority*, bool) override {
        notInDouble("createTokenApproval");
    }
    QCoro::Task<std::optional<BigInt>> getAllowance(WalletBase&, QString, QString) override {
        notInDouble("getAllowance");
    }
    QCoro::Task<bool> isApprovalRequired(WalletBase&, QString, QString, BigInt) override {
        notInDouble("isApprovalRequired");
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createRawCallDataTransaction(WalletBase&, QString, QString, Money, const TransactionPriority*,
                                 std::optional<QString>, std::optional<BigInt>, bool) override {
        notInDouble("createRawCallDataTransaction");
    }
    std::shared_ptr<TransactionInfo> getTransactionInfo(Money, int, std::optional<QString>, QDateTime, Money,
                                                        QString, QString) override {
        notInDouble("getTransactionInfo");
    }
    QCoro::Task<std::optional<bool>> getTransactionReceipt(WalletBase&, QString) override {
        co_return std::nullopt;
    }
    bool historyHasMore(WalletBase&) override { return scriptedHistoryHasMore; }
    EvmHistoryStatus historyStatus(WalletBase&) override {
        return scriptedHistoryStatus.value_or(EvmHistoryStatus::idle);
    }
    void updateScanProviderUsageState(WalletBase& wallet, bool enabled) override {
        scanProviderUpdates.append({&wallet, enabled});
    }
    QCoro::Task<std::optional<EvmWalletConnectFeeQuote>>
    getWCBufferedFeeQuote(WalletBase&, const TransactionPriority&) override {
        co_return std::nullopt;
    }
    QCoro::Task<void> updateEstimatedFeesParams(WalletBase&, const TransactionPriority* priority) override {
        feeRefreshes.append(priority);
        reactive::runInAction([&] {
            nativeFeeShown.set(scriptedNativeFee);
            tokenFeeShown.set(scriptedTokenFee);
        });
        co_return;
    }
    std::optional<QString> nativeTxEstimatedFee(WalletBase&) override { return nativeFeeShown.get(); }
    std::optional<QString> erc20TxEstimatedFee(WalletBase&) override { return tokenFeeShown.get(); }
    // The double's wallets are never on Ethereum's savings: every dEuro read is null.
    QCoro::Task<std::optional<BigInt>> getDEuroSavingsBalance(WalletBase&) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BigInt>> getDEuroSavingsV1Balance(WalletBase&) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BigInt>> getDEuroAccruedInterest(WalletBase&) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BigInt>> getDEuroSavingsApproved(WalletBase&) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BigInt>> getDEuroInterestRate(WalletBase&) override { co_return std::nullopt; }
    QCoro::Task<std::shared_ptr<PendingTransaction>> enableDEuroSaving(WalletBase&,
                                                                       const TransactionPriority*) override {
        co_return std::shared_ptr<PendingTransaction>();
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>> addDEuroSaving(WalletBase&, BigInt,
                                                                    const TransactionPriority*) override {
        co_return std::shared_ptr<PendingTransaction>();
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>> removeDEuroSaving(WalletBase&, BigInt,
                                                                       const TransactionPriority*) override {
        co_return std::shared_ptr<PendingTransaction>();
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    reinvestDEuroInterest(WalletBase&, const TransactionPriority*) override {
        co_return std::shared_ptr<PendingTransaction>();
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    withdrawDEuroSavingV1(WalletBase&, const TransactionPriority*) override {
        co_return std::shared_ptr<PendingTransaction>();
    }
    QList<ChainInfo> getUSDT0DestinationChains(WalletBase&) override { return {}; }
    QCoro::Task<BridgeQuote> quoteUSDT0Transfer(WalletBase&, BigInt, int, QString, int) override {
        notInDouble("quoteUSDT0Transfer");
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>> executeUSDT0Transfer(WalletBase&, BigInt, int,
                                                                          const TransactionPriority*,
                                              BridgeQuote, QString, int, std::shared_ptr<const Erc20Token>,
                                              bool) override {
        notInDouble("executeUSDT0Transfer");
    }
    std::shared_ptr<WalletCredentials> createEVMHardwareWalletCredentials(const HardwareAccountData&,
                                                                          QString) override {
        notInDouble("createEVMHardwareWalletCredentials");
    }
    std::shared_ptr<HardwareWalletService>
    getLedgerHardwareWalletService(std::shared_ptr<LedgerConnection>) override {
        notInDouble("getLedgerHardwareWalletService");
    }
    std::shared_ptr<HardwareWalletService>
    getBitboxHardwareWalletService(std::shared_ptr<BitboxManager>) override {
        notInDouble("getBitboxHardwareWalletService");
    }
    std::shared_ptr<HardwareWalletService>
    getTrezorHardwareWalletService(std::shared_ptr<TrezorConnect>) override {
        notInDouble("getTrezorHardwareWalletService");
    }
    void setHardwareWalletService(WalletBase&, std::shared_ptr<HardwareWalletService>) override {
        notInDouble("setHardwareWalletService");
    }
};

class SolanaProxyDouble : public Solana, public TokenFamilyScript {
public:
    std::unique_ptr<WalletService> createSolanaWalletService(bool) override {
        return engine()->service(WalletType::solana);
    }
    QString getPublicKey(WalletBase& wallet) override { return wallet.walletAddresses().address(); }
    std::shared_ptr<WalletCredentials> createSolanaNewWalletCredentials(std::optional<QString> mnemonic,
                                                                        QString name,
                                                                        std::optional<QString> passphrase,
                                                                        QString password) override {
        return seedCredentials("createSolanaNewWalletCredentials", mnemonic, name, passphrase, password);
    }
    std::shared_ptr<WalletCredentials> createSolanaRestoreWalletFromSeedCredentials(
        QString mnemonic, QString name, std::optional<QString> passphrase, QString password) override {
        return seedCredentials("createSolanaRestoreWalletFromSeedCredentials", mnemonic, name, passphrase,
                               password);
    }
    std::shared_ptr<WalletCredentials> createSolanaRestoreWalletFromPrivateKey(QString name, QString password,
                                                                               QString privateKey) override {
        return keyCredentials("createSolanaRestoreWalletFromPrivateKey", name, password, privateKey);
    }
    std::shared_ptr<TransactionCredentials>
    createSolanaTransactionCredentials(const SendOutputs& outputs, CryptoCurrency::Ptr currency) override {
        auto c = std::make_shared<RecordedTransactionCredentials>();
        c->builder = QStringLiteral("createSolanaTransactionCredentials");
        c->outputs = outputs;
        c->currency = std::move(currency);
        return c;
    }
    std::shared_ptr<TransactionInfo> getTransactionInfo(Money, QDateTime, TransactionDirection, Money,
                                                        QString, QString, bool, QString) override {
        notInDouble("getTransactionInfo");
    }
    std::optional<Money> estimatedFee(WalletBase&) override { return std::nullopt; }
    QCoro::Task<void> updateTokenBalances(WalletBase&, QStringList) override { co_return; }
    QCoro::Task<void> pollForTransaction(WalletBase&, QString signature) override {
        polled << signature;
        co_return;
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>> sendNFT(WalletBase&, QString recipient, QString mint,
                                                             QString name) override {
        if (!sendNft)
            notInDouble("sendNFT");
        co_return co_await sendNft(std::move(recipient), std::move(mint), std::move(name));
    }
    QCoro::Task<std::optional<SolanaNFTMetadata>> getNFTOnChainMetadata(WalletBase&, QString) override {
        co_return std::nullopt;
    }
    QList<std::shared_ptr<SPLToken>> getDefaultSPLTokens() override { return {}; }
    QStringList getDefaultTokenContractAddresses() override { return {}; }
    QStringList getDefaultTokenSymbols() override { return {}; }
    QCoro::Task<std::shared_ptr<SPLToken>> getSPLToken(WalletBase&, QString) override {
        notInDouble("getSPLToken");
    }
    QCoro::Task<void> addSPLToken(WalletBase&, CryptoCurrency::Ptr, QString) override {
        notInDouble("addSPLToken");
    }
    QCoro::Task<void> deleteSPLToken(WalletBase&, CryptoCurrency::Ptr) override {
        notInDouble("deleteSPLToken");
    }
    bool isTokenAlreadyAdded(WalletBase&, const QString&) override { return false; }
    QCoro::Task<QStringList> heldTokenMints(WalletBase&) override {
        if (!heldMints)
            notInDouble("heldTokenMints");
        co_return QStringList(*heldMints); // a copy: the member stays for the next call
    }
    QCoro::Task<std::optional<bool>> isTokenVerifiedOnJupiter(WalletBase&, QString) override {
        notInDouble("isTokenVerifiedOnJupiter");
    }
    CryptoCurrency::Ptr assetOfTransaction(WalletBase& wallet, const TransactionInfo& tx) override {
        if (!TokenFamilyScript::assetOfTransaction)
            notInDouble("assetOfTransaction");
        return TokenFamilyScript::assetOfTransaction(wallet, tx);
    }
    QString getTokenAddress(const CryptoCurrency& currency) override {
        if (!tokenAddress)
            notInDouble("getTokenAddress");
        return tokenAddress(currency);
    }
    // As the Solana proxy answers: 32 to 44 characters for a token row, nothing for anything else.
    std::optional<QList<int>> getValidationLength(const CryptoCurrency& currency) override {
        if (!dynamic_cast<const SPLToken*>(&currency))
            return std::nullopt;
        QList<int> lengths;
        for (int length = 32; length <= 44; ++length)
            lengths.append(length);
        return lengths;
    }
    QCoro::Task<void> discoverAndAddWalletTokens(WalletBase&, TokenUsdPrice) override { co_return; }
    QList<CryptoCurrency::Ptr> walletTokens(WalletBase& wallet) override {
        ++walletTokenReads;
        return TokenFamilyScript::walletTokens ? TokenFamilyScript::walletTokens(wallet)
                                               : QList<CryptoCurrency::Ptr>{};
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    signAndPrepareJupiterSwapTransaction(WalletBase&, QString, QString, Money, Money,
                                         std::shared_ptr<JupiterSwapExecution>) override {
        notInDouble("signAndPrepareJupiterSwapTransaction");
    }
};

class TronProxyDouble : public Tron, public TokenFamilyScript {
public:
    std::unique_ptr<WalletService> createTronWalletService(bool) override {
        return engine()->service(WalletType::tron);
    }
    std::shared_ptr<WalletCredentials> createTronNewWalletCredentials(std::optional<QString> mnemonic,
                                                                      QString name,
                                                                      std::optional<QString> passphrase,
                                                                      QString password) override {
        return seedCredentials("createTronNewWalletCredentials", mnemonic, name, passphrase, password);
    }
    std::shared_ptr<WalletCredentials>
    createTronRestoreWalletFromSeedCredentials(QString mnemonic, QString name,
                                               std::optional<QString> passphrase, QString password) override {
        return seedCredentials("createTronRestoreWalletFromSeedCredentials", mnemonic, name, passphrase,
                               password);
    }
    std::shared_ptr<WalletCredentials> createTronRestoreWalletFromPrivateKey(QString name, QString password,
                                                                             QString privateKey) override {
        return keyCredentials("createTronRestoreWalletFromPrivateKey", name, password, privateKey);
    }
    std::shared_ptr<TransactionCredentials>
    createTronTransactionCredentials(const SendOutputs& outputs, CryptoCurrency::Ptr currency) override {
        auto c = std::make_shared<RecordedTransactionCredentials>();
        c->builder = QStringLiteral("createTronTransactionCredentials");
        c->outputs = outputs;
        c->currency = std::move(currency);
        return c;
    }
    std::shared_ptr<TransactionInfo> getTransactionInfo(Money, QDateTime, TransactionDirection, Money,
                                                        QString, bool) override {
        notInDouble("getTransactionInfo");
    }
    QString getAddress(WalletBase& wallet) override { return wallet.walletAddresses().address(); }
    QList<std::shared_ptr<TronToken>> getDefaultTronTokens() override { return {}; }
    QStringList getDefaultTokenContractAddresses() override { return {}; }
    QStringList getDefaultTokenSymbols() override { return {}; }
    QCoro::Task<std::shared_ptr<TronToken>> getTronToken(WalletBase&, QString) override {
        notInDouble("getTronToken");
    }
    QCoro::Task<void> addTronToken(WalletBase&, CryptoCurrency::Ptr, QString) override {
        notInDouble("addTronToken");
    }
    QCoro::Task<void> deleteTronToken(WalletBase&, CryptoCurrency::Ptr) override {
        notInDouble("deleteTronToken");
    }
    bool isTokenAlreadyAdded(WalletBase&, const QString&) override { return false; }
    QList<CryptoCurrency::Ptr> walletTokens(WalletBase& wallet) override {
        ++walletTokenReads;
        return TokenFamilyScript::walletTokens ? TokenFamilyScript::walletTokens(wallet)
                                               : QList<CryptoCurrency::Ptr>{};
    }
    void updateTronGridUsageState(WalletBase& wallet, bool enabled) override {
        scanProviderUpdates.append({&wallet, enabled});
    }
    // A wallet of the double has made no estimate, as one that never connected.
    std::optional<Money> nativeTxEstimatedFee(WalletBase&) override { return std::nullopt; }
    std::optional<Money> trc20EstimatedFee(WalletBase&) override { return std::nullopt; }
    // Hex becomes its Base58Check text; anything else is answered as it is.
    QString getTronBase58AddressFromHex(const QString& address) override {
        try {
            return QString::fromStdString(
                qvcommon::base58CheckEncode(qvcommon::fromHex(address.toStdString())));
        } catch (const std::exception&) {
            return address;
        }
    }
    CryptoCurrency::Ptr assetOfTransaction(WalletBase& wallet, const TransactionInfo& tx) override {
        if (!TokenFamilyScript::assetOfTransaction)
            notInDouble("assetOfTransaction");
        return TokenFamilyScript::assetOfTransaction(wallet, tx);
    }
};

} // namespace

std::shared_ptr<WalletEngineDouble>& proxyEngine() {
    static std::shared_ptr<WalletEngineDouble> current;
    return current;
}

void registerProxyDoubles(std::initializer_list<WalletType> families) {
    const std::set<WalletType> wanted(families.begin(), families.end());
    const auto any = [&wanted](std::initializer_list<WalletType> types) {
        for (WalletType t : types) {
            if (wanted.count(t))
                return true;
        }
        return false;
    };
    if (any({WalletType::bitcoin, WalletType::litecoin}))
        bitcoinGlobal().registerFactory([] { return std::make_unique<BitcoinProxyDouble>(); });
    if (any({WalletType::monero}))
        moneroGlobal().registerFactory([] { return std::make_unique<MoneroProxyDouble>(); });
    if (any({WalletType::dogecoin}))
        dogecoinGlobal().registerFactory([] { return std::make_unique<DogeCoinProxyDouble>(); });
    if (any({WalletType::bitcoinCash}))
        bitcoinCashGlobal().registerFactory([] { return std::make_unique<BitcoinCashProxyDouble>(); });
    if (any({WalletType::zcash}))
        zcashGlobal().registerFactory([] { return std::make_unique<ZcashProxyDouble>(); });
    if (any({WalletType::ethereum, WalletType::polygon, WalletType::base, WalletType::arbitrum,
             WalletType::bsc, WalletType::robinhood}))
        evmGlobal().registerFactory([] { return std::make_unique<EvmProxyDouble>(); });
    if (any({WalletType::solana}))
        solanaGlobal().registerFactory([] { return std::make_unique<SolanaProxyDouble>(); });
    if (any({WalletType::tron}))
        tronGlobal().registerFactory([] { return std::make_unique<TronProxyDouble>(); });
}

int BitcoinProxyDouble::getFeeRate(WalletBase&, const TransactionPriority& priority) {
    const auto found = feeRates.find(&priority);
    return found == feeRates.end() ? 0 : found->second;
}

int BitcoinProxyDouble::getMaxCustomFeeRate(WalletBase& wallet) {
    return getFeeRate(wallet, BitcoinTransactionPriority::fast()) * 10;
}

QString BitcoinProxyDouble::bitcoinTransactionPriorityWithLabel(const TransactionPriority& priority, int rate,
                                                                std::optional<int> customRate) {
    const auto* family = dynamic_cast<const BitcoinTransactionPriority*>(&priority);
    return family ? family->labelWithRate(rate, customRate) : priority.toString();
}

QCoro::Task<void> BitcoinProxyDouble::setCurrentAccount(WalletBase& wallet, int accountIndex) {
    if (setCurrentAccountFailure)
        throw QovaException(*setCurrentAccountFailure);
    wallet.walletInfo()->setSelectedAccount(accountIndex);
    co_return;
}

Money BitcoinProxyDouble::balanceForAccount(WalletBase& wallet, int accountIndex) {
    ++balanceReads;
    const auto& all = observed->accountSatoshis.get();
    const auto found = all.find(accountIndex);
    return Money(found == all.end() ? 0 : found->second, wallet.currency());
}

std::map<int, Balance> BitcoinProxyDouble::accountBalancesSnapshot(WalletBase& wallet) {
    std::map<int, Balance> out;
    for (const auto& [account, satoshis] : observed->accountSatoshis.get())
        out.emplace(account, Balance(Money(satoshis, wallet.currency()), Money::zero(wallet.currency())));
    return out;
}

std::vector<std::shared_ptr<TransactionInfo>>
BitcoinProxyDouble::currentAccountBitcoinTransactions(WalletBase& wallet) {
    // Without accounts every entry is the current account's, as in the engine.
    if (!wallet.hasAccountsSupport())
        return wallet.transactionHistory().transactions.values();
    const int current = wallet.walletInfo()->currentAccountIndex;
    std::vector<std::shared_ptr<TransactionInfo>> out;
    wallet.transactionHistory().transactions.forEach(
        [&](const QString& id, const std::shared_ptr<TransactionInfo>& entry) {
            const auto found = accountOfTransaction.find(id);
            if ((found == accountOfTransaction.end() ? 0 : found->second) == current)
                out.push_back(entry);
        });
    return out;
}

BitcoinProxyDouble* bitcoinDouble() {
    return dynamic_cast<BitcoinProxyDouble*>(bitcoin());
}

MoneroProxyDouble* moneroDouble() {
    return dynamic_cast<MoneroProxyDouble*>(monero());
}

TokenFamilyScript* evmDouble() {
    return dynamic_cast<TokenFamilyScript*>(evm());
}

EvmChainScript* evmChainScript() {
    return dynamic_cast<EvmChainScript*>(evm());
}

ZcashScript* zcashDouble() {
    return dynamic_cast<ZcashScript*>(zcash());
}

TokenFamilyScript* solanaDouble() {
    return dynamic_cast<TokenFamilyScript*>(solana());
}

TokenFamilyScript* tronDouble() {
    return dynamic_cast<TokenFamilyScript*>(tron());
}

// ---- Bitcoin ----

std::unique_ptr<WalletService> BitcoinProxyDouble::createBitcoinWalletService(std::shared_ptr<qvbox::Box>,
                                                                              std::shared_ptr<qvbox::Box>,
                                                                              bool) {
    return engine()->service(WalletType::bitcoin);
}

std::unique_ptr<WalletService> BitcoinProxyDouble::createLitecoinWalletService(std::shared_ptr<qvbox::Box>,
                                                                               bool) {
    return engine()->service(WalletType::litecoin);
}

std::shared_ptr<WalletCredentials>
BitcoinProxyDouble::createBitcoinNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                                      std::optional<QString> passphrase, QString password) {
    auto c = seedCredentials("createBitcoinNewWalletCredentials", mnemonic, name, passphrase, password);
    auto empty = std::make_shared<DerivationInfo>();
    empty->derivationType = std::nullopt;
    c->derivationInfo = empty;
    return c;
}

std::shared_ptr<WalletCredentials> BitcoinProxyDouble::createBitcoinRestoreWalletFromSeedCredentials(
    QString derivationPath, DerivationType derivationType, QString mnemonic, QString name,
    std::optional<QString> passphrase, QString password) {
    auto c = seedCredentials("createBitcoinRestoreWalletFromSeedCredentials", mnemonic, name, passphrase,
                             password);
    auto derivation = std::make_shared<DerivationInfo>();
    derivation->derivationType = derivationType;
    derivation->derivationPath = derivationPath;
    c->derivationInfo = derivation;
    return c;
}

std::shared_ptr<WalletCredentials>
BitcoinProxyDouble::createBitcoinWalletFromKeys(std::optional<HardwareWalletType> hardware, QString name,
                                                QString password, QString xpub) {
    auto c = credentials("createBitcoinWalletFromKeys", name, std::nullopt, password);
    c->hardwareWalletType = hardware;
    c->viewKey = xpub;
    return c;
}

std::shared_ptr<WalletCredentials>
BitcoinProxyDouble::createLitecoinWalletFromKeys(std::optional<HardwareWalletType> hardware, QString name,
                                                 QString password, QString scanSecret, QString spendPubkey,
                                                 QString xpub) {
    auto c = credentials("createLitecoinWalletFromKeys", name, std::nullopt, password);
    c->hardwareWalletType = hardware;
    c->viewKey = xpub;
    c->scanSecret = scanSecret;
    c->spendPubkey = spendPubkey;
    return c;
}

ProxyDerivationTable BitcoinProxyDouble::getElectrumDerivations() {
    return {{DerivationType::electrum, {row(DerivationType::electrum, "m/0'", "p2wpkh", "Electrum")}},
            {DerivationType::bip39,
             {row(DerivationType::bip39, "m/84'/0'/0'", "p2wpkh", "Standard BIP84 native segwit"),
              row(DerivationType::bip39, "m/84'/2'/0'", "p2wpkh", "Default Litecoin")}}};
}

QCoro::Task<QList<DerivationInfo>>
BitcoinProxyDouble::getDerivationsFromMnemonic(QString, Node node, std::optional<QString> passphrase) {
    ++probes;
    probedNode = node;
    probedPassphrase = passphrase;
    if (probeFailure)
        throw QovaException(*probeFailure);
    co_return derivations;
}

// ---- device services ----

QCoro::Task<std::vector<HardwareAccountData>> DeviceServiceDouble::getAvailableAccounts(int) {
    notInDouble("device accounts");
    co_return {};
}

namespace {
std::shared_ptr<HardwareWalletService> deviceService(const char* madeBy, std::shared_ptr<const void> device) {
    return std::make_shared<DeviceServiceDouble>(QString::fromLatin1(madeBy), std::move(device));
}
} // namespace

std::shared_ptr<HardwareWalletService>
BitcoinProxyDouble::getBitcoinLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) {
    return deviceService("getBitcoinLedgerHardwareWalletService", std::move(connection));
}
std::shared_ptr<HardwareWalletService>
BitcoinProxyDouble::getLitecoinLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) {
    return deviceService("getLitecoinLedgerHardwareWalletService", std::move(connection));
}
std::shared_ptr<HardwareWalletService>
BitcoinProxyDouble::getBitcoinTrezorHardwareWalletService(std::shared_ptr<TrezorBitcoin> client) {
    return deviceService("getBitcoinTrezorHardwareWalletService", std::move(client));
}
std::shared_ptr<HardwareWalletService>
BitcoinProxyDouble::getLitecoinTrezorHardwareWalletService(std::shared_ptr<TrezorConnect> connect) {
    return deviceService("getLitecoinTrezorHardwareWalletService", std::move(connect));
}
std::shared_ptr<HardwareWalletService>
BitcoinProxyDouble::getBitcoinBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) {
    return deviceService("getBitcoinBitboxHardwareWalletService", std::move(manager));
}
std::shared_ptr<HardwareWalletService>
BitcoinProxyDouble::getLitecoinBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) {
    return deviceService("getLitecoinBitboxHardwareWalletService", std::move(manager));
}

std::shared_ptr<HardwareWalletService>
MoneroProxyDouble::getLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) {
    return deviceService("getLedgerHardwareWalletService", std::move(connection));
}
std::shared_ptr<HardwareWalletService>
MoneroProxyDouble::getTrezorHardwareWalletService(std::shared_ptr<TrezorMonero> trezor) {
    return deviceService("getTrezorHardwareWalletService", std::move(trezor));
}
QCoro::Task<void> MoneroProxyDouble::setLedgerConnection(WalletBase& wallet,
                                                         std::shared_ptr<LedgerConnection> connection) {
    attachedLedgers.emplace_back(&wallet, std::move(connection));
    co_return;
}
std::shared_ptr<WalletCredentials> MoneroProxyDouble::createMoneroRestoreWalletFromHardwareCredentials(
    std::shared_ptr<HardwareWalletService> service, int height, QString name, std::optional<QString> passphrase,
    QString password) {
    auto c = credentials("createMoneroRestoreWalletFromHardwareCredentials", std::move(name),
                         std::move(passphrase), std::move(password));
    c->height = height;
    c->hardwareWalletService = std::move(service);
    return c;
}
bool MoneroProxyDouble::submitTransactionUR(WalletBase&, const QString& urText) {
    submittedTransactionURs.append(urText);
    return urAccepted;
}
bool MoneroProxyDouble::importKeyImagesUR(WalletBase&, const QString& urText) {
    importedKeyImageURs.append(urText);
    return urAccepted;
}

// ---- Monero ----

std::unique_ptr<WalletService> MoneroProxyDouble::createMoneroWalletService(std::shared_ptr<qvbox::Box>) {
    return engine()->service(WalletType::monero);
}

std::shared_ptr<WalletCredentials>
MoneroProxyDouble::createMoneroNewWalletCredentials(QString language, std::optional<QString> mnemonic,
                                                    QString name, std::optional<QString> passphrase,
                                                    QString password, int seedType) {
    auto c = seedCredentials("createMoneroNewWalletCredentials", mnemonic, name, passphrase, password);
    c->language = language;
    c->seedType = seedType;
    return c;
}

std::shared_ptr<WalletCredentials> MoneroProxyDouble::createMoneroRestoreWalletFromSeedCredentials(
    int height, QString mnemonic, QString name, std::optional<QString> passphrase, QString password) {
    auto c =
        seedCredentials("createMoneroRestoreWalletFromSeedCredentials", mnemonic, name, passphrase, password);
    c->height = height;
    return c;
}

std::shared_ptr<TransactionCredentials>
MoneroProxyDouble::createMoneroTransactionCreationCredentials(const SendOutputs& outputs,
                                                              const TransactionPriority& priority) {
    auto c = std::make_shared<RecordedTransactionCredentials>();
    c->builder = QStringLiteral("createMoneroTransactionCreationCredentials");
    c->outputs = outputs;
    c->priority = &priority;
    return c;
}

std::shared_ptr<TransactionCredentials> BitcoinProxyDouble::createBitcoinTransactionCredentials(
    const SendOutputs& outputs, UnspentCoinType coinType, std::optional<int> customFeeRate,
    const TransactionPriority& priority, std::optional<QString> payjoinUri) {
    auto c = std::make_shared<RecordedTransactionCredentials>();
    c->builder = QStringLiteral("createBitcoinTransactionCredentials");
    c->outputs = outputs;
    c->coinType = coinType;
    c->customFeeRate = customFeeRate;
    c->priority = &priority;
    c->payjoinUri = std::move(payjoinUri);
    return c;
}

const SendOutputs& BitcoinProxyDouble::updateOutputs(PendingTransaction&, const SendOutputs& outputs) {
    if (stealthAddresses)
        for (std::size_t i = 0; i < outputs.size() && i < std::size_t(stealthAddresses->size()); ++i)
            outputs[i]->setStealthAddress(stealthAddresses->at(qsizetype(i)));
    return outputs;
}

QCoro::Task<std::shared_ptr<PendingTransaction>> BitcoinProxyDouble::replaceByFee(WalletBase&, QString id,
                                                                                  QString fee) {
    replaceRequests << id + QLatin1Char(' ') + fee;
    if (replaceFailure)
        throw std::runtime_error(replaceFailure->toStdString());
    std::shared_ptr<PendingTransaction> built = replacement; // the double keeps its own
    co_return built;
}

QStringList MoneroProxyDouble::getMoneroWordList(const QString& language) {
    askedWordLists.append(language);
    return wordLists.value(language.toLower(), wordLists.value(QStringLiteral("english")));
}

QList<QPair<QString, QString>> MoneroProxyDouble::getKeys(WalletBase&) {
    return keys;
}
QString MoneroProxyDouble::getSeedLegacy(WalletBase&, const QString& language) {
    askedLegacySeedLanguages.append(language);
    return legacySeed;
}
int MoneroProxyDouble::getCurrentHeight() {
    return 0;
}
QCoro::Task<void> MoneroProxyDouble::updateUnspents(WalletBase&) {
    ++unspentUpdates;
    co_return;
}
QString BitcoinProxyDouble::getBitcoinAddressType(const ReceivePageOption& option) {
    static const QMap<QString, QString> texts{
        {QStringLiteral("Taproot"), QStringLiteral("P2TR")},
        {QStringLiteral("Segwit"), QStringLiteral("P2WSH")},
        {QStringLiteral("Segwit-Compatible"), QStringLiteral("P2SH/P2WPKH")},
        {QStringLiteral("Legacy"), QStringLiteral("P2PKH")},
        {QStringLiteral("MWEB"), QStringLiteral("MWEB")}};
    return texts.value(option.value, QStringLiteral("P2WPKH"));
}
QCoro::Task<QString> BitcoinProxyDouble::generateNewAddress(WalletBase&, QString label) {
    if (generateFailure)
        throw std::runtime_error(generateFailure->toStdString());
    ElectrumSubAddress made;
    made.id = int(subAddresses.size());
    made.address = newAddressPrefix + QString::number(made.id);
    if (!label.isEmpty())
        made.name = label;
    subAddresses.append(made);
    co_return made.address;
}
std::vector<std::shared_ptr<Unspent>> BitcoinProxyDouble::getUnspents(WalletBase&, UnspentCoinType coinType) {
    std::vector<std::shared_ptr<Unspent>> out;
    for (const auto& coin : unspents) {
        const bool isMweb = mwebAddresses.contains(coin->address());
        if ((coinType == UnspentCoinType::mweb && !isMweb) ||
            (coinType == UnspentCoinType::nonMweb && isMweb))
            continue;
        out.push_back(coin);
    }
    return out;
}
namespace {

class AccountListDouble : public MoneroAccountList {
public:
    explicit AccountListDouble(MoneroProxyDouble& proxy) : m_proxy(proxy) {}
    QList<Account> accounts() override { return m_proxy.accounts.get(); }
    void addAccount(WalletBase&, QString label) override {
        QList<Account> list = m_proxy.accounts.get();
        int next = 0;
        for (const Account& a : list)
            next = std::max(next, a.id + 1);
        list.append(Account{next, std::move(label), QStringLiteral("0")});
        reactive::runInAction([&] { m_proxy.accounts.set(list); });
    }
    void setLabelAccount(WalletBase&, int accountIndex, QString label) override {
        QList<Account> list = m_proxy.accounts.get();
        for (Account& a : list) {
            if (a.id == accountIndex)
                a.label = label;
        }
        reactive::runInAction([&] { m_proxy.accounts.set(list); });
    }

private:
    MoneroProxyDouble& m_proxy;
};

class SubaddressListDouble : public MoneroSubaddressList {
public:
    explicit SubaddressListDouble(MoneroProxyDouble& proxy) : m_proxy(proxy) {}
    QList<Subaddress> subaddresses() override { return m_proxy.subaddresses; }
    QCoro::Task<void> update(WalletBase&, int accountIndex) override {
        m_proxy.subaddressUpdates.append(accountIndex);
        co_return;
    }
    QCoro::Task<void> addSubaddress(WalletBase&, int accountIndex, QString label) override {
        Subaddress made;
        made.id = int(m_proxy.subaddresses.size());
        made.address = m_proxy.subaddressPrefix + QString::number(made.id);
        made.label = label;
        made.balance = QStringLiteral("0");
        m_proxy.subaddresses.prepend(made);
        m_proxy.addedSubaddresses.append({accountIndex, label});
        co_return;
    }
    QCoro::Task<void> setLabelSubaddress(WalletBase&, int, int addressIndex, QString label) override {
        for (Subaddress& s : m_proxy.subaddresses)
            if (s.id == addressIndex)
                s.label = label;
        co_return;
    }

private:
    MoneroProxyDouble& m_proxy;
};

class WalletDetailsDouble : public MoneroWalletDetails {
public:
    explicit WalletDetailsDouble(MoneroProxyDouble& proxy) : m_proxy(proxy) {}
    Account account() override {
        const auto current = m_proxy.currentAccount.get();
        if (!current)
            throw StateError(QStringLiteral("The Monero wallet has no current account yet"));
        return *current;
    }

private:
    MoneroProxyDouble& m_proxy;
};

} // namespace

std::unique_ptr<MoneroAccountList> MoneroProxyDouble::getAccountList(std::shared_ptr<WalletBase>) {
    return std::make_unique<AccountListDouble>(*this);
}
std::unique_ptr<MoneroSubaddressList> MoneroProxyDouble::getSubaddressList(std::shared_ptr<WalletBase>) {
    return std::make_unique<SubaddressListDouble>(*this);
}
std::unique_ptr<MoneroWalletDetails> MoneroProxyDouble::getMoneroWalletDetails(std::shared_ptr<WalletBase>) {
    return std::make_unique<WalletDetailsDouble>(*this);
}
Account MoneroProxyDouble::getCurrentAccount(WalletBase&) {
    return WalletDetailsDouble(*this).account();
}
void MoneroProxyDouble::setCurrentAccount(WalletBase&, int id, QString label, QString balance) {
    reactive::runInAction([&] { currentAccount.set(Account{id, std::move(label), std::move(balance)}); });
}
Money MoneroProxyDouble::getFullBalance(int accountIndex) {
    const auto found = fullBalances.find(accountIndex);
    return found == fullBalances.end() ? Money::zero(CryptoCurrency::deserialize(currency_raw::xmr))
                                       : found->second;
}
bool MoneroProxyDouble::needExportOutputs(WalletBase&, const Money& amount) {
    exportChecks.append(amount);
    if (!viewOnly)
        return false;
    const Money balance =
        viewOnlyBalance.value_or(Money::zero(CryptoCurrency::deserialize(currency_raw::xmr)));
    return balance < amount || unknownKeyImages;
}
QList<QPair<QString, QString>> MoneroProxyDouble::exportOutputsUR(WalletBase&) {
    ++outputExports;
    if (exportError)
        throw QovaException(QStringLiteral("unable to export outputs: ") + *exportError);
    return exportedOutputs;
}
QCoro::Task<void> MoneroProxyDouble::syncTrezor(WalletBase&) {
    ++trezorSyncs;
    if (trezorSyncError)
        throw QovaException(*trezorSyncError);
    co_return;
}
std::optional<int> MoneroProxyDouble::transactionAccountIndex(const TransactionInfo& transaction) {
    const QVariant value = transaction.additionalInfo().value(QStringLiteral("accountIndex"));
    return value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
}
void MoneroProxyDouble::checkIfMoneroCApiIsFine() {
    if (cApiError)
        throw QovaException(*cApiError);
}
QCoro::Task<int> MoneroProxyDouble::getNodeHeight(WalletBase&) {
    co_return nodeHeight;
}
QCoro::Task<void> MoneroProxyDouble::startBackgroundSync(WalletBase&) {
    if (backgroundSyncRefusal)
        throw QovaException(*backgroundSyncRefusal);
    backgroundSyncing = true;
    co_return;
}
QCoro::Task<void> MoneroProxyDouble::stopBackgroundSync(WalletBase&, QString password) {
    backgroundSyncStopPasswords.append(password);
    backgroundSyncing = false;
    co_return;
}

} // namespace qv::test
