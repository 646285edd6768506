#pragma once
// What a recipient picked from the address book is: a saved contact or one of the user's own wallets.

#include "core/crypto_currency.h"

#include <QString>

#include <memory>

namespace qv {

class ContactBase {
public:
    virtual ~ContactBase() = default;
    virtual QString name() const = 0;
    virtual QString address() const = 0;
    // The currency the address belongs to; null when it is not known.
    virtual CryptoCurrency::Ptr type() const = 0;
};

// What the address-book picker page pops with when the user chose a contact.
using ContactResult = std::shared_ptr<const ContactBase>;

} // namespace qv
