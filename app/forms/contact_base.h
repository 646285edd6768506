#pragma once
// Stand-in until the address book exists: the little of a contact that pickers hand back (a saved
// contact or one of the user's wallets); it stores, lists and resolves nothing itself.

#include <QString>

#include <memory>

namespace qv {

class ContactBase {
public:
    virtual ~ContactBase() = default;
    virtual QString name() const = 0;
    virtual QString address() const = 0;
};

// What the address-book picker page pops with when the user chose a contact.
using ContactResult = std::shared_ptr<const ContactBase>;

} // namespace qv
