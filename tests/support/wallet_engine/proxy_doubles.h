#pragma once
// Proxy doubles over the wallet engine double, for binaries that link no coin engine. Each builds
// DoubleCredentials (recording which builder ran and with what) and hands out services of the engine
// double; operations the lifecycle does not reach throw UnimplementedError.
//
// Use, once per test binary (the globals take one registration each, before their first read):
//   test::registerProxyDoubles({WalletType::bitcoin, WalletType::monero, ...});
// and in each test: test::proxyEngine() = std::make_shared<test::WalletEngineDouble>();
// The doubles reach their state through test::bitcoinDouble(), test::moneroDouble() (null when
// that family was not registered).

#include "wallet_engine_double.h"

#include "proxies/proxy_globals.h"
#include "proxies/proxy_records.h"

#include "bitcoin_proxy_base.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qv::test {

// The engine the services of the doubles work on; tests replace it per test.
std::shared_ptr<WalletEngineDouble>& proxyEngine();

// Registers the doubles of the families of these types (bitcoin also serves litecoin; the EVM
// family is registered for any EVM type). Families not named stay null, as in a build without them.
void registerProxyDoubles(std::initializer_list<WalletType> families);

class BitcoinProxyDouble : public UnusedBitcoinProxy {
public:
    // What getDerivationsFromMnemonic answers: the rows, or a failure of the node with this text.
    QList<DerivationInfo> derivations;
    std::optional<QString> probeFailure;
    // What the last probe was given (the phrase itself is not kept).
    std::optional<Node> probedNode;
    std::optional<QString> probedPassphrase;
    int probes = 0;

    std::unique_ptr<WalletService> createBitcoinWalletService(std::shared_ptr<qvbox::Box>,
                                                              std::shared_ptr<qvbox::Box>, bool) override;
    std::unique_ptr<WalletService> createLitecoinWalletService(std::shared_ptr<qvbox::Box>, bool) override;
    std::shared_ptr<WalletCredentials> createBitcoinNewWalletCredentials(std::optional<QString> mnemonic,
                                                                         QString name,
                                                                         std::optional<QString> passphrase,
                                                                         QString password) override;
    std::shared_ptr<WalletCredentials> createBitcoinRestoreWalletFromSeedCredentials(
        QString derivationPath, DerivationType derivationType, QString mnemonic, QString name,
        std::optional<QString> passphrase, QString password) override;
    std::shared_ptr<WalletCredentials> createBitcoinWalletFromKeys(std::optional<HardwareWalletType> hardware,
                                                                   QString name, QString password,
                                                                   QString xpub) override;
    std::shared_ptr<WalletCredentials>
    createLitecoinWalletFromKeys(std::optional<HardwareWalletType> hardware, QString name, QString password,
                                 QString scanSecret, QString spendPubkey, QString xpub) override;
    // What the key calls answer, whatever the wallet; the rescans asked (height, single scan).
    QList<QPair<QString, QString>> walletKeys;
    QList<QPair<QString, QString>> silentPaymentKeys;
    QList<QPair<int, bool>> rescans;
    bool mempoolApiEnabled = false;
    QList<QPair<QString, QString>> getWalletKeys(WalletBase&) override { return walletKeys; }
    QList<QPair<QString, QString>> getSilentPaymentKeys(WalletBase&) override { return silentPaymentKeys; }
    QCoro::Task<void> rescan(WalletBase&, bool doSingleScan, int height) override {
        rescans.append({height, doSingleScan});
        co_return;
    }
    bool checkIfMempoolAPIIsEnabled(WalletBase&) override { return mempoolApiEnabled; }
    // Whether the current node serves silent-payment tweaks, and how often that was asked.
    bool nodeIsElectrsSPEnabled = true;
    int nodeChecks = 0;
    // The wallet's fee rate by priority (0 for one not listed); the custom maximum is ten times Fast's.
    std::map<const TransactionPriority*, int> feeRates;
    int getFeeRate(WalletBase&, const TransactionPriority& priority) override;
    int getMaxCustomFeeRate(WalletBase&) override;
    QString bitcoinTransactionPriorityWithLabel(const TransactionPriority& priority, int rate,
                                                std::optional<int> customRate) override;
    // The (address, network name) pairs that decode.
    QList<QPair<QString, QString>> decodableAddresses;
    bool addressDecodesOnNetwork(const QString& address, const QString& networkName) override {
        return decodableAddresses.contains(qMakePair(address, networkName));
    }
    QCoro::Task<bool> getNodeIsElectrsSPEnabled(WalletBase&) override {
        ++nodeChecks;
        co_return nodeIsElectrsSPEnabled;
    }
    // The virtual sizes of raw transactions by their hex; an unknown one throws.
    std::map<QString, int> vsizes;
    int transactionVSize(const QString& raw) override {
        const auto found = vsizes.find(raw);
        if (found == vsizes.end())
            throw std::invalid_argument("not a scripted transaction");
        return found->second;
    }
    // One electrum row ("m/0'") and the BIP-84 row of Bitcoin and of Litecoin.
    ProxyDerivationTable getElectrumDerivations() override;
    QCoro::Task<QList<DerivationInfo>> getDerivationsFromMnemonic(QString mnemonic, Node node,
                                                                  std::optional<QString> passphrase) override;
};

