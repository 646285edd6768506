#pragma once
// The contact editor's store: the fields being edited, whether they are complete, a typed name turned
// into an address through the address resolver, and the save into the box "Contacts" (a new contact,
// or the record the editor was opened with).

#include "app_core/app_store.h"
#include "forms/execution_state.h"
#include "forms/parsed_address.h"
#include "send/address_resolver/address_resolver_service.h"
#include "send/contacts/contact_record.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class ContactViewModel {
public:
    // `record` null for a new contact.
    ContactViewModel(std::shared_ptr<qvbox::Box> contactsBox, std::shared_ptr<AppStore> appStore,
                     std::shared_ptr<AddressResolverService> resolver, std::shared_ptr<ContactRecord> record);

    reactive::Observable<ExecutionState> state;
    reactive::Observable<QString> name;
    reactive::Observable<QString> address;
    reactive::Observable<QString> displayName;
    reactive::Observable<CryptoCurrency::Ptr> currency;
    reactive::Computed<bool> isReady;

    const std::vector<CryptoCurrency::Ptr>& currencies() const { return CryptoCurrency::all(); }
    const std::shared_ptr<ContactRecord>& record() const { return m_record; }

    // Ends in success or in a failure with its text; never throws.
    QCoro::Task<> save();
    void reset();
    // A record with an address for the chosen currency when the typed text is a name; none otherwise.
    QCoro::Task<std::optional<ParsedAddress>> extractParsedAddress();
    void applyParsedAddress(const ParsedAddress& parsed);
    bool doesContactNameExist(const QString& name) const;

private:
    std::shared_ptr<qvbox::Box> m_box;
    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<AddressResolverService> m_resolver;
    std::shared_ptr<ContactRecord> m_record;
};

} // namespace qv
