#include "transaction_exceptions.h"

namespace qv {

namespace {
QString wrongBalanceMessage(const CryptoCurrency::Ptr& currency, const std::optional<BigInt>& amount) {
    QString message = QStringLiteral("wrong balance: ") + (currency ? currency->title() : QString());
    // Without a known shortfall the message ends at the currency rather than naming a null amount.
    if (amount)
        message += QLatin1Char(' ') + QString::fromStdString(amount->str());
    return message;
}
} // namespace

TransactionWrongBalanceException::TransactionWrongBalanceException(CryptoCurrency::Ptr currency,
                                                                   std::optional<BigInt> amount)
    : TransactionGenerationException(wrongBalanceMessage(currency, amount)), m_currency(std::move(currency)),
      m_amount(std::move(amount)) {}

TransactionCommitFailed::TransactionCommitFailed(std::optional<QString> errorMessage)
    : TransactionCommitFailed(QStringLiteral("TransactionCommitFailed"), std::move(errorMessage)) {}

TransactionCommitFailed::TransactionCommitFailed(QString kind, std::optional<QString> errorMessage)
    : TransactionSendingException(errorMessage && !errorMessage->isEmpty() ? *errorMessage : kind),
      m_errorMessage(std::move(errorMessage)) {}

TransactionCommitFailed::TransactionCommitFailed(ExactMessage message, std::optional<QString> errorMessage)
    : TransactionSendingException(std::move(message.text)), m_errorMessage(std::move(errorMessage)) {}

} // namespace qv
