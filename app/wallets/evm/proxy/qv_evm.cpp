#include "wallets/evm/proxy/qv_evm.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "core/erc20_token.h"
#include "core/state_error.h"
#include "core_services/print_v.h"
#include "core_services/service_registry.h"
#include "proxies/output_conversion.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_guards.h"
#include "core_services/settle.h"
#include "wallets/evm/clients/token_api_answers.h"
#include "wallets/evm/deuro/deuro.h"
#include "wallets/evm/evm_chain_registry.h"
#include "wallets/evm/evm_chain_transaction_info.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_chain_wallet_service.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/hardware/evm_chain_bitbox_credentials.h"
#include "wallets/evm/hardware/evm_chain_hardware_services.h"
#include "wallets/evm/hardware/evm_chain_ledger_credentials.h"
#include "wallets/evm/hardware/evm_chain_trezor_credentials.h"
#include "wallets/evm/tokens/evm_chain_default_tokens.h"
#include "wallets/evm/tokens/token_scam_rules.h"
#include "wallets/evm/usdt0/usdt0_config.h"
#include "wallets/evm/usdt0/usdt0_service.h"
#include "wallets/evm/utils/evm_address.h"

#include <prefs/preferences.h>

#include <QJsonObject>

namespace qv {

namespace {

using evmchain::EvmChainRegistry;
using evmchain::EVMChainWallet;

// Kept outside the coroutines: g++ 12 cannot hold a literal's array across a suspension.
const QString kGetReceipt = QStringLiteral("eth_getTransactionReceipt");

// The connection stays alive in the call's own frame, whatever happens to the caller's copy of it.
QCoro::Task<QJsonValue> callKeeping(std::shared_ptr<evmchain::JsonRpcClient> rpc, QString method, QJsonArray params) {
    QCoro::Task<QJsonValue> call = rpc->call(std::move(method), std::move(params));
    QJsonValue result = co_await std::move(call);
    co_return result;
}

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
    return evmchain::moralisChainName(hard(wallet).selectedChainId.get());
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

QStringList QVEVM::getDefaultTokenContractAddresses(WalletBase& wallet) {
    const std::optional<int> chainId = getSelectedChainId(wallet);
    return chainId ? evmchain::EVMChainDefaultTokens::getDefaultTokenAddresses(*chainId) : QStringList();
}

QStringList QVEVM::getDefaultTokenSymbols(WalletBase& wallet) {
    const std::optional<int> chainId = getSelectedChainId(wallet);
    return chainId ? evmchain::EVMChainDefaultTokens::getDefaultTokenSymbols(*chainId) : QStringList();
}

QList<std::shared_ptr<Erc20Token>> QVEVM::getDefaultTokensByChainId(int chainId) {
    return evmchain::EVMChainDefaultTokens::getDefaultTokensByChainId(chainId);
}

bool QVEVM::isTokenAlreadyAdded(WalletBase& wallet, const QString& contractAddress) {
    const QString wanted = contractAddress.toLower();
    for (const auto& token : hard(wallet).erc20Currencies()) {
        if (token->contractAddress().toLower() == wanted)
            return true;
    }
    return false;
}

QCoro::Task<std::shared_ptr<Erc20Token>> QVEVM::getErc20Token(WalletBase& wallet, QString contractAddress) {
    EVMChainWallet& engine = hard(wallet);
    const std::optional<QString> chainName = getMoralisChainName(wallet);
    std::shared_ptr<Erc20Token> token = co_await engine.getErc20Token(contractAddress, chainName);
    co_return token;
}

QList<std::shared_ptr<Erc20Token>> QVEVM::walletTokens(WalletBase& wallet) {
    auto* engine = softCast<EVMChainWallet>(&wallet);
    return engine ? engine->erc20Currencies() : QList<std::shared_ptr<Erc20Token>>();
}

QCoro::Task<void> QVEVM::addErc20Token(WalletBase& wallet, std::shared_ptr<const Erc20Token> token) {
    EVMChainWallet& engine = hard(wallet);
    co_await engine.addErc20Token(std::move(token));
}

QCoro::Task<void> QVEVM::deleteErc20Token(WalletBase& wallet, std::shared_ptr<const Erc20Token> token) {
    EVMChainWallet& engine = hard(wallet);
    co_await engine.deleteErc20Token(std::move(token));
}

QCoro::Task<void> QVEVM::removeTokenTransactionsInHistory(WalletBase& wallet,
                                                          std::shared_ptr<const Erc20Token> token) {
    EVMChainWallet& engine = hard(wallet);
    co_await engine.removeTokenTransactionsInHistory(*token);
}

EvmTokenCheckServices QVEVM::tokenCheckServices() {
    const evmchain::EvmEndpoints& endpoints = evmchain::EvmEndpoints::current();
    return EvmTokenCheckServices{endpoints.tokenApiHost, endpoints.tokenApiKey, endpoints.explorerHost,
                                 endpoints.explorerKey};
}

namespace {

// One discovered token, marked and switched by the prices: a token priced by the token-index service and
// by the fiat service and worth at least 0.1 USD is shown; one only the fiat service prices is unlisted
// there, so it is marked unless it is a built-in or verified contract.
QCoro::Task<void> addDiscoveredToken(EVMChainWallet& engine, evmchain::DiscoveredToken found, bool isDefault,
                                     std::shared_ptr<const evmchain::TokenScamCheckSets> sets,
                                     EVM::TokenUsdPrice usdPrice) {
    const std::shared_ptr<Erc20Token> token = found.token;
    const bool suspicious = engine.isTokenPropertiesSuspicious(*token, sets.get());
    const bool servicePriced = found.usdPrice && *found.usdPrice > 0;
    const double value = found.usdValue.value_or(0);
    double fiatPrice = 0;
    if (usdPrice) {
        try {
            const std::optional<double> price = co_await usdPrice(token);
            fiatPrice = price.value_or(0);
        } catch (const std::exception& e) {
            printV(
                QStringLiteral("Price of %1 not found: %2").arg(token->title(), QString::fromUtf8(e.what())));
        }
    }
    const bool fiatPriced = fiatPrice > 0;
    const bool unlisted = fiatPriced && !servicePriced && !isDefault && !found.verifiedContract;
    bool potentialScam = false;
    if (suspicious || token->isPotentialScam() || unlisted)
        potentialScam = true;
    else
        potentialScam = servicePriced ? false : !fiatPriced;
    const bool enabled = servicePriced && fiatPriced && value >= 0.1 ? !potentialScam : false;

    Erc20Token::Args args;
    args.contractAddress = token->contractAddress();
    args.decimal = token->decimal();
    args.name = token->name();
    args.symbol = token->symbol();
    args.iconPath = token->iconPath();
    args.tag = token->tag();
    args.enabled = enabled;
    args.isPotentialScam = potentialScam;
    co_await engine.addErc20Token(std::make_shared<Erc20Token>(std::move(args)));
}

} // namespace

QCoro::Task<void> QVEVM::discoverAndAddWalletTokens(WalletBase& wallet, TokenUsdPrice usdPrice) {
    auto* engine = softCast<EVMChainWallet>(&wallet);
    if (!engine)
        co_return;
    try {
        const evmchain::MoralisDiscoveryResult result = co_await engine->discoverTokensFromMoralis();
        if (result.tokens.isEmpty())
            co_return;
        const int chainId = engine->selectedChainId.get();
        QSet<QString> defaults;
        for (const QString& contract : evmchain::EVMChainDefaultTokens::getDefaultTokenAddresses(chainId))
            defaults.insert(contract.toLower());
        const auto sets = std::make_shared<const evmchain::TokenScamCheckSets>(
            evmchain::TokenScamCheckSets::forChain(chainId));
        std::vector<QCoro::Task<void>> adds;
        adds.reserve(std::size_t(result.tokens.size()));
        for (const evmchain::DiscoveredToken& found : result.tokens) {
            const bool isDefault = defaults.contains(found.token->contractAddress().toLower());
            adds.push_back(addDiscoveredToken(*engine, found, isDefault, sets, usdPrice));
        }
        // Every add runs to its end; the first failure is logged once all have.
        std::exception_ptr failure;
        for (QCoro::Task<void>& add : adds)
            co_await settle(add, failure);
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error adding discovered tokens: %1").arg(QString::fromUtf8(e.what())));
    }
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
        for (const auto& token : engine.erc20Currencies()) {
            if (token->contractAddress().toLower() == wanted)
                return token;
        }
    }
    return native;
}

bool QVEVM::isUSDT0Token(WalletBase& wallet, const CryptoCurrency& currency) {
    const std::optional<int> chainId = getSelectedChainId(wallet);
    const auto* token = dynamic_cast<const Erc20Token*>(&currency);
    return chainId && token && evmchain::USDT0Config::isUSDT0Token(*token, *chainId);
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

QCoro::Task<std::optional<BigInt>> QVEVM::getAllowance(WalletBase& wallet, QString contractAddress,
                                                       QString spender) {
    EVMChainWallet& engine = hard(wallet);
    co_return co_await engine.getAllowance(std::move(contractAddress), std::move(spender));
}

QCoro::Task<bool> QVEVM::isApprovalRequired(WalletBase& wallet, QString contractAddress, QString spender,
                                            BigInt amount) {
    EVMChainWallet& engine = hard(wallet);
    co_return co_await engine.isApprovalRequired(std::move(contractAddress), std::move(spender),
                                                 std::move(amount));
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

std::optional<EVM::NodeCall> QVEVM::getWeb3Client(WalletBase& wallet) {
    EVMChainWallet& engine = hard(wallet);
    std::shared_ptr<evmchain::JsonRpcClient> rpc = engine.client() ? engine.client()->sharedWeb3Client() : nullptr;
    if (!rpc)
        return std::nullopt;
    return NodeCall([rpc](QString method, QJsonArray params) { return callKeeping(rpc, std::move(method), std::move(params)); });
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

void QVEVM::updateScanProviderUsageState(WalletBase& wallet, bool enabled) {
    hard(wallet).updateScanProviderUsageState(enabled);
}

QCoro::Task<std::optional<EvmWalletConnectFeeQuote>>
QVEVM::getWCBufferedFeeQuote(WalletBase& wallet, const TransactionPriority& priority) {
    auto* engine = softCast<EVMChainWallet>(&wallet);
    if (!engine)
        co_return std::nullopt;
    auto pending = engine->getWCBufferedFeeQuote(priority);
    auto quote = co_await std::move(pending);
    if (!quote)
        co_return std::nullopt;
    co_return EvmWalletConnectFeeQuote{quote->maxFeePerGas, quote->maxPriorityFeePerGas, quote->baseFee};
}

QCoro::Task<void> QVEVM::updateEstimatedFeesParams(WalletBase& wallet, const TransactionPriority* priority) {
    EVMChainWallet& engine = hard(wallet);
    co_await engine.updateEstimatedFeesParams(priority);
}

std::optional<QString> QVEVM::nativeTxEstimatedFee(WalletBase& wallet) {
    return hard(wallet).nativeTxEstimatedFee.get();
}

std::optional<QString> QVEVM::erc20TxEstimatedFee(WalletBase& wallet) {
    return hard(wallet).erc20TxEstimatedFee.get();
}

// ---- dEuro savings ----

namespace {

// A dEuro client for an EVM wallet on Ethereum; none for any other wallet or chain.
std::unique_ptr<evmchain::DEuro> deuroOf(WalletBase& wallet) {
    auto* engine = softCast<EVMChainWallet>(&wallet);
    if (!engine || engine->selectedChainId.get() != 1)
        return nullptr;
    return std::make_unique<evmchain::DEuro>(*engine);
}

const EVMChainTransactionPriority* writePriority(const TransactionPriority* priority) {
    const EVMChainTransactionPriority* converted = evmPriority(priority);
    return converted ? converted : &EVMChainTransactionPriority::medium();
}

} // namespace

QCoro::Task<std::optional<BigInt>> QVEVM::getDEuroSavingsBalance(WalletBase& wallet) {
    std::unique_ptr<evmchain::DEuro> deuro = deuroOf(wallet);
    if (!deuro)
        co_return std::nullopt;
    const Money saved = co_await deuro->savingsBalance();
    co_return saved.amount();
}

QCoro::Task<std::optional<BigInt>> QVEVM::getDEuroSavingsV1Balance(WalletBase& wallet) {
    std::unique_ptr<evmchain::DEuro> deuro = deuroOf(wallet);
    if (!deuro)
        co_return std::nullopt;
    const Money saved = co_await deuro->savingsBalanceV1();
    co_return saved.amount();
}

QCoro::Task<std::optional<BigInt>> QVEVM::getDEuroAccruedInterest(WalletBase& wallet) {
    std::unique_ptr<evmchain::DEuro> deuro = deuroOf(wallet);
    if (!deuro)
        co_return std::nullopt;
    const Money interest = co_await deuro->accruedInterest();
    co_return interest.amount();
}

QCoro::Task<std::optional<BigInt>> QVEVM::getDEuroSavingsApproved(WalletBase& wallet) {
    std::unique_ptr<evmchain::DEuro> deuro = deuroOf(wallet);
    if (!deuro)
        co_return std::nullopt;
    const BigInt approved = co_await deuro->approvedBalance();
    co_return approved;
}

QCoro::Task<std::optional<BigInt>> QVEVM::getDEuroInterestRate(WalletBase& wallet) {
    std::unique_ptr<evmchain::DEuro> deuro = deuroOf(wallet);
    if (!deuro)
        co_return std::nullopt;
    const BigInt rate = co_await deuro->interestRate();
    co_return rate;
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
QVEVM::enableDEuroSaving(WalletBase& wallet, const TransactionPriority* priority) {
    std::unique_ptr<evmchain::DEuro> deuro = deuroOf(wallet);
    if (!deuro)
        co_return std::shared_ptr<PendingTransaction>();
    co_return co_await deuro->enableSavings(writePriority(priority));
}

QCoro::Task<std::shared_ptr<PendingTransaction>> QVEVM::addDEuroSaving(WalletBase& wallet, BigInt amount,
                                                                       const TransactionPriority* priority) {
    std::unique_ptr<evmchain::DEuro> deuro = deuroOf(wallet);
    if (!deuro)
        co_return std::shared_ptr<PendingTransaction>();
    co_return co_await deuro->depositSavings(std::move(amount), writePriority(priority));
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
QVEVM::removeDEuroSaving(WalletBase& wallet, BigInt amount, const TransactionPriority* priority) {
    std::unique_ptr<evmchain::DEuro> deuro = deuroOf(wallet);
    if (!deuro)
        co_return std::shared_ptr<PendingTransaction>();
    co_return co_await deuro->withdrawSavings(std::move(amount), writePriority(priority));
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
QVEVM::reinvestDEuroInterest(WalletBase& wallet, const TransactionPriority* priority) {
    std::unique_ptr<evmchain::DEuro> deuro = deuroOf(wallet);
    if (!deuro)
        co_return std::shared_ptr<PendingTransaction>();
    co_return co_await deuro->reinvestInterest(writePriority(priority));
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
QVEVM::withdrawDEuroSavingV1(WalletBase& wallet, const TransactionPriority* priority) {
    std::unique_ptr<evmchain::DEuro> deuro = deuroOf(wallet);
    if (!deuro)
        co_return std::shared_ptr<PendingTransaction>();
    co_return co_await deuro->withdrawSavingsV1(writePriority(priority));
}

// ---- USDT0 ----

QList<ChainInfo> QVEVM::getUSDT0DestinationChains(WalletBase& wallet) {
    const std::optional<int> selected = getSelectedChainId(wallet);
    QList<ChainInfo> out;
    if (!selected)
        return out;
    for (const evmchain::ChainConfig* config : registry().getAllChains()) {
        if (config->chainId != *selected && evmchain::USDT0Config::chainIds().contains(config->chainId))
            out.append(infoOf(*config));
    }
    return out;
}

QCoro::Task<BridgeQuote> QVEVM::quoteUSDT0Transfer(WalletBase& wallet, BigInt amount, int destinationChainId,
                                                   QString recipient, int sourceChainId) {
    EVMChainWallet& engine = hard(wallet);
    evmchain::JsonRpcClient* rpc = engine.client() ? engine.client()->getWeb3Client() : nullptr;
    if (!rpc)
        throw StateError(QStringLiteral("Wallet not connected"));
    const evmchain::USDT0Quote quote = co_await evmchain::USDT0Service::quoteCrossChainTransfer(
        std::move(amount), *rpc, destinationChainId, std::move(recipient), sourceChainId);
    co_return BridgeQuote{quote.nativeFee, quote.lzTokenFee};
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
QVEVM::executeUSDT0Transfer(WalletBase& wallet, BigInt amount, int destinationChainId, const TransactionPriority*,
                            BridgeQuote quote, QString recipient, int sourceChainId,
                            std::shared_ptr<const Erc20Token> token, bool useBlinkProtection) {
    EVMChainWallet& engine = hard(wallet);
    std::shared_ptr<evmchain::PendingEVMChainTransaction> pending =
        co_await evmchain::USDT0Service::executeCrossChainTransfer(
            std::move(amount), destinationChainId, evmchain::USDT0Quote{quote.nativeFee, quote.lzTokenFee},
            std::move(recipient), sourceChainId, std::move(token), useBlinkProtection, engine);
    co_return pending;
}

// ---- hardware signers ----

std::shared_ptr<WalletCredentials>
QVEVM::createEVMHardwareWalletCredentials(const HardwareAccountData& account, QString name) {
    auto c = std::make_shared<evmchain::EVMChainRestoreWalletFromHardware>();
    c->name = std::move(name);
    c->hwAccountData = account;
    return c;
}

std::shared_ptr<HardwareWalletService>
QVEVM::getLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) {
    return std::make_shared<evmchain::EVMChainLedgerService>(std::move(connection));
}

std::shared_ptr<HardwareWalletService>
QVEVM::getBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) {
    return std::make_shared<evmchain::EVMChainBitboxService>(std::move(manager));
}

std::shared_ptr<HardwareWalletService>
QVEVM::getTrezorHardwareWalletService(std::shared_ptr<TrezorConnect> connect) {
    return std::make_shared<evmchain::EVMChainTrezorService>(std::move(connect));
}

void QVEVM::setHardwareWalletService(WalletBase& wallet, std::shared_ptr<HardwareWalletService> service) {
    EVMChainWallet& engine = hard(wallet);
    const std::shared_ptr<DerivationInfo> derivation = engine.walletInfo()->getDerivationInfo();
    const std::optional<QString> path = derivation ? derivation->derivationPath : std::nullopt;
    const std::shared_ptr<evmchain::EvmSigner>& signer = engine.signer();
    if (auto ledger = std::dynamic_pointer_cast<evmchain::EVMChainLedgerService>(service)) {
        hardCast<evmchain::EvmLedgerCredentials>(signer, "signer")
            ->setLedgerConnection(ledger->connection(), path);
    } else if (auto bitbox = std::dynamic_pointer_cast<evmchain::EVMChainBitboxService>(service)) {
        hardCast<evmchain::EvmBitboxCredentials>(signer, "signer")->setBitbox(bitbox->manager(), path);
    } else if (auto trezor = std::dynamic_pointer_cast<evmchain::EVMChainTrezorService>(service)) {
        hardCast<evmchain::EvmTrezorCredentials>(signer, "signer")->setTrezorConnect(trezor->connect(), path);
    }
}

void registerEvmProxy() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    evmGlobal().registerFactory([] { return std::make_unique<QVEVM>(); });
}

} // namespace qv
