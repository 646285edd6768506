#pragma once
// The Solana engine's failures, each with the text it carries; the send page maps the kinds to its own texts.

#include "core/crypto_currency.h"
#include "core/transaction_exceptions.h"

namespace qv {

// A swap transaction from a service that the wallet does not sign: it is not the order the user agreed to.
class SolanaSwapRefusedException : public TransactionGenerationException {
public:
    SolanaSwapRefusedException()
        : TransactionGenerationException(
              QStringLiteral("Refused to sign: the swap does not match the order")) {}
};

class SolanaSignNativeTokenTransactionRentException : public SignNativeTokenTransactionRentException {
public:
    SolanaSignNativeTokenTransactionRentException()
        : SignNativeTokenTransactionRentException(
              QStringLiteral("Transaction cannot be completed. Insufficient SOL left for rent after "
                             "transaction. Kindly top up "
                             "your SOL balance or reduce the amount of SOL you are sending.")) {}
};

class SolanaSignSPLTokenTransactionRentException : public SignSPLTokenTransactionRentException {
public:
    SolanaSignSPLTokenTransactionRentException()
        : SignSPLTokenTransactionRentException(
              QStringLiteral("Transaction cannot be completed. Insufficient SOL left for rent after "
                             "transaction. Kindly top up your SOL balance.")) {}
};

class SolanaTransactionWrongBalanceException : public TransactionGenerationException {
public:
    explicit SolanaTransactionWrongBalanceException(CryptoCurrency::Ptr currency)
        : TransactionGenerationException(QStringLiteral("Wrong balance. Not enough ") + currency->title() +
                                         QStringLiteral(" on your balance.")),
          m_currency(std::move(currency)) {}
    const CryptoCurrency::Ptr& currency() const { return m_currency; }

private:
    CryptoCurrency::Ptr m_currency;
};

class SolanaNoAssociatedTokenAccountException : public NoAssociatedTokenAccountException {
public:
    SolanaNoAssociatedTokenAccountException()
        : NoAssociatedTokenAccountException(
              QStringLiteral("There is no associated token account for this address.")) {}
};

class SolanaCreateAssociatedTokenAccountException : public CreateAssociatedTokenAccountException {
public:
    explicit SolanaCreateAssociatedTokenAccountException(const QString& reason)
        : CreateAssociatedTokenAccountException(
              QStringLiteral("Error creating associated token account for receipient address. ") + reason) {}
};

class SolanaTransactionCreationException : public TransactionGenerationException {
public:
    explicit SolanaTransactionCreationException(const CryptoCurrency& currency)
        : TransactionGenerationException(QStringLiteral("Error creating ") + currency.title() +
                                         QStringLiteral(" transaction.")) {}
};

class SolanaAmbiguousTokenSymbolException : public AmbiguousTokenSymbolException {
public:
    explicit SolanaAmbiguousTokenSymbolException(const QString& symbol)
        : AmbiguousTokenSymbolException(symbol, QStringLiteral("Ambigous token: ") + symbol) {}
};

class SolanaNotAnNFTException : public NotAnNFTException {
public:
    SolanaNotAnNFTException() : NotAnNFTException(QStringLiteral("Not an NFT.")) {}
};

} // namespace qv
