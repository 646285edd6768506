#include "wallets/evm/proxy/qv_evm.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "core/erc20_token.h"
#include "core_services/service_registry.h"
#include "proxies/output_conversion.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_guards.h"
#include "wallets/evm/evm_chain_registry.h"
#include "wallets/evm/evm_chain_transaction_info.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_chain_wallet_service.h"
#include "wallets/evm/utils/evm_address.h"

#include <prefs/preferences.h>

#include <QJsonObject>

namespace qv {

namespace {

using evmchain::EvmChainRegistry;
using evmchain::EVMChainWallet;

// Kept outside the coroutines: g++ 12 cannot hold a literal's array across a suspension.
const QString kGetReceipt = QStringLiteral("eth_getTransactionReceipt");

EVMChainWallet& hard(WalletBase& wallet) {
    return hardCast<EVMChainWallet>(wallet, "wallet");
}

const EVMChainTransactionPriority* evmPriority(const TransactionPriority* priority) {
    if (!priority)
        return nullptr;
    return &hardCast<const EVMChainTransactionPriority>(*priority, "priority");
}

ChainInfo infoOf(const evmchain::ChainConfig& config) {
    return ChainInfo{config.chainId, config.displayName, config.nativeCurrency};
}

const EvmChainRegistry& registry() {
    return EvmChainRegistry::instance();
}

// The application's stored preferences (the explorer switches among them), read when asked, so that a
// switch turned in the settings counts from the next history update on. Before start-up has opened the
// preferences nothing is stored, and every switch counts as on.
std::optional<bool> storedPreference(const QString& key) {
    ServiceRegistry& services = serviceRegistry();
    if (!services.isRegistered<qvprefs::Preferences>())
        return std::nullopt;
    std::shared_ptr<qvprefs::Preferences> preferences;
    try {
        preferences = services.get<qvprefs::Preferences>();
    } catch (const std::exception&) {
        return std::nullopt; // still opening
    }
    return preferences ? preferences->getBool(key) : std::nullopt;
}

// Before start-up has opened the preferences the mark is not kept: the rescan runs again next time.
void storePreference(const QString& key, bool value) {
    ServiceRegistry& services = serviceRegistry();
    if (!services.isRegistered<qvprefs::Preferences>())
        return;
    try {
        if (auto preferences = services.get<qvprefs::Preferences>())
            preferences->setBool(key, value);
    } catch (const std::exception&) {
        // still opening
    }
}

} // namespace

std::unique_ptr<WalletService> QVEVM::createEVMChainWalletService(WalletType type, bool) {
    return std::make_unique<evmchain::EVMChainWalletService>(type, nullptr, &storedPreference,
                                                             &storePreference);
}

std::optional<int> QVEVM::getSelectedChainId(WalletBase& wallet) {
    auto* engine = softCast<EVMChainWallet>(&wallet);
    return engine ? std::optional<int>(engine->selectedChainId.get()) : std::nullopt;
}

std::optional<ChainInfo> QVEVM::getCurrentChain(WalletBase& wallet) {
    auto* engine = softCast<EVMChainWallet>(&wallet);
    const evmchain::ChainConfig* config = engine ? engine->selectedChainConfig() : nullptr;
    return config ? std::optional<ChainInfo>(infoOf(*config)) : std::nullopt;
}

QCoro::Task<void> QVEVM::selectChain(WalletBase& wallet, int chainId, std::shared_ptr<Node> node) {
    if (auto* engine = softCast<EVMChainWallet>(&wallet))
        co_await engine->selectChain(chainId, node);
}

QList<ChainInfo> QVEVM::getAllChains() {
    QList<ChainInfo> out;
    for (const evmchain::ChainConfig* config : registry().getAllChains())
        out.append(infoOf(*config));
    return out;
}

std::optional<ChainInfo> QVEVM::getChainInfoByChainId(int chainId) {
    const evmchain::ChainConfig* config = registry().getChainConfig(chainId);
    return config ? std::optional<ChainInfo>(infoOf(*config)) : std::nullopt;
}

int QVEVM::getChainIdByWalletType(WalletType type) {
    const evmchain::ChainConfig* config = registry().getChainConfigByWalletType(type);
    return config ? config->chainId : 1;
}

std::optional<WalletType> QVEVM::getWalletTypeByChainId(int chainId) {
    return registry().getWalletTypeByChainId(chainId);
}

std::optional<int> QVEVM::getChainIdByTag(const QString& tag) {
    const evmchain::ChainConfig* config = registry().getChainConfigByTag(tag);
    return config ? std::optional<int>(config->chainId) : std::nullopt;
}

std::optional<int> QVEVM::getChainIdByTitle(const QString& title) {
    if (auto id = getChainIdByTag(title.toUpper()))
        return id;
    return getChainIdByTag(title.toLower());
}

QString QVEVM::getChainNameByChainId(int chainId) {
    const evmchain::ChainConfig* config = registry().getChainConfig(chainId);
    return config ? config->shortName : QStringLiteral("eth");
}

QString QVEVM::getChainNameByWalletType(WalletType type) {
    const evmchain::ChainConfig* config = registry().getChainConfigByWalletType(type);
    return config ? config->shortName : QStringLiteral("eth");
}

QString QVEVM::getTokenNameByWalletType(WalletType type) {
    const evmchain::ChainConfig* config = registry().getChainConfigByWalletType(type);
    return config ? config->nativeCurrency->title() : QStringLiteral("ETH");
}

QString QVEVM::getCaip2ByChainId(int chainId) {
    const evmchain::ChainConfig* config = registry().getChainConfig(chainId);
    return config && !config->caip2Id.isEmpty() ? config->caip2Id : QStringLiteral("eip155:1");
}

std::optional<QString> QVEVM::getExplorerUrlForChainId(int chainId) {
    const evmchain::ChainConfig* config = registry().getChainConfig(chainId);
    if (!config || config->explorerUrls.isEmpty())
        return std::nullopt;
    return config->explorerUrls.first();
}

std::optional<QString> QVEVM::getMoralisChainName(WalletBase& wallet) {
    switch (hard(wallet).selectedChainId.get()) {
    case 1:
        return QStringLiteral("eth");
    case 56:
        return QStringLiteral("bsc");
    case 137:
        return QStringLiteral("polygon");
    case 8453:
        return QStringLiteral("base");
    case 42161:
        return QStringLiteral("arbitrum");
    default:
        return std::nullopt;
    }
}

QString QVEVM::getPublicKey(WalletBase& wallet) {
    EVMChainWallet& engine = hard(wallet);
    if (engine.signer())
        return QString::fromStdString(evmchain::toLowerAddress(engine.signer()->address()));
    auto stored = evmchain::parseAddress(engine.walletAddresses().address().toStdString());
    return stored ? QString::fromStdString(evmchain::toLowerAddress(*stored)) : QString();
}

QString QVEVM::getPrivateKey(WalletBase& wallet) {
    return hard(wallet).privateKey().value_or(QString());
}

QString QVEVM::getAddress(WalletBase& wallet) {
    return hard(wallet).evmAddresses().addressValue.get();
}

QStringList QVEVM::getDefaultTokenContractAddresses(WalletBase&) {
    return {};
}

QStringList QVEVM::getDefaultTokenSymbols(WalletBase&) {
    return {};
}

QList<std::shared_ptr<Erc20Token>> QVEVM::getDefaultTokensByChainId(int) {
    return {};
}

bool QVEVM::isTokenAlreadyAdded(WalletBase& wallet, const QString& contractAddress) {
    const QString wanted = contractAddress.toLower();
    for (const auto& key : hard(wallet).balance.keys()) {
        auto token = std::dynamic_pointer_cast<const Erc20Token>(key);
        if (token && token->contractAddress().toLower() == wanted)
            return true;
    }
    return false;
}

QCoro::Task<std::shared_ptr<Erc20Token>> QVEVM::getErc20Token(WalletBase& wallet, QString contractAddress) {
    EVMChainWallet& engine = hard(wallet);
    std::shared_ptr<Erc20Token> token = co_await engine.getErc20Token(contractAddress);
    co_return token;
}

QCoro::Task<void> QVEVM::discoverAndAddWalletTokens(WalletBase&) {
    co_return;
}

CryptoCurrency::Ptr QVEVM::assetOfTransaction(WalletBase& wallet, const TransactionInfo& transaction) {
    EVMChainWallet& engine = hard(wallet);
    const auto& info = hardCast<const evmchain::EVMChainTransactionInfo>(transaction, "transaction");
    const CryptoCurrency::Ptr native = engine.currency();
    if (engine.selectedChainId.get() != info.chainId)
        return native;
    if (info.tokenSymbol == QStringLiteral("POL") || info.tokenSymbol == QStringLiteral("MATIC"))
        return registry().getChainConfig(137)->nativeCurrency;
    if (info.tokenSymbol == native->title())
        return native;
    if (info.contractAddress) {
        const QString wanted = info.contractAddress->toLower();
        for (const auto& key : engine.balance.keys()) {
            auto token = std::dynamic_pointer_cast<const Erc20Token>(key);
            if (token && token->contractAddress().toLower() == wanted)
                return key;
        }
    }
    return native;
}

bool QVEVM::isUSDT0Token(WalletBase&, const CryptoCurrency&) {
    return false;
}

std::shared_ptr<WalletCredentials> QVEVM::createEVMNewWalletCredentials(std::optional<QString> mnemonic,
                                                                        QString name,
                                                                        std::optional<QString> passphrase,
                                                                        QString password) {
    auto c = std::make_shared<evmchain::EVMChainNewWalletCredentials>();
    c->name = std::move(name);
    c->password = std::move(password);
    c->passphrase = std::move(passphrase);
    c->mnemonic = std::move(mnemonic);
    return c;
}

std::shared_ptr<WalletCredentials>
QVEVM::createEVMRestoreWalletFromSeedCredentials(QString mnemonic, QString name,
                                                 std::optional<QString> passphrase, QString password) {
    auto c = std::make_shared<evmchain::EVMChainRestoreWalletFromSeedCredentials>();
    c->name = std::move(name);
    c->password = std::move(password);
    c->passphrase = std::move(passphrase);
    c->mnemonic = std::move(mnemonic);
    return c;
}

std::shared_ptr<WalletCredentials> QVEVM::createEVMRestoreWalletFromPrivateKey(QString name, QString password,
                                                                               QString privateKey) {
    auto c = std::make_shared<evmchain::EVMChainRestoreWalletFromPrivateKey>();
    c->name = std::move(name);
    c->password = std::move(password);
    c->privateKey = std::move(privateKey);
    return c;
}

std::shared_ptr<TransactionCredentials>
QVEVM::createEVMTransactionCredentials(const SendOutputs& outputs, CryptoCurrency::Ptr currency,
                                       const TransactionPriority* priority, bool useBlinkProtection) {
    const std::vector<OutputInfo> converted = convertOutputs(outputs, OutputFamily::evm);
    return std::make_shared<evmchain::EVMChainTransactionCredentials>(
        QList<OutputInfo>(converted.begin(), converted.end()), evmPriority(priority), std::move(currency),
        useBlinkProtection);
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
QVEVM::createTokenApproval(WalletBase& wallet, Money amount, QString spender,
                           const TransactionPriority* priority, bool useBlinkProtection) {
    EVMChainWallet& engine = hard(wallet);
    const auto* evmTip = evmPriority(priority);
    co_return co_await engine.createApprovalTransaction(std::move(amount), std::move(spender), evmTip,
                                                        useBlinkProtection);
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
QVEVM::createRawCallDataTransaction(WalletBase& wallet, QString to, QString dataHex, Money value,
                                    const TransactionPriority* priority,
                                    std::optional<QString> sourceTokenAddress,
                                    std::optional<BigInt> sourceTokenAmount, bool useBlinkProtection) {
    EVMChainWallet& engine = hard(wallet);
    const auto* evmTip = evmPriority(priority);
    co_return co_await engine.createCallDataTransaction(std::move(to), std::move(dataHex), std::move(value),
                                                        evmTip, std::move(sourceTokenAddress),
                                                        std::move(sourceTokenAmount), useBlinkProtection);
}

std::shared_ptr<TransactionInfo> QVEVM::getTransactionInfo(Money amount, int chainId,
                                                           std::optional<QString> contractAddress,
                                                           QDateTime date, Money fee, QString id,
                                                           QString tokenSymbol) {
    auto info = std::make_shared<evmchain::EVMChainTransactionInfo>();
    info->setId(std::move(id));
    info->setAmount(std::move(amount));
    info->setFee(std::move(fee));
    info->tokenSymbol = std::move(tokenSymbol);
    info->contractAddress = std::move(contractAddress);
    info->chainId = chainId;
    info->setDate(std::move(date));
    info->setDirection(TransactionDirection::outgoing);
    info->setIsPending(true);
    info->setHeight(0);
    info->setConfirmations(0);
    info->exponent = 18;
    return info;
}

QCoro::Task<std::optional<bool>> QVEVM::getTransactionReceipt(WalletBase& wallet, QString txHash) {
    EVMChainWallet& engine = hard(wallet);
    evmchain::JsonRpcClient* rpc = engine.client() ? engine.client()->getWeb3Client() : nullptr;
    if (!rpc)
        co_return std::nullopt;
    try {
        const QJsonArray params{txHash};
        const QJsonValue receipt = co_await rpc->call(kGetReceipt, params);
        if (!receipt.isObject())
            co_return std::nullopt;
        const QJsonValue status = receipt.toObject().value(QStringLiteral("status"));
        if (!status.isString())
            co_return std::nullopt;
        co_return evmchain::parseQuantity(status) == 1;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

bool QVEVM::historyHasMore(WalletBase& wallet) {
    return hard(wallet).historyHasMore.get();
}

EvmHistoryStatus QVEVM::historyStatus(WalletBase& wallet) {
    return hard(wallet).historyStatus.get();
}

std::optional<EvmWalletConnectFeeQuote> QVEVM::getWCBufferedFeeQuote(WalletBase& wallet,
                                                                     const TransactionPriority& priority) {
    auto* engine = softCast<EVMChainWallet>(&wallet);
    if (!engine)
        return std::nullopt;
    auto quote = engine->getWCBufferedFeeQuote(priority);
    if (!quote)
        return std::nullopt;
    return EvmWalletConnectFeeQuote{quote->maxFeePerGas, quote->maxPriorityFeePerGas, quote->baseFee};
}

void registerEvmProxy() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    evmGlobal().registerFactory([] { return std::make_unique<QVEVM>(); });
}

} // namespace qv
