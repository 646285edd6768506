#pragma once
// Finding addresses and names inside free text (profile bios, QR codes, DNS records): the helpers
// the name look-ups share. Pure text work, no I/O.

#include "core/crypto_currency.h"
#include "forms/parsed_address.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv {

class AddressResolverUtils {
public:
    // The first address of the currency in the text, or none (also for a currency without a pattern).
    static std::optional<QString> extractAddressByType(const QString& raw, const CryptoCurrency::Ptr& type,
                                                       bool requireSurroundingWhitespaces = true);
    static QString stripHtmlTags(const QString& text);
    static bool isEmailFormat(const QString& text);
    // One address per currency, each found address taken out of the text before the next currency
    // is searched, so one address never counts for two currencies.
    static CurrencyAddressMap extractAddressesFromText(const std::vector<CryptoCurrency::Ptr>& currencies,
                                                       const QString& text,
                                                       bool requireSurroundingWhitespaces = true);
    // The first "label.tld" with a listed Unstoppable top-level domain, longest domains first; empty
    // when there is none.
    static QString extractUnstoppableDomain(const QString& text);
};

// The top-level domains Unstoppable names end in.
const QStringList& unstoppableTopLevelDomains();

} // namespace qv
