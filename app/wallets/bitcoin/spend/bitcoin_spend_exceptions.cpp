#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"

namespace qv {

BitcoinTransactionNoDustException::BitcoinTransactionNoDustException()
    : TransactionNoDustException(QStringLiteral(
          "The transaction is rejected by sending an amount too small. Please try increasing the amount.")) {}

BitcoinTransactionWrongBalanceException::BitcoinTransactionWrongBalanceException(std::optional<BigInt> amount)
    : TransactionWrongBalanceException(CryptoCurrency::deserialize(currency_raw::btc), std::move(amount)) {}

QString BitcoinTransactionWrongBalanceException::toString() const {
    return QStringLiteral("BitcoinTransactionWrongBalanceException: %1, %2")
        .arg(amount() ? QString::fromStdString(amount()->str()) : QStringLiteral("null"),
             currency()->title());
}

BitcoinTransactionNoFeeException::BitcoinTransactionNoFeeException()
    : TransactionNoFeeException(QStringLiteral("cannot send with zero fee")) {}

BitcoinTransactionNoInputsException::BitcoinTransactionNoInputsException()
    : TransactionNoInputsException(
          QStringLiteral("Not enough inputs available. Please select more under Coin Control")) {}

BitcoinTransactionSilentPaymentsNotSupported::BitcoinTransactionSilentPaymentsNotSupported()
    : TransactionGenerationException(
          QStringLiteral("You are using the wrong input type for this type of payment")) {}

BitcoinTransactionCommitFailed::BitcoinTransactionCommitFailed(std::optional<QString> errorMessage)
    : TransactionCommitFailed(ExactMessage{errorMessage.value_or(QStringLiteral("unknown error"))},
                              errorMessage) {}

BitcoinTransactionCommitFailedDustChange::BitcoinTransactionCommitFailedDustChange()
    : TransactionCommitFailedDustChange(QStringLiteral(
          "Transaction rejected by network rules, low change amount (dust). Try sending ALL or "
          "reducing the amount.")) {}
BitcoinTransactionCommitFailedDustOutputSendAll::BitcoinTransactionCommitFailedDustOutputSendAll()
    : TransactionCommitFailedDustOutputSendAll(
          QStringLiteral("Transaction rejected by network rules, low output amount (dust). Please check the "
                         "balance of coins selected under Coin Control.")) {}
BitcoinTransactionCommitFailedDustOutput::BitcoinTransactionCommitFailedDustOutput()
    : TransactionCommitFailedDustOutput(QStringLiteral(
          "Transaction rejected by network rules, low output amount (dust). Please increase the amount.")) {}
BitcoinTransactionCommitFailedVoutNegative::BitcoinTransactionCommitFailedVoutNegative()
    : TransactionCommitFailedVoutNegative(
          QStringLiteral("Not enough balance to pay for this transaction's fees. Please check the balance of "
                         "coins under Coin Control.")) {}
BitcoinTransactionCommitFailedBIP68Final::BitcoinTransactionCommitFailedBIP68Final()
    : TransactionCommitFailedBIP68Final(
          QStringLiteral("Transaction has unconfirmed inputs and failed to replace by fee.")) {}
BitcoinTransactionCommitFailedLessThanMin::BitcoinTransactionCommitFailedLessThanMin()
    : TransactionCommitFailedLessThanMin(
          QStringLiteral("Selected Fee is less than the minimum, please increase the fees to be able to send "
                         "the transaction")) {}

std::exception_ptr commitFailureFor(const QString& text, bool hasChange, bool isSendAll) {
    if (text.contains(QLatin1String("dust"))) {
        if (hasChange)
            return std::make_exception_ptr(BitcoinTransactionCommitFailedDustChange());
        if (isSendAll)
            return std::make_exception_ptr(BitcoinTransactionCommitFailedDustOutputSendAll());
        return std::make_exception_ptr(BitcoinTransactionCommitFailedDustOutput());
    }
    if (text.contains(QLatin1String("bad-txns-vout-negative")))
        return std::make_exception_ptr(BitcoinTransactionCommitFailedVoutNegative());
    if (text.contains(QLatin1String("non-BIP68-final")))
        return std::make_exception_ptr(BitcoinTransactionCommitFailedBIP68Final());
    if (text.contains(QLatin1String("min fee not met")))
        return std::make_exception_ptr(BitcoinTransactionCommitFailedLessThanMin());
    return std::make_exception_ptr(BitcoinTransactionCommitFailed(text));
}

} // namespace qv
