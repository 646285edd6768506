#pragma once
// The balance of a Bitcoin-family wallet or account: confirmed, unconfirmed (may be negative) and
// frozen amounts, plus Litecoin's MWEB pair.

#include "core/balance.h"

#include <QString>

namespace qv {

class ElectrumBalance : public Balance {
public:
    ElectrumBalance(Money confirmed, Money unconfirmed, Money frozen,
                    std::optional<Money> secondConfirmed = std::nullopt,
                    std::optional<Money> secondUnconfirmed = std::nullopt);
    static ElectrumBalance zero(CryptoCurrency::Ptr currency);
    // None for absent text; missing amounts read 0 and both second amounts are always set.
    static std::optional<ElectrumBalance> fromJSON(const std::optional<QString>& text,
                                                   CryptoCurrency::Ptr currency);
    QString toJSON() const;

    const Money& confirmed() const { return available(); }
    const Money& unconfirmed() const { return additional(); }
    const std::optional<Money>& secondConfirmed() const { return secondAvailable(); }
    const std::optional<Money>& secondUnconfirmed() const { return secondAdditional(); }
    // confirmed + unconfirmed - frozen.
    Money availableToSpend() const { return confirmed() + unconfirmed() - frozen(); }

    bool operator==(const ElectrumBalance& other) const;
};

} // namespace qv
