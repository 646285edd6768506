#pragma once
// The failures of the Monero engine, each carrying the library's or the engine's message.

#include "core/qova_exception.h"
#include "core/transaction_exceptions.h"

namespace qv {

#define QV_MONERO_EXCEPTION(Name)                                                                            \
    class Name : public QovaException {                                                                      \
    public:                                                                                                  \
        explicit Name(QString message) : QovaException(std::move(message)) {}                                \
    }

QV_MONERO_EXCEPTION(MoneroWalletException);
QV_MONERO_EXCEPTION(SetupWalletException);
QV_MONERO_EXCEPTION(CreationTransactionException);
QV_MONERO_EXCEPTION(DoubleSpendException);
QV_MONERO_EXCEPTION(KeyImageException);
QV_MONERO_EXCEPTION(HardwareWalletNotConnectedException);
QV_MONERO_EXCEPTION(WalletOpeningException);

#undef QV_MONERO_EXCEPTION

// A payment refused before the library builds it; the send flow shows it as a generation failure.
class MoneroTransactionCreationException : public TransactionGenerationException {
public:
    explicit MoneroTransactionCreationException(QString message)
        : TransactionGenerationException(std::move(message)) {}
};

} // namespace qv