class MoneroProxyDouble : public Monero {
public:
    // getMoneroWordList answers the list stored under the language in lower case, else "english".
    QMap<QString, QStringList> wordLists;
    QStringList askedWordLists;
    // What getKeys answers, whatever the wallet.
    QList<QPair<QString, QString>> keys;

    std::unique_ptr<WalletService> createMoneroWalletService(std::shared_ptr<qvbox::Box>) override;
    std::shared_ptr<WalletCredentials>
    createMoneroNewWalletCredentials(QString language, std::optional<QString> mnemonic, QString name,
                                     std::optional<QString> passphrase, QString password,
                                     int seedType) override;
    std::shared_ptr<WalletCredentials>
    createMoneroRestoreWalletFromSeedCredentials(int height, QString mnemonic, QString name,
                                                 std::optional<QString> passphrase,
                                                 QString password) override;
    std::shared_ptr<TransactionCredentials>
    createMoneroTransactionCreationCredentials(const SendOutputs&, const TransactionPriority&) override;
    QStringList getMoneroWordList(const QString& language) override;
    QList<QPair<QString, QString>> getKeys(WalletBase&) override;
    int getCurrentHeight() override;
    QCoro::Task<void> updateUnspents(WalletBase&) override;
    std::unique_ptr<MoneroAccountList> getAccountList(std::shared_ptr<WalletBase>) override;
    std::unique_ptr<MoneroSubaddressList> getSubaddressList(std::shared_ptr<WalletBase>) override;
    std::unique_ptr<MoneroWalletDetails> getMoneroWalletDetails(std::shared_ptr<WalletBase>) override;
    Account getCurrentAccount(WalletBase&) override;
    void setCurrentAccount(WalletBase&, int, QString, QString) override;
};

// What the EVM, Solana and Tron doubles answer about a wallet's own currencies: the asset a
// transaction moved (unset: they fail, as for a token the wallet does not hold) and, for Solana, a
// token's mint address (unset: they fail) and, for EVM, a chain's default tokens (unset: none).
struct TokenFamilyScript {
    std::function<CryptoCurrency::Ptr(WalletBase&, const TransactionInfo&)> assetOfTransaction;
    std::function<QString(const CryptoCurrency&)> tokenAddress;
    std::function<QList<std::shared_ptr<Erc20Token>>(int chainId)> defaultTokensByChainId;
    // EVM only: a chain's configured explorer (unset: none).
    std::function<std::optional<QString>(int chainId)> explorerUrl;
};

// What the EVM double answers about chains: the registry's chains (none unless a test lists them) and
// each wallet's selected chain, which selectChain sets (or fails with `selectFailure`, when set).
struct EvmChainScript {
    QList<ChainInfo> chains;
    std::map<const WalletBase*, int> selectedChains;
    QList<int> selections;
    std::optional<QString> selectFailure;
};

BitcoinProxyDouble* bitcoinDouble();
MoneroProxyDouble* moneroDouble();
// Null when that family was not registered.
TokenFamilyScript* evmDouble();
EvmChainScript* evmChainScript();
TokenFamilyScript* solanaDouble();
TokenFamilyScript* tronDouble();

} // namespace qv::test
