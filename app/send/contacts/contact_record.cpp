#include "send/contacts/contact_record.h"

#include "core_services/store_box.h"

#include <stdexcept>

namespace qv {

ContactRecord::ContactRecord(std::shared_ptr<qvbox::Box> box, Contact contact)
    : m_box(std::move(box)), m_contact(std::move(contact)), m_lastChange(m_contact.lastChange()) {
    if (!m_contact.key())
        throw std::invalid_argument("A contact record needs a stored contact");
    m_key = *m_contact.key();
    copyFrom(m_contact);
    // A deletion is left to the list that holds this view.
    m_subscription = StoreBox(m_box).watch([this](const BoxEvent& event) {
        if (event.key != m_key || event.deleted)
            return;
        if (const std::shared_ptr<Contact> stored = event.value.as<Contact>())
            copyFrom(*stored);
    });
}

void ContactRecord::copyFrom(const Contact& stored) {
    reactive::runInAction([&] {
        setName(stored.name());
        setAddress(stored.address());
        m_contact.setRaw(stored.raw());
        m_type.set(stored.type());
        setDisplayName(stored.displayName());
    });
}

void ContactRecord::setName(QString name) {
    m_contact.setName(name);
    m_name.set(std::move(name));
}

void ContactRecord::setAddress(QString address) {
    m_contact.setAddress(address);
    m_address.set(std::move(address));
}

void ContactRecord::setType(CryptoCurrency::Ptr type) {
    if (!type)
        return;
    m_contact.updateCryptoCurrency(*type);
    m_type.set(std::move(type));
}

void ContactRecord::setDisplayName(QString name) {
    m_contact.setDisplayName(name);
    m_displayName.set(std::move(name));
}

void ContactRecord::save() {
    m_box->put(m_key, qvbox::Value::object(m_contact));
}

bool ContactRecord::isInBox() const {
    return m_box->containsKey(m_key);
}

} // namespace qv
