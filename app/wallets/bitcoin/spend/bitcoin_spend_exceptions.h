#pragma once
// The fixed-text failures of building, replacing and broadcasting Bitcoin-family transactions.

#include "core/transaction_exceptions.h"

namespace qv {

class BitcoinTransactionNoDustException : public TransactionNoDustException {
public:
    BitcoinTransactionNoDustException();
};

// "wrong balance: BTC <amount>"; renders as "BitcoinTransactionWrongBalanceException: <amount>, BTC".
class BitcoinTransactionWrongBalanceException : public TransactionWrongBalanceException {
public:
    explicit BitcoinTransactionWrongBalanceException(std::optional<BigInt> amount = std::nullopt);
    QString toString() const;
};

class BitcoinTransactionNoFeeException : public TransactionNoFeeException {
public:
    BitcoinTransactionNoFeeException();
};

class BitcoinTransactionNoInputsException : public TransactionNoInputsException {
public:
    BitcoinTransactionNoInputsException();
};

class BitcoinTransactionSilentPaymentsNotSupported : public TransactionGenerationException {
public:
    BitcoinTransactionSilentPaymentsNotSupported();
};

class RbfException : public QovaException {
public:
    using QovaException::QovaException;
};

class WalletKeysException : public QovaException {
public:
    using QovaException::QovaException;
};

// The node's own text, or "unknown error" without one.
class BitcoinTransactionCommitFailed : public TransactionCommitFailed {
public:
    explicit BitcoinTransactionCommitFailed(std::optional<QString> errorMessage = std::nullopt);
};

#define QV_BITCOIN_COMMIT_FAILED_KIND(Name, Base)                                                            \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        Name();                                                                                              \
    };
QV_BITCOIN_COMMIT_FAILED_KIND(BitcoinTransactionCommitFailedDustChange, TransactionCommitFailedDustChange)
QV_BITCOIN_COMMIT_FAILED_KIND(BitcoinTransactionCommitFailedDustOutputSendAll,
                              TransactionCommitFailedDustOutputSendAll)
QV_BITCOIN_COMMIT_FAILED_KIND(BitcoinTransactionCommitFailedDustOutput, TransactionCommitFailedDustOutput)
QV_BITCOIN_COMMIT_FAILED_KIND(BitcoinTransactionCommitFailedVoutNegative, TransactionCommitFailedVoutNegative)
QV_BITCOIN_COMMIT_FAILED_KIND(BitcoinTransactionCommitFailedBIP68Final, TransactionCommitFailedBIP68Final)
QV_BITCOIN_COMMIT_FAILED_KIND(BitcoinTransactionCommitFailedLessThanMin, TransactionCommitFailedLessThanMin)
#undef QV_BITCOIN_COMMIT_FAILED_KIND

// The broadcast failure for a server's error text, by the first matching rule: "dust" (change, send-all,
// else output), "bad-txns-vout-negative", "non-BIP68-final", "min fee not met", else the text itself.
// Substring tests, case-sensitive.
std::exception_ptr commitFailureFor(const QString& serverText, bool hasChange, bool isSendAll);

} // namespace qv
