#include "wallets/tron/proxy/qv_tron.h"
#include "wallets/tron/proxy/tron_proxy_registration.h"

#include "core_services/service_registry.h"
#include "proxies/output_conversion.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_guards.h"
#include "wallets/tron/default_tron_tokens.h"
#include "wallets/tron/tron_transaction_info.h"
#include "wallets/tron/tron_wallet.h"
#include "wallets/tron/tron_wallet_service.h"

#include <prefs/preferences.h>

namespace qv {

namespace {

using tronwallet::TronWallet;

TronWallet& hard(WalletBase& wallet) {
    return hardCast<TronWallet>(wallet, "wallet");
}

// The application's stored preferences ("use_trongrid" among them), read when asked, so that the switch
// turned in the settings counts from the next history update on. Before start-up has opened the
// preferences nothing is stored, and the switch counts as on.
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

template <class Credentials>
std::shared_ptr<Credentials> named(QString name, QString password, std::optional<QString> passphrase) {
    auto c = std::make_shared<Credentials>();
    c->name = std::move(name);
    c->password = std::move(password);
    c->passphrase = std::move(passphrase);
    return c;
}

} // namespace

std::unique_ptr<WalletService> QVTron::createTronWalletService(bool) {
    return std::make_unique<tronwallet::TronWalletService>(nullptr, &storedPreference);
}

std::shared_ptr<WalletCredentials> QVTron::createTronNewWalletCredentials(std::optional<QString> mnemonic,
                                                                          QString name,
                                                                          std::optional<QString> passphrase,
                                                                          QString password) {
    auto c = named<tronwallet::TronNewWalletCredentials>(std::move(name), std::move(password),
                                                         std::move(passphrase));
    c->mnemonic = std::move(mnemonic);
    return c;
}

std::shared_ptr<WalletCredentials>
QVTron::createTronRestoreWalletFromSeedCredentials(QString mnemonic, QString name,
                                                   std::optional<QString> passphrase, QString password) {
    auto c = named<tronwallet::TronRestoreWalletFromSeedCredentials>(std::move(name), std::move(password),
                                                                     std::move(passphrase));
    c->mnemonic = std::move(mnemonic);
    return c;
}

std::shared_ptr<WalletCredentials>
QVTron::createTronRestoreWalletFromPrivateKey(QString name, QString password, QString privateKey) {
    auto c = named<tronwallet::TronRestoreWalletFromPrivateKey>(std::move(name), std::move(password),
                                                                std::nullopt);
    c->privateKey = std::move(privateKey);
    return c;
}

std::shared_ptr<TransactionCredentials>
QVTron::createTronTransactionCredentials(const SendOutputs& outputs, CryptoCurrency::Ptr currency) {
    const std::vector<OutputInfo> converted = convertOutputs(outputs, OutputFamily::tron);
    return std::make_shared<tronwallet::TronTransactionCredentials>(
        QList<OutputInfo>(converted.begin(), converted.end()), std::move(currency));
}

std::shared_ptr<TransactionInfo>
QVTron::getTransactionInfo(Money amount, QDateTime date, TransactionDirection, Money fee, QString id, bool) {
    // The send flow's entry: outgoing and pending until the listed one of the same id replaces it.
    auto info = std::make_shared<tronwallet::TronTransactionInfo>();
    info->setId(std::move(id));
    info->setAmount(std::move(amount));
    info->setFee(std::move(fee));
    info->setDate(std::move(date));
    info->setDirection(TransactionDirection::outgoing);
    info->setIsPending(true);
    return info;
}

QString QVTron::getAddress(WalletBase& wallet) {
    return static_cast<tronwallet::TronWalletAddresses&>(hard(wallet).walletAddresses()).addressValue.get();
}

QList<std::shared_ptr<TronToken>> QVTron::getDefaultTronTokens() {
    return tronwallet::DefaultTronTokens::initialTronTokens();
}

QStringList QVTron::getDefaultTokenContractAddresses() {
    QStringList out;
    for (const auto& token : tronwallet::DefaultTronTokens::initialTronTokens())
        out << token->contractAddress();
    return out;
}

QStringList QVTron::getDefaultTokenSymbols() {
    QStringList out;
    for (const auto& token : tronwallet::DefaultTronTokens::initialTronTokens())
        out << token->symbol().toUpper();
    return out;
}

QCoro::Task<std::shared_ptr<TronToken>> QVTron::getTronToken(WalletBase& wallet, QString contractAddress) {
    TronWallet& engine = hard(wallet);
    auto token = co_await engine.getTronToken(std::move(contractAddress));
    co_return token;
}

QCoro::Task<void> QVTron::addTronToken(WalletBase& wallet, CryptoCurrency::Ptr currency,
                                       QString contractAddress) {
    TronToken::Args args;
    args.contractAddress = std::move(contractAddress);
    args.decimal = currency->decimals();
    args.name = currency->name();
    args.symbol = currency->title();
    args.enabled = currency->enabled();
    args.iconPath = currency->iconPath();
    args.isPotentialScam = currency->isPotentialScam();
    auto token = std::make_shared<TronToken>(std::move(args));
    TronWallet& engine = hard(wallet);
    co_await engine.addTronToken(token);
}

QCoro::Task<void> QVTron::deleteTronToken(WalletBase& wallet, CryptoCurrency::Ptr token) {
    TronWallet& engine = hard(wallet);
    auto tronToken = hardCast<const TronToken>(token, "token");
    co_await engine.deleteTronToken(tronToken);
}

bool QVTron::isTokenAlreadyAdded(WalletBase& wallet, const QString& contractAddress) {
    for (const auto& token : hard(wallet).tronTokenCurrencies())
        if (token->contractAddress() == contractAddress)
            return true;
    return false;
}

QList<CryptoCurrency::Ptr> QVTron::walletTokens(WalletBase& wallet) {
    QList<CryptoCurrency::Ptr> out;
    for (const auto& token : hard(wallet).tronTokenCurrencies())
        out.append(token);
    return out;
}

void QVTron::updateTronGridUsageState(WalletBase& wallet, bool enabled) {
    hard(wallet).updateScanProviderUsageState(enabled);
}

std::optional<Money> QVTron::nativeTxEstimatedFee(WalletBase& wallet) {
    return hard(wallet).nativeTxEstimatedFee.get();
}

std::optional<Money> QVTron::trc20EstimatedFee(WalletBase& wallet) {
    return hard(wallet).trc20EstimatedFee.get();
}

QString QVTron::getTronBase58AddressFromHex(const QString& address) {
    return TronWallet::getTronBase58AddressFromHex(address);
}

CryptoCurrency::Ptr QVTron::assetOfTransaction(WalletBase& wallet, const TransactionInfo& transaction) {
    const CryptoCurrency::Ptr own = transaction.amount().currency();
    if (own->symbol() == QStringLiteral("TRX"))
        return CryptoCurrency::deserialize(currency_raw::trx);
    const QString symbol = own->symbol().toLower();
    for (const auto& token : hard(wallet).tronTokenCurrencies())
        if (token->symbol().toLower() == symbol)
            return token;
    // The history and balance views need a currency and have no path for a failure.
    return own;
}

void registerTronProxy() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    tronGlobal().registerFactory([] { return std::make_unique<QVTron>(); });
}

} // namespace qv
