#pragma once
// Small pieces the look-ups share: a provider switched by one settings field, the common currency
// list, JSON bodies read strictly, and origins joined with paths.

#include "send/address_resolver/address_lookup_provider.h"
#include "send/address_resolver/lookup_endpoints.h"

#include "settings/settings_store.h"

#include <QJsonObject>
#include <QUrl>

#include <vector>

namespace qv {

class SwitchedLookupProvider : public AddressLookupProvider {
public:
    using Toggle = reactive::Observable<bool> SettingsStore::*;
    SwitchedLookupProvider(AddressSource source, Toggle toggle, std::vector<CryptoCurrency::Ptr> currencies)
        : m_source(source), m_toggle(toggle), m_currencies(std::move(currencies)) {}
    AddressSource source() const override { return m_source; }
    std::vector<CryptoCurrency::Ptr> supportedCurrencies() const override { return m_currencies; }
    bool isEnabled(const SettingsStore& settings) const override { return (settings.*m_toggle).get(); }

private:
    AddressSource m_source;
    Toggle m_toggle;
    std::vector<CryptoCurrency::Ptr> m_currencies;
};

// The currencies the profile and multi-chain look-ups answer for, in their order.
const std::vector<CryptoCurrency::Ptr>& commonLookupCurrencies();

namespace lookup {

// A name service's answer past this is refused unread: a look-up's answer is a few records.
inline constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

CryptoCurrency::Ptr currency(int raw);
bool contains(const std::vector<CryptoCurrency::Ptr>& list, const CryptoCurrency::Ptr& currency);
// The body as a JSON object; FormatException otherwise.
QJsonObject jsonObject(const QByteArray& body);
// Origin (with or without a trailing "/") followed by an absolute path, which is kept encoded.
QUrl join(const QString& origin, const QString& encodedPathAndQuery);
ParsedAddress record(AddressSource source, CurrencyAddressMap addresses, QString name,
                     QString profileImageUrl = {}, QString profileName = {});
// The same record as a one-element list. (Coroutines here build no braced lists: GCC 12 miscompiles
// initializer lists inside them.)
std::vector<ParsedAddress> single(AddressSource source, CurrencyAddressMap addresses, QString name,
                                  QString profileImageUrl = {}, QString profileName = {});
CurrencyAddressMap only(const CryptoCurrency::Ptr& currency, const QString& address);

} // namespace lookup

} // namespace qv
