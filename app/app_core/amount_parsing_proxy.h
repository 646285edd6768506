#pragma once
// How amounts are written and read for the user's Bitcoin display unit, and the fiat texts shown beside
// amounts and fees. View models keep amounts as canonical coin text; only inputs and displays convert.

#include "core/amount_text.h"
#include "core/big_int.h"
#include "core/crypto_currency.h"
#include "core/money.h"
#include "forms/canonical_amount.h"
#include "settings/settings_enums.h"

#include <QString>

#include <optional>

namespace qv {

// Immutable: the app store replaces it when the display unit changes, so a caller that still holds
// the old one keeps a consistent answer. A null mode reads as "BTC".
class AmountParsingProxy final : public CanonicalAmountSource {
public:
    explicit AmountParsingProxy(const BitcoinAmountDisplayMode* displayMode) : m_displayMode(displayMode) {}
    const BitcoinAmountDisplayMode* displayMode() const { return m_displayMode; }

    // Only the two Bitcoin table entries are ever shown in satoshi.
    bool useSatoshi(const CryptoCurrency& currency) const;
    // Satoshi as a whole number, else coins with at most 8 fraction digits (cut, trailing zeros dropped).
    QString asDisplayString(const Money& amount) const;
    QString asDisplayStringWithSymbol(const Money& amount) const;
    QString getDisplayCryptoString(const BigInt& baseUnits, const CryptoCurrency::Ptr& currency) const;
    // "sats", or the currency's title cut to 8 characters.
    QString getCryptoSymbol(const CryptoCurrency& currency) const;
    // Throws the FormatException of Money for text that does not read.
    Money parseCryptoString(const QString& text, const CryptoCurrency::Ptr& currency) const;
    std::optional<Money> tryParseCryptoString(const QString& text, const CryptoCurrency::Ptr& currency) const;
    // Canonical coin text to what an input shows; text that does not read is shown as it is.
    QString getDisplayCryptoAmount(const QString& canonical, const CryptoCurrency::Ptr& currency) const;
    // What an input shows to canonical coin text; satoshi text that is not an integer counts as 0.
    QString getCanonicalCryptoAmount(const QString& displayed,
                                     const CryptoCurrency::Ptr& currency) const override;
    int displayDecimals(const CryptoCurrency& currency) const override {
        return useSatoshi(currency) ? 0 : currency.decimals();
    }

private:
    const BitcoinAmountDisplayMode* m_displayMode;
};

// The fiat value of a typed crypto amount at a price: grouped, two decimals cut, "< 0.01" up to and
// including one cent; with `raw` two rounded decimals and no grouping. Without a price (none, zero, not
// finite) or for a product too large to hold, unknownValueText(); an amount that does not read gives "0.00".
QString calculateFiatAmount(std::optional<double> price, const QString& cryptoAmount, bool raw = false);
// The same for a fee held as a number: grouped, two rounded decimals.
QString calculateFiatAmountRaw(std::optional<double> price, double amount);

// The shortest plain decimal text that reads back as `value` (never an exponent; a whole number gets
// ".0"), and `value` rounded to two decimals. The only places where a price-multiplied double becomes
// text. Both need a finite value.
QString shortestDecimalText(double value);
QString twoDecimalText(double value);

} // namespace qv
