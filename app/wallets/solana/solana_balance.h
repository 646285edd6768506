#pragma once

#include "core/balance.h"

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

private:
    Money m_balance;
};

} // namespace qv
