#include "wallets/solana/proxy/qv_solana.h"
#include "wallets/solana/proxy/solana_proxy_registration.h"

#include "core/transaction_exceptions.h"
#include "core_services/print_v.h"
#include "core_services/service_registry.h"
#include "proxies/output_conversion.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_guards.h"
#include "wallets/solana/solana_transaction_info.h"
#include "wallets/solana/solana_wallet.h"
#include "wallets/solana/solana_wallet_service.h"
#include "wallets/solana/tokens/default_spl_tokens.h"
#include "wallets/solana/tokens/solana_token_rules.h"

#include <prefs/preferences.h>

namespace qv {

namespace {

SolanaWallet& hard(WalletBase& wallet) {
    return hardCast<SolanaWallet>(wallet, "wallet");
}

// The application's preferences once start-up has opened them; none before.
std::shared_ptr<qvprefs::Preferences> storedPreferences() {
    ServiceRegistry& services = serviceRegistry();
    if (!services.isRegistered<qvprefs::Preferences>())
        return nullptr;
    try {
        return services.get<qvprefs::Preferences>();
    } catch (const std::exception&) {
        return nullptr; // still opening
    }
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

std::unique_ptr<WalletService> QVSolana::createSolanaWalletService(bool) {
    return std::make_unique<SolanaWalletService>(&storedPreferences);
}

QString QVSolana::getPublicKey(WalletBase& wallet) {
    return hard(wallet).solanaAddress();
}

std::shared_ptr<WalletCredentials>
QVSolana::createSolanaNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                           std::optional<QString> passphrase, QString password) {
    auto c = named<SolanaNewWalletCredentials>(std::move(name), std::move(password), std::move(passphrase));
    c->mnemonic = std::move(mnemonic);
    return c;
}

std::shared_ptr<WalletCredentials>
QVSolana::createSolanaRestoreWalletFromSeedCredentials(QString mnemonic, QString name,
                                                       std::optional<QString> passphrase, QString password) {
    auto c = named<SolanaRestoreWalletFromSeedCredentials>(std::move(name), std::move(password),
                                                           std::move(passphrase));
    c->mnemonic = std::move(mnemonic);
    return c;
}

std::shared_ptr<WalletCredentials>
QVSolana::createSolanaRestoreWalletFromPrivateKey(QString name, QString password, QString privateKey) {
    auto c = named<SolanaRestoreWalletFromPrivateKey>(std::move(name), std::move(password), std::nullopt);
    c->privateKey = std::move(privateKey);
    return c;
}

std::shared_ptr<TransactionCredentials>
QVSolana::createSolanaTransactionCredentials(const SendOutputs& outputs, CryptoCurrency::Ptr currency) {
    const std::vector<OutputInfo> converted = convertOutputs(outputs, OutputFamily::solana);
    return std::make_shared<SolanaTransactionCredentials>(
        QList<OutputInfo>(converted.begin(), converted.end()), std::move(currency));
}

std::shared_ptr<TransactionInfo> QVSolana::getTransactionInfo(Money amount, QDateTime date,
                                                              TransactionDirection, Money fee, QString,
                                                              QString id, bool, QString) {
    // The send flow's entry: outgoing and pending until the fetched one of the same signature replaces it.
    return std::make_shared<SolanaTransactionInfo>(std::move(id), std::move(amount), std::move(fee),
                                                   TransactionDirection::outgoing, std::move(date), true,
                                                   QString(), QString());
}

std::optional<Money> QVSolana::estimatedFee(WalletBase& wallet) {
    return hard(wallet).estimatedFee.get();
}

QCoro::Task<void> QVSolana::updateTokenBalances(WalletBase& wallet, QStringList tokenMints) {
    SolanaWallet& engine = hard(wallet);
    auto update = engine.updateTokenBalance(std::move(tokenMints));
    co_await update;
}

QCoro::Task<void> QVSolana::pollForTransaction(WalletBase& wallet, QString signature) {
    SolanaWallet& engine = hard(wallet);
    auto poll = engine.pollForTransaction(std::move(signature));
    co_await poll;
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
QVSolana::sendNFT(WalletBase& wallet, QString recipientAddress, QString mintAddress, QString nftName) {
    SolanaWallet& engine = hard(wallet);
    using Kind = SolanaNftTransferException::Kind;
    std::optional<Kind> kind;
    QString message;
    try {
        const std::optional<QString> name =
            nftName.isEmpty() ? std::nullopt : std::optional<QString>(std::move(nftName));
        auto transfer = engine.sendNFT(std::move(recipientAddress), std::move(mintAddress), name);
        std::shared_ptr<PendingTransaction> pending = co_await transfer;
        co_return pending;
    } catch (const NotAnNFTException& e) {
        kind = Kind::notAnNft;
        message = e.message();
    } catch (const NoAssociatedTokenAccountException& e) {
        kind = Kind::noAssociatedTokenAccount;
        message = e.message();
    } catch (const SignSPLTokenTransactionRentException& e) {
        kind = Kind::splTokenTransactionRent;
        message = e.message();
    } catch (const CreateAssociatedTokenAccountException& e) {
        kind = Kind::createAssociatedTokenAccount;
        message = e.message();
    }
    throw SolanaNftTransferException(*kind, message);
}

QCoro::Task<std::optional<SolanaNFTMetadata>> QVSolana::getNFTOnChainMetadata(WalletBase& wallet,
                                                                              QString mintAddress) {
    SolanaWallet& engine = hard(wallet);
    const auto metadata = co_await engine.client().getNFTOnChainMetadata(std::move(mintAddress));
    if (!metadata)
        co_return std::nullopt;
    co_return SolanaNFTMetadata{metadata->name, metadata->symbol, metadata->uri, metadata->image};
}

QList<std::shared_ptr<SPLToken>> QVSolana::getDefaultSPLTokens() {
    return DefaultSPLTokens().initialSPLTokens();
}

QStringList QVSolana::getDefaultTokenContractAddresses() {
    QStringList out;
    const DefaultSPLTokens defaults;
    for (const auto& token : defaults.tokens())
        out << token->mintAddress();
    return out;
}

QStringList QVSolana::getDefaultTokenSymbols() {
    QStringList out;
    const DefaultSPLTokens defaults;
    for (const auto& token : defaults.tokens())
        out << token->symbol().toUpper();
    return out;
}

QCoro::Task<std::shared_ptr<SPLToken>> QVSolana::getSPLToken(WalletBase& wallet, QString mintAddress) {
    SolanaWallet& engine = hard(wallet);
    auto token = co_await engine.tokens().getSPLToken(std::move(mintAddress));
    co_return token;
}

QCoro::Task<void> QVSolana::addSPLToken(WalletBase& wallet, CryptoCurrency::Ptr currency,
                                        QString mintAddress) {
    SPLToken::Args args;
    args.decimal = currency->decimals();
    args.mint = currency->name().toUpper();
    args.mintAddress = std::move(mintAddress);
    args.name = currency->fullName().value_or(currency->name());
    args.symbol = currency->title();
    args.enabled = currency->enabled();
    args.iconPath = currency->iconPath();
    args.isPotentialScam = currency->isPotentialScam();
    auto token = std::make_shared<SPLToken>(std::move(args));
    SolanaWallet& engine = hard(wallet);
    auto add = engine.tokens().addSPLToken(token);
    co_await add;
}

QCoro::Task<void> QVSolana::deleteSPLToken(WalletBase& wallet, CryptoCurrency::Ptr token) {
    SolanaWallet& engine = hard(wallet);
    auto splToken = hardCast<const SPLToken>(token, "token");
    auto remove = engine.tokens().deleteSPLToken(splToken);
    co_await remove;
}

QCoro::Task<std::optional<bool>> QVSolana::isTokenVerifiedOnJupiter(WalletBase& wallet, QString mintAddress) {
    SolanaWallet& engine = hard(wallet);
    auto verified = engine.tokens().isTokenVerifiedOnJupiter(std::move(mintAddress));
    co_return co_await verified;
}

bool QVSolana::isTokenAlreadyAdded(WalletBase& wallet, const QString& mintAddress) {
    for (const auto& token : hard(wallet).splTokenCurrencies())
        if (token->mintAddress() == mintAddress)
            return true;
    return false;
}

QList<CryptoCurrency::Ptr> QVSolana::walletTokens(WalletBase& wallet) {
    QList<CryptoCurrency::Ptr> out;
    for (const auto& token : hard(wallet).splTokenCurrencies())
        out.append(token);
    return out;
}

CryptoCurrency::Ptr QVSolana::assetOfTransaction(WalletBase& wallet, const TransactionInfo& transaction) {
    const CryptoCurrency::Ptr own = transaction.amount().currency();
    if (own->symbol() == QStringLiteral("SOL"))
        return solCurrency();
    for (const auto& token : hard(wallet).splTokenCurrencies())
        if (token->symbol() == own->symbol())
            return token;
    // The history and balance views need a currency and have no path for a failure.
    return own;
}

QString QVSolana::getTokenAddress(const CryptoCurrency& currency) {
    if (const auto* token = dynamic_cast<const SPLToken*>(&currency))
        return token->mintAddress();
    const DefaultSPLTokens defaults;
    if (currency.tag() == QStringLiteral("SOL"))
        for (const auto& token : defaults.tokens())
            if (token->symbol().toUpper() == currency.title().toUpper())
                return token->mintAddress();
    throw ProxyTypeError("a currency that is no SPL token was given");
}

std::optional<QList<int>> QVSolana::getValidationLength(const CryptoCurrency& currency) {
    if (!dynamic_cast<const SPLToken*>(&currency))
        return std::nullopt;
    QList<int> lengths;
    for (int length = 32; length <= 44; ++length)
        lengths.append(length);
    return lengths;
}

QCoro::Task<void> QVSolana::discoverAndAddWalletTokens(WalletBase& wallet, TokenUsdPrice usdPrice) {
    auto* engine = dynamic_cast<SolanaWallet*>(&wallet);
    if (!engine)
        co_return;
    try {
        const SolanaMoralisDiscoveryResult found = co_await engine->tokens().discoverTokensFromMoralis();
        if (found.tokens.isEmpty())
            co_return;
        // Prices are asked for all at once; the tokens are then added one after the other.
        std::vector<QCoro::Task<std::optional<double>>> prices;
        if (usdPrice)
            for (const auto& discovered : found.tokens)
                prices.push_back(usdPrice(discovered.token));
        QStringList enabledMints;
        for (qsizetype i = 0; i < found.tokens.size(); ++i) {
            const DiscoveredSPLToken& discovered = found.tokens[i];
            std::optional<double> price;
            if (usdPrice) {
                try {
                    price = co_await prices[std::size_t(i)];
                } catch (const std::exception& e) {
                    printV(QStringLiteral("No price for %1: %2")
                               .arg(discovered.token->symbol(), QString::fromUtf8(e.what())));
                }
            }
            const bool hasValidFiatPrice = price && *price > 0;
            const double usdValue = hasValidFiatPrice ? discovered.amount * *price : 0;
            const bool suspicious = isTokenPropertiesSuspicious(*discovered.token);
            const bool potentialScam = suspicious || !hasValidFiatPrice;
            const bool enabled = usdValue >= 0.1 && !potentialScam;
            SPLToken::Args args;
            args.decimal = discovered.token->decimal();
            args.mint = discovered.token->mint();
            args.mintAddress = discovered.token->mintAddress();
            args.name = discovered.token->fullName().value_or(discovered.token->name());
            args.symbol = discovered.token->symbol();
            args.enabled = enabled;
            args.iconPath = discovered.token->iconPath();
            args.isPotentialScam = potentialScam;
            auto token = std::make_shared<SPLToken>(std::move(args));
            auto add = engine->tokens().addSPLToken(token);
            co_await add;
            if (enabled)
                enabledMints.append(token->mintAddress());
        }
        if (!enabledMints.isEmpty()) {
            auto history = engine->updateSPLTokenTransactions(enabledMints);
            co_await history;
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error discovering wallet tokens: ") + QString::fromUtf8(e.what()));
    }
}

void registerSolanaProxy() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    solanaGlobal().registerFactory([] { return std::make_unique<QVSolana>(); });
}

} // namespace qv
