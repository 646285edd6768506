#pragma once
// Failures of building and broadcasting transactions; the send page maps each kind to its own text.

#include "big_int.h"
#include "crypto_currency.h"
#include "qova_exception.h"

#include <exception>
#include <optional>

namespace qv {

class TransactionGenerationException : public QovaException {
public:
    using QovaException::QovaException;
};

// Engines subclass these three and set the message.
class TransactionNoDustException : public TransactionGenerationException {
public:
    using TransactionGenerationException::TransactionGenerationException;
};
class TransactionNoFeeException : public TransactionGenerationException {
public:
    using TransactionGenerationException::TransactionGenerationException;
};
class TransactionNoInputsException : public TransactionGenerationException {
public:
    using TransactionGenerationException::TransactionGenerationException;
};

// Not enough funds; amount is the shortfall in base units when the engine knows it.
class TransactionWrongBalanceException : public TransactionGenerationException {
public:
    explicit TransactionWrongBalanceException(CryptoCurrency::Ptr currency,
                                              std::optional<BigInt> amount = std::nullopt);
    const CryptoCurrency::Ptr& currency() const { return m_currency; }
    const std::optional<BigInt>& amount() const { return m_amount; }

private:
    CryptoCurrency::Ptr m_currency;
    std::optional<BigInt> m_amount;
};

class TransactionSendingException : public QovaException {
public:
    using QovaException::QovaException;
};

// The node refused the transaction; errorMessage is the node's own text when it gave one.
class TransactionCommitFailed : public TransactionSendingException {
public:
    explicit TransactionCommitFailed(std::optional<QString> errorMessage = std::nullopt);
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

protected:
    TransactionCommitFailed(QString kind, std::optional<QString> errorMessage);
    // A message of the engine's own choosing, kept even when it is empty.
    struct ExactMessage {
        QString text;
    };
    TransactionCommitFailed(ExactMessage message, std::optional<QString> errorMessage);

private:
    std::optional<QString> m_errorMessage;
};

#define QV_COMMIT_FAILED_KIND(Name)                                                                          \
    class Name : public TransactionCommitFailed {                                                            \
    public:                                                                                                  \
        explicit Name(std::optional<QString> errorMessage = std::nullopt)                                    \
            : TransactionCommitFailed(QStringLiteral(#Name), std::move(errorMessage)) {}                     \
    };
QV_COMMIT_FAILED_KIND(TransactionCommitFailedLessThanMin)
QV_COMMIT_FAILED_KIND(TransactionCommitFailedDustOutput)
QV_COMMIT_FAILED_KIND(TransactionCommitFailedDustOutputSendAll)
QV_COMMIT_FAILED_KIND(TransactionCommitFailedDustChange)
QV_COMMIT_FAILED_KIND(TransactionCommitFailedVoutNegative)
QV_COMMIT_FAILED_KIND(TransactionCommitFailedBIP68Final)
#undef QV_COMMIT_FAILED_KIND

// An input kind the engine cannot spend.
class TransactionInputNotSupported : public TransactionSendingException {
public:
    explicit TransactionInputNotSupported(QString message = QStringLiteral("TransactionInputNotSupported"))
        : TransactionSendingException(std::move(message)) {}
};

// The wallet cannot use the chosen currency (not enabled, not its kind, no such token).
class BadCurrencyException : public QovaException {
public:
    using QovaException::QovaException;
};

// The chosen asset fits more than one balance entry.
class AmbiguousTokenSymbolException : public QovaException {
public:
    AmbiguousTokenSymbolException(QString symbol, QString message)
        : QovaException(std::move(message)), m_symbol(std::move(symbol)) {}
    const QString& symbol() const { return m_symbol; }

private:
    QString m_symbol;
};

class NotAnNFTException : public QovaException {
public:
    using QovaException::QovaException;
};

// A native transfer would leave the account below its rent-exempt minimum.
class SignNativeTokenTransactionRentException : public TransactionGenerationException {
public:
    using TransactionGenerationException::TransactionGenerationException;
};

// Token transfers: too little native coin left for rent, no sender token account, an unusable recipient
// token account.
class SignSPLTokenTransactionRentException : public QovaException {
public:
    using QovaException::QovaException;
};
class NoAssociatedTokenAccountException : public QovaException {
public:
    using QovaException::QovaException;
};
class CreateAssociatedTokenAccountException : public QovaException {
public:
    using QovaException::QovaException;
};

// A hardware signer was needed and is not connected.
class DeviceNotConnectedException : public std::exception {
public:
    const char* what() const noexcept override { return "DeviceNotConnectedException"; }
};

} // namespace qv
