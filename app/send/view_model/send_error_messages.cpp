// The user's texts for the failures of building and committing a send, by wallet family.

#include "app_core/exception_handler.h"
#include "core/crypto_currency.h"
#include "core/qova_exception.h"
#include "core/transaction_exceptions.h"
#include "core/wallet_type.h"
#include "send/evm_transaction_error_fees_handler.h"
#include "send/view_model/send_view_model.h"
#include "settings/fiat_currency.h"

#include <QRegularExpression>

namespace qv {

namespace {

const QString kInsufficientFundsForTx =
    QStringLiteral("Insufficient funds to successfully execute transaction.");
const QString kTxRetry =
    QStringLiteral("An error occurred while processing the transaction. Please retry the transaction.");

QString errorText(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const QovaException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

template <class T> const T* errorAs(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const T& e) {
        return &e;
    } catch (...) {
    }
    return nullptr;
}

std::optional<QString> solanaText(const QString& text) {
    if (text.contains(QStringLiteral("insufficient lamports"))) {
        static const QRegularExpression need(QStringLiteral("need (\\d+)"));
        const QRegularExpressionMatch match = need.match(text);
        if (match.hasMatch()) {
            // The network fee of one signature comes on top of what the program asked for.
            const double sol = (match.captured(1).toDouble() + 5000) / 1000000000.0;
            return QStringLiteral(
                       "You do not have enough SOL to cover the transaction and its transaction fee. "
                       "You need at least ") +
                   shortestDecimalText(sol) +
                   QStringLiteral(
                       " SOL. Kindly add more SOL to your wallet or reduce the SOL amount you're sending");
        }
        return QStringLiteral(
            "You do not have enough SOL to cover the transaction and its transaction fee. Kindly "
            "add more SOL to your wallet or reduce the SOL amount you're sending.");
    }
    if (text.contains(QStringLiteral("found no record of a prior credit")))
        return kInsufficientFundsForTx;
    if (text.contains(QStringLiteral("insufficient funds for rent")) &&
        text.contains(QStringLiteral("Transaction simulation failed")) &&
        text.contains(QStringLiteral("account_index"))) {
        static const QRegularExpression index(QStringLiteral("account_index: (\\d+)"));
        const QRegularExpressionMatch match = index.match(text);
        if (match.hasMatch())
            return match.captured(1).toInt() == 0
                       ? QStringLiteral(
                             "You do not have enough SOL to cover the transaction fee and rent for the "
                             "account. Kindly add more SOL to your wallet or reduce the SOL amount "
                             "you're sending")
                       : QStringLiteral("The receiver's account does not have enough SOL to cover the rent. "
                                        "Please ask the receiver to add more SOL to their account.");
    }
    if (text.contains(QStringLiteral("invalid account data")))
        return QStringLiteral("Error parsing associated token account for token. Kindly confirm receive "
                              "address and try again.");
    if (text.contains(QStringLiteral("Blockhash not found")) ||
        text.contains(QStringLiteral("BlockhashNotFound")) ||
        text.contains(QStringLiteral("BlockhashMNotFound")))
        return QStringLiteral(
            "Transaction failed because its recent blockhash expired. Please retry your send; if "
            "this keeps happening, try again in a few seconds or switch to a different Solana "
            "node.");
    return std::nullopt;
}

QString amountText(const std::optional<QString>& text) {
    return text.value_or(QString());
}

} // namespace

std::optional<QString> SendViewModel::getLightningErrorMessage(const QString& errorText) {
    if (errorText.contains(QStringLiteral("insufficient funds")))
        return kInsufficientFundsForTx;
    return std::nullopt;
}

QString SendViewModel::translateErrorMessage(std::exception_ptr error, WalletType walletType,
                                             const CryptoCurrency::Ptr& currency) const {
    const QString text = errorText(error);
    const QString title = currency ? currency->title() : QString();

    if (walletType == WalletType::solana)
        return solanaText(text).value_or(text);

    if (isEvmWalletType(walletType) || walletType == WalletType::haven) {
        if (text.contains(QStringLiteral("gas required exceeds allowance")))
            return QStringLiteral("Gas required by transaction exceeds allowance.");
        if (text.contains(QStringLiteral("insufficient funds"))) {
            const QString symbol = walletType == WalletType::bsc       ? QStringLiteral("BNB")
                                   : walletType == WalletType::polygon ? QStringLiteral("POL")
                                                                       : QStringLiteral("ETH");
            const double price = currency ? m_c.fiatConversionStore->prices.get(currency).value_or(0.0) : 0.0;
            const auto fees = EVMTransactionErrorFeesHandler::parseEthereumFeesErrorMessage(text, price);
            if (fees.errorCode)
                return kInsufficientFundsForTx;
            const QString fiat = fiatCurrencyAtCreation ? fiatCurrencyAtCreation->title() : QString();
            const auto line = [&](const QString& label, const std::optional<QString>& native,
                                  const std::optional<QString>& inFiat) {
                return label + QStringLiteral(": ") + amountText(native) + QLatin1Char(' ') + symbol +
                       QStringLiteral(" (") + amountText(inFiat) + QLatin1Char(' ') + fiat + QLatin1Char(')');
            };
            return kInsufficientFundsForTx + QStringLiteral(" \n\n") +
                   line(QStringLiteral("Balance"), fees.balanceNative, fees.balanceFiat) +
                   QStringLiteral("\n\n") +
                   line(QStringLiteral("Transaction Cost"), fees.txCostNative, fees.txCostFiat) +
                   QStringLiteral("\n\n") +
                   line(QStringLiteral("Overshot"), fees.overshotNative, fees.overshotFiat);
        }
        if (text.contains(QStringLiteral("max fee per gas less than block base fee")))
            return kTxRetry;
        return text;
    }

    if (walletType == WalletType::tron) {
        if (text.contains(QStringLiteral("balance is not sufficient")))
            return QStringLiteral("You do not have enough ") + title +
                   QStringLiteral(
                       " to make a transaction with the current blockchain network conditions. You need "
                       "more ") +
                   title +
                   QStringLiteral(
                       " to pay blockchain network fees, even if you are sending a different asset.");
        if (text.contains(QStringLiteral("Transaction expired")))
            return kTxRetry;
    }
    // The engines' failure kinds; each kind is its own class, so the first that matches is the only one.
    if (errorAs<TransactionCommitFailedBIP68Final>(error))
        return QStringLiteral(
            "Transaction rejected because you are trying to spend funds that have relative time "
            "lock, please wait and try again later, or disable the locked funds from coin control");
    if (errorAs<TransactionNoDustException>(error))
        return QStringLiteral(
            "The transaction is rejected by sending an amount too small. Please try increasing the amount.");
    if (errorAs<TransactionNoFeeException>(error))
        return QStringLiteral("Cannot send transaction with 0 fee. Try increasing the rate or checking your "
                              "connection for latest estimates.");
    if (errorAs<TransactionNoInputsException>(error))
        return QStringLiteral("Not enough inputs available. Please select more under Coin Control");
    if (const auto* wrong = errorAs<TransactionWrongBalanceException>(error)) {
        if (!wrong->amount())
            return QStringLiteral("You do not have enough ") + title +
                   QStringLiteral(" to send this amount.");
        return QStringLiteral("You do not have enough ") + title +
               QStringLiteral(" to send the total amount of ") +
               QString::fromStdString(wrong->amount()->str());
    }
    if (errorAs<TransactionCommitFailedLessThanMin>(error))
        return QStringLiteral(
            "Selected Fee is less than the minimum, please increase the fees to be able to send "
            "the transaction");
    if (errorAs<TransactionCommitFailedVoutNegative>(error))
        return QStringLiteral(
            "Not enough balance to pay for this transaction's fees. Please check the balance of "
            "coins under Coin Control.");
    if (errorAs<TransactionCommitFailedDustOutputSendAll>(error))
        return QStringLiteral(
            "Transaction rejected by network rules, low output amount (dust). Please check the "
            "balance of coins selected under Coin Control.");
    if (errorAs<TransactionCommitFailedDustOutput>(error))
        return QStringLiteral(
            "Transaction rejected by network rules, low output amount (dust). Please increase the amount.");
    if (errorAs<TransactionCommitFailedDustChange>(error))
        return QStringLiteral(
            "Transaction rejected by network rules, low change amount (dust). Try sending ALL or "
            "reducing the amount.");
    if (const auto* commit = errorAs<TransactionCommitFailed>(error)) {
        const std::optional<QString>& message = commit->errorMessage();
        if (message && message->contains(QStringLiteral("no peers replied")))
            return QStringLiteral("Transaction failed to broadcast, please try again in a second");
        QString result = QStringLiteral("Transaction commit failed. Please contact support.\n") +
                         ExceptionHandler::supportMailbox();
        if (message && !message->isEmpty())
            result += QStringLiteral("\n\n") + *message;
        return result;
    }
    if (walletType == WalletType::bitcoin)
        if (const std::optional<QString> lightning = getLightningErrorMessage(text))
            return *lightning;
    return text;
}

} // namespace qv
