#include "coin_supply.h"

#include <utility>

namespace qv {

namespace {

// Whole coins. Nano's and Banano's are their whole raw supply, 2^128 - 1 raw.
constexpr std::pair<int, const char*> kCaps[] = {
    {currency_raw::btc, "21000000"},
    {currency_raw::btcln, "21000000"},
    {currency_raw::bch, "21000000"},
    {currency_raw::ltc, "84000000"},
    {currency_raw::zec, "21000000"},
    {currency_raw::zaddr, "21000000"},
    {currency_raw::tzec, "21000000"},
    {currency_raw::dcr, "21000000"},
    {currency_raw::xno, "133248297.920938463463374607431768211455"},
    {currency_raw::banano, "3402823669.20938463463374607431768211455"},
};

} // namespace

std::optional<QString> fixedSupplyText(const CryptoCurrency::Ptr& currency) {
    if (!currency)
        return std::nullopt;
    for (const auto& [raw, cap] : kCaps) {
        // Table entries are single objects: a token that shares a raw number is not the coin.
        if (currency->raw() == raw && CryptoCurrency::safeDeserialize(raw) == currency)
            return QString::fromLatin1(cap);
    }
    return std::nullopt;
}

std::optional<Money> fixedSupply(const CryptoCurrency::Ptr& currency) {
    const std::optional<QString> cap = fixedSupplyText(currency);
    if (!cap)
        return std::nullopt;
    return Money(parseFixed(*cap, currency->decimals()), currency);
}

} // namespace qv
