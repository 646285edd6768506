#pragma once

#include "money.h"

#include <optional>

namespace qv {

// One entry of a wallet's balance map, all amounts in the entry's currency: what can be spent, the
// additional amount (pending, unconfirmed or locked, by coin), the frozen total, and a second pair
// for coins with a second balance (Litecoin's MWEB part). Engines subclass it.
class Balance {
public:
    Balance(Money available, Money additional, std::optional<Money> frozen = std::nullopt,
            std::optional<Money> secondAvailable = std::nullopt,
            std::optional<Money> secondAdditional = std::nullopt)
        : m_available(std::move(available)), m_additional(std::move(additional)),
          m_frozen(frozen ? std::move(*frozen) : Money::zero(m_available.currency())),
          m_secondAvailable(std::move(secondAvailable)), m_secondAdditional(std::move(secondAdditional)) {}
    virtual ~Balance() = default;

    const Money& available() const { return m_available; }
    const Money& additional() const { return m_additional; }
    const Money& frozen() const { return m_frozen; }
    const std::optional<Money>& secondAvailable() const { return m_secondAvailable; }
    const std::optional<Money>& secondAdditional() const { return m_secondAdditional; }

private:
    Money m_available;
    Money m_additional;
    Money m_frozen;
    std::optional<Money> m_secondAvailable;
    std::optional<Money> m_secondAdditional;
};

} // namespace qv
