#pragma once
// One balance entry of a Tron wallet: one amount, reported as available and as additional.

#include "core/balance.h"

#include <QString>

#include <optional>

namespace qv::tronwallet {

class TronBalance : public Balance {
public:
    explicit TronBalance(Money balance) : Balance(balance, balance), m_balance(std::move(balance)) {}

    const Money& balance() const { return m_balance; }
    // {"balance": "<decimal base units>"}
    QString toJSON() const;
    // None for none; a missing or non-integer "balance" is zero TRX.
    static std::optional<TronBalance> fromJSON(const std::optional<QString>& json);

private:
    Money m_balance;
};

} // namespace qv::tronwallet
