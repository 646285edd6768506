#pragma once
// One naming system the address resolver can ask: whether its switch is on, whether a text has the
// form of its names, and the look-up itself, which catches its own errors and answers "nothing".

#include "core/crypto_currency.h"
#include "forms/parsed_address.h"

#include <QCoroTask>
#include <QString>

#include <vector>

namespace qv {

class SettingsStore;
class WalletBase;

class AddressLookupProvider {
public:
    virtual ~AddressLookupProvider() = default;

    virtual AddressSource source() const = 0;
    virtual std::vector<CryptoCurrency::Ptr> supportedCurrencies() const = 0;
    virtual bool isEnabled(const SettingsStore& settings) const = 0;
    // A pure text test; no I/O.
    virtual bool canHandle(const QString& text) const = 0;
    // Empty, or exactly one record.
    virtual QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies,
                                                            QString text, const WalletBase* wallet) = 0;
};

} // namespace qv
