#include "wallets/solana/proxy/qv_solana.h"
#include "wallets/solana/proxy/solana_proxy_registration.h"

#include "core/transaction_exceptions.h"
#include "core_services/print_v.h"
#include "core_services/service_registry.h"
#include "proxies/output_conversion.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_guards.h"
#include "qvcommon/encoding.h"
#include "wallets/solana/chain/solana_message.h"
#include "wallets/solana/pending_solana_transaction.h"
#include "wallets/solana/solana_transaction_info.h"
#include "wallets/solana/solana_wallet.h"
#include "wallets/solana/solana_wallet_service.h"
#include "wallets/solana/tokens/default_spl_tokens.h"
#include "wallets/solana/tokens/solana_token_rules.h"

#include <prefs/preferences.h>

#include <QJsonObject>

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

// Base units of `decimals` places; a finer amount is cut (`roundUp` false) or rounded up.
std::uint64_t unitsOf(const Money& money, int decimals, bool roundUp) {
    BigInt units = money.amount();
    if (money.decimals() < decimals) {
        units *= pow10(decimals - money.decimals());
    } else if (money.decimals() > decimals) {
        const BigInt scale = pow10(money.decimals() - decimals);
        const bool rest = units % scale != 0;
        units /= scale;
        if (roundUp && rest)
            units += 1;
    }
    if (units < 0 || units > BigInt(std::numeric_limits<std::uint64_t>::max()))
        throw TransactionGenerationException(
            QStringLiteral("The swap amount does not fit a Solana transaction"));
    return static_cast<std::uint64_t>(units);
}

// The signature a transaction (Base64) carries for its fee payer, as base58 text; empty when it reads not.
QString feePayerSignature(const QString& base64Transaction) {
    try {
        const QByteArray wire = QByteArray::fromBase64(base64Transaction.toLatin1());
        const solanachain::Transaction transaction = solanachain::deserializeTransaction(qvcommon::ByteView(
            reinterpret_cast<const std::uint8_t*>(wire.constData()), std::size_t(wire.size())));
        return QString::fromStdString(qvcommon::base58Encode(transaction.signatures.front()));
    } catch (const std::exception&) {
        return QString();
    }
}

std::optional<qint64> answerCode(const QJsonValue& value) {
    if (value.isDouble())
        return value.toInteger();
    bool ok = false;
    const qint64 code = value.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(code) : std::nullopt;
}

