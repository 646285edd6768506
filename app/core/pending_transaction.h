#pragma once

#include "money.h"

#include <QCoroTask>

#include <QMap>
#include <QString>

#include <optional>

namespace qv {

// A built transaction waiting to be broadcast (or, for an air-gapped signer, handed over as
// animated QR text).
class PendingTransaction {
public:
    virtual ~PendingTransaction() = default;

    virtual QString id() const = 0;
    virtual Money amount() const = 0;
    virtual Money fee() const = 0;
    virtual QString amountFormatted() const = 0;
    // The fee with 8 fraction digits and the symbol; engines with more digits override both.
    virtual QString feeFormatted() const { return fee().toStringWithSymbol(8); }
    virtual QString feeFormattedValue() const { return fee().toStringWithPrecision(8); }
    virtual QString hex() const = 0;
    virtual QCoro::Task<void> commit() = 0;
    virtual bool shouldCommitUR() const = 0;
    // How many outputs the transaction has; 0 where the engine does not tell.
    virtual int outputCount() const { return 0; }
    // Spends a Taproot coin (only a Bitcoin-family transaction can).
    virtual bool hasTaprootInputs() const { return false; }
    // The animated-QR payloads by signer format ("Pastelle bcur", "ColdCard bbqr").
    virtual QCoro::Task<QMap<QString, QString>> commitUR() = 0;
    // "0x" and the Keccak-256 of the signed raw transaction: the hash an EVM node files it under. Only an
    // EVM transaction has one.
    virtual std::optional<QString> evmTxHashFromRawHex() const { return std::nullopt; }
    // A cost paid beside the fee, such as a token account created for the recipient; none for most.
    virtual std::optional<Money> additionalCost() const { return std::nullopt; }
};

} // namespace qv
