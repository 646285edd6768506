#pragma once
// The result of turning a typed name into an address: which naming system answered, the address per
// currency and what the profile showed. Built only with at least one address; immutable once built.

#include "core/crypto_currency.h"

#include <QString>

#include <array>
#include <optional>
#include <unordered_map>

namespace qv {

// The index is what the look-ups settings switch on; keep the order.
enum class AddressSource {
    twitter,
    unstoppableDomains,
    openAlias,
    yatRecord,
    fio,
    ens,
    mastodon,
    nostr,
    thorChain,
    wellKnown,
    zanoAlias,
    bip353,
    zcashAddress,
    zcashName,
    lnurlPay,
    contact,
    notParsed,
};

struct AddressSourceInfo {
    QString label;
    // Empty where there is no icon: the look-ups page then keeps a blank square.
    QString iconPath;
    QString alias;
};

const AddressSourceInfo& addressSourceInfo(AddressSource source);
// "AddressSource." followed by the member name.
QString addressSourceText(AddressSource source);
// The fifteen sources that have a look-up, in the order the look-ups page lists them.
const std::array<AddressSource, 15>& lookupSources();

using CurrencyAddressMap =
    std::unordered_map<CryptoCurrency::Ptr, QString, CryptoCurrencyPtrHash, CryptoCurrencyPtrEqual>;

struct ParsedAddress {
    CurrencyAddressMap addresses;
    AddressSource source = AddressSource::notParsed;
    QString name;
    QString profileImageUrl;
    QString profileName;
    QString bip353Proof;

    // The address for the currency, or none when the record has no entry for it.
    std::optional<QString> addressFor(const CryptoCurrency::Ptr& currency) const;
};

} // namespace qv