// Submits the signed swap through the service and reads its answer; the transaction's signature once the
// service reports the swap done with exactly that signature.
QCoro::Task<QString> submitJupiterSwap(std::shared_ptr<JupiterSwapExecution> execution, QString requestId,
                                       QString signedTransaction) {
    QString failure;
    try {
        if (signedTransaction.isEmpty())
            throw TransactionSendingException(QStringLiteral("Invalid transaction: transaction is empty"));
        if (requestId.isEmpty())
            throw TransactionSendingException(QStringLiteral("Invalid requestId: requestId is empty"));
        const QJsonObject answer = co_await execution->executeSwap(requestId, signedTransaction);
        const QString status = answer.value(QStringLiteral("status")).toString();
        const QString signature = answer.value(QStringLiteral("signature")).toString();
        const std::optional<qint64> code = answerCode(answer.value(QStringLiteral("code")));
        const QJsonValue errorValue = answer.value(QStringLiteral("error"));
        const QString error = errorValue.isString() ? errorValue.toString() : QStringLiteral("Unknown error");
        if (status == QLatin1String("Success")) {
            // Only the signature of the transaction the wallet signed tells that this swap went out.
            if (!signature.isEmpty() && signature != QString(64, QLatin1Char('1')) &&
                signature == feePayerSignature(signedTransaction))
                co_return signature;
            throw TransactionSendingException(
                QStringLiteral("Invalid transaction signature received from Jupiter. Status: ") + status);
        }
        if (status == QLatin1String("Failed")) {
            const QString message = QVSolana::_getJupiterErrorMessage(code, error);
            if (signature.isEmpty())
                throw TransactionSendingException(message);
            throw JupiterSwapFailedException(message, signature);
        }
        if (status == QLatin1String("Pending") || status == QLatin1String("Processing"))
            throw TransactionSendingException(QStringLiteral(
                "Jupiter swap is still processing. Please wait and try checking the transaction status."));
        throw TransactionSendingException(QStringLiteral("Jupiter swap returned unknown status: ") + status +
                                          QStringLiteral(". Error: ") + error + QStringLiteral(". Code: ") +
                                          (code ? QString::number(*code) : QStringLiteral("null")));
    } catch (const JupiterSwapFailedException&) {
        throw;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    std::rethrow_exception(
        execution->swapNotExecuted(QStringLiteral("Failed to execute Jupiter swap: ") + failure));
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

QCoro::Task<QStringList> QVSolana::heldTokenMints(WalletBase& wallet) {
    SolanaWallet& engine = hard(wallet);
    QStringList mints = co_await engine.tokens().heldTokenMints();
    co_return mints;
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

QCoro::Task<std::shared_ptr<PendingTransaction>>
QVSolana::signAndPrepareJupiterSwapTransaction(WalletBase& wallet, QString transaction, QString requestId,
                                               Money amount, Money fee,
                                               std::shared_ptr<JupiterSwapExecution> execution) {
    SolanaWallet& engine = hard(wallet);
    if (!engine.solanaProvider())
        throw TransactionGenerationException(QStringLiteral("Solana provider not available"));
    if (!execution)
        throw std::invalid_argument("A Jupiter swap needs the service that submits it");
    const CryptoCurrency::Ptr asset = amount.currency();
    const CryptoCurrency::Ptr sol = solCurrency();
    SolanaWalletClient::SwapAllowance allowance;
    if (asset == sol || asset->isSameCurrency(*sol)) {
        allowance.inputUnits = unitsOf(amount, sol->decimals(), false);
    } else {
        allowance.inputMint = getTokenAddress(*asset);
        allowance.inputUnits = unitsOf(amount, asset->decimals(), false);
    }
    // Without a quoted fee the swap may cost this much SOL beside its input.
    const Money allowedFee = fee.sign() > 0 ? fee : Money::parse(QStringLiteral("0.0005"), sol);
    allowance.feeLamports = unitsOf(allowedFee, sol->decimals(), true);
    QString signedTransaction = co_await engine.signSwapTransaction(std::move(transaction), allowance);
    PendingSolanaTransaction::SendOperation send = [execution, requestId, signedTransaction]() {
        return submitJupiterSwap(execution, requestId, signedTransaction);
    };
    co_return std::make_shared<PendingSolanaTransaction>(amount, allowedFee, signedTransaction,
                                                         std::move(send));
}

QString QVSolana::_getJupiterErrorMessage(std::optional<qint64> code, const QString& error) {
    if (!code)
        return QStringLiteral("Jupiter swap failed: ") + error;
    switch (*code) {
    case -2000:
        return QStringLiteral("Transaction failed to land on the network. Please try again.");
    case -2001:
        return QStringLiteral("Unknown error occurred. Please try again.");
    case -2002:
        return QStringLiteral("Invalid transaction. Please try creating a new swap.");
    case -2003:
        return QStringLiteral("Quote expired. The swap quote is no longer valid. Please create a new swap.");
    case -2004:
        return QStringList{QStringLiteral("Swap was rejected. This may be due to:"),
                           QStringLiteral("- Insufficient funds for the swap or fees"),
                           QStringLiteral("- Slippage tolerance exceeded (price moved too much)"),
                           QStringLiteral("- Network congestion"),
                           QStringLiteral("Please check your balance and try again with a new quote.")}
            .join(QLatin1Char('\n'));
    case -2005:
        return QStringLiteral("Internal error occurred. Please try again.");
    default:
        break;
    }
    if (error.contains(QLatin1String("SlippageToleranceExceeded")) ||
        error.contains(QLatin1String("slippage")))
        return QStringLiteral("Slippage tolerance exceeded. The price moved too much during the swap. Please "
                              "try again with a new quote.");
    if (error.contains(QLatin1String("InsufficientFunds")) || error.contains(QLatin1String("insufficient")))
        return QStringLiteral("Insufficient funds. Please ensure you have enough SOL for the swap and fees.");
    if (error.contains(QLatin1String("Blockhash")) || error.contains(QLatin1String("expired")))
        return QStringLiteral("Transaction expired. Please create a new swap.");
    return QStringLiteral("Jupiter swap failed (code: %1): %2. Please try again.").arg(*code).arg(error);
}

void registerSolanaProxy() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    solanaGlobal().registerFactory([] { return std::make_unique<QVSolana>(); });
}

} // namespace qv
