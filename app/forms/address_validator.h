#pragma once
// Whether the text of an address field is an acceptable destination for one currency, and the
// per-currency patterns and lengths behind it. Patterns are ECMAScript texts (see EcmaPattern).

#include "core/crypto_currency.h"
#include "forms/validators.h"

#include <QString>

#include <functional>

#include <optional>
#include <vector>

namespace qv {

class AddressValidator : public TextValidator {
public:
    // `isTestnet` picks the Bitcoin test network; `network` is the wallet's network name (Zcash only).
    explicit AddressValidator(const CryptoCurrency::Ptr& type, bool isTestnet = false,
                              const std::optional<QString>& network = std::nullopt);

    // The full pattern; none where any text passes (Zcash on a development network), the empty
    // text for a currency without a pattern (it matches every text).
    static std::optional<QString> getPattern(const CryptoCurrency& type, bool isTestnet = false,
                                             const std::optional<QString>& network = std::nullopt);
    // The allowed lengths in UTF-16 code units; none when any length is allowed.
    static std::optional<std::vector<int>> getLength(const CryptoCurrency& type);
    // The pattern that finds an address inside longer text, in one capturing group; none when the
    // currency has none.
    static std::optional<QString> getAddressFromStringPattern(const CryptoCurrency& type);

    static const QString mWebAddressPattern;

    static const QString& errorText();

    // The base's rule; for Bitcoin and Litecoin a text written as one plain address must also carry a
    // right checksum (one mistyped character keeps the pattern's shape, never the checksum).
    bool isValid(const QString& value) const override;

private:
    struct Shape;
    static const Shape& shapeFor(const CryptoCurrency& type, bool isTestnet,
                                 const std::optional<QString>& network);
    AddressValidator(const CryptoCurrency& type, const Shape& shape);

    std::function<bool(const QString&)> m_checksumCheck;
};

} // namespace qv
