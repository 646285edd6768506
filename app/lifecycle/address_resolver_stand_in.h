#pragma once
// Stand-in for the send subsystem's address finder until it lands: it recognises no address pattern,
// answers none and logs "Unknown pattern for " with the currency (never the text).

#include "core/crypto_currency.h"

#include <QString>

#include <optional>

namespace qv {

class AddressResolverUtils {
public:
    static std::optional<QString> extractAddressByType(const QString& raw, const CryptoCurrency::Ptr& type,
                                                       bool requireSurroundingWhitespaces = true);
};

} // namespace qv
