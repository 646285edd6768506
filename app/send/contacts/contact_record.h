#pragma once
// The observable view of one stored contact that the address book and the contact editor work with.
// Its fields write through to the in-memory contact at once; `save` stores that contact under its key.
// A change another view stores under the same key shows up here.

#include "send/contacts/contact.h"

#include <boxstore/box.h>
#include <qvreactive/reactive.h>

#include <memory>

namespace qv {

class ContactRecord : public ContactBase {
public:
    // `contact` must carry the key it is stored under. Subscribes to the box's changes of that key.
    ContactRecord(std::shared_ptr<qvbox::Box> box, Contact contact);
    ContactRecord(const ContactRecord&) = delete;
    ContactRecord& operator=(const ContactRecord&) = delete;

    // Tracked reads of the observable fields.
    QString name() const override { return m_name.get(); }
    QString address() const override { return m_address.get(); }
    CryptoCurrency::Ptr type() const override { return m_type.get(); }
    QString displayName() const { return m_displayName.get(); }
    const QDateTime& lastChange() const { return m_lastChange; }
    void setLastChange(QDateTime when) { m_lastChange = std::move(when); }

    // Each sets the observable field and the in-memory contact; nothing is stored before `save`.
    void setName(QString name);
    void setAddress(QString address);
    // A null currency leaves the contact's currency as it was.
    void setType(CryptoCurrency::Ptr type);
    void setDisplayName(QString name);

    const Contact& boxObject() const { return m_contact; }
    const qvbox::Key& keyIndex() const { return m_key; }
    const std::shared_ptr<qvbox::Box>& box() const { return m_box; }

    // Stores the in-memory contact under its key; the store's errors pass on.
    void save();
    // Whether the box still holds a record under this view's key.
    bool isInBox() const;

private:
    void copyFrom(const Contact& stored);

    std::shared_ptr<qvbox::Box> m_box;
    Contact m_contact;
    qvbox::Key m_key;
    QDateTime m_lastChange;
    reactive::Observable<QString> m_name;
    reactive::Observable<QString> m_address;
    reactive::Observable<CryptoCurrency::Ptr> m_type;
    reactive::Observable<QString> m_displayName;
    reactive::Disposer m_subscription;
};

} // namespace qv
