#pragma once
// What the amount checks need of the amount parser: the canonical coin text of what a field shows
// (satoshi turned into coins where the user sees satoshi). The app store's AmountParsingProxy is one.

#include "core/crypto_currency.h"

#include <QString>

namespace qv {

class CanonicalAmountSource {
public:
    virtual ~CanonicalAmountSource() = default;
    virtual QString getCanonicalCryptoAmount(const QString& displayed,
                                             const CryptoCurrency::Ptr& currency) const = 0;
    // The fraction digits a field of this currency may show: none where it shows base units.
    virtual int displayDecimals(const CryptoCurrency& currency) const { return currency.decimals(); }
};

} // namespace qv
