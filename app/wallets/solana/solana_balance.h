#pragma once

#include "core/balance.h"

#include <QString>

#include <optional>

namespace qv {

// A Solana balance: one amount, all of it available, nothing frozen.
class SolanaBalance : public Balance {
public:
    explicit SolanaBalance(Money balance)
        : Balance(balance, Money::zero(balance.currency())), m_balance(balance) {}
    static SolanaBalance zero(CryptoCurrency::Ptr currency) {
        return SolanaBalance(Money::zero(std::move(currency)));
    }

    const Money& balance() const { return m_balance; }

    // {"balance": "<amount in whole SOL>"}, as the wallet file stores it.
    QString toJSON() const;
    // No text: no balance. A text that is no JSON object raises FormatException; a missing or unreadable
    // "balance" gives zero SOL.
    static std::optional<SolanaBalance> fromJSON(const std::optional<QString>& text);

private:
    Money m_balance;
};

} // namespace qv
