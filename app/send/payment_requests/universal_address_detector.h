#pragma once
// Which currency, and so which wallet type, a pasted or scanned text is a destination for, whatever
// wallet is open: payment URIs by their scheme, bare addresses, invoices and Lightning addresses by an
// ordered list of anchored patterns.

#include "core/crypto_currency.h"
#include "core/wallet_type.h"

#include <QString>

#include <optional>

namespace qv {

struct AddressDetectionResult {
    CryptoCurrency::Ptr currency;         // null when nothing was recognised
    std::optional<WalletType> walletType; // the type that holds the currency, if any
    bool isValid = false;
};

class UniversalAddressDetector {
public:
    // Never throws.
    static AddressDetectionResult detectAddress(const QString& text);
};

} // namespace qv
