#pragma once
// One address-book entry as stored in the box "Contacts" (record type 0, not encrypted): a name, an
// address, the currency by its stable number, the time of its last change and a display name.

#include "forms/contact_base.h"

#include <boxstore/box.h>
#include <boxstore/codec.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace qv {

class Contact : public ContactBase {
public:
    static constexpr std::uint32_t typeId = 0;
    static const QString boxName;

    struct Args {
        CryptoCurrency::Ptr type; // null keeps raw 0
        QDateTime lastChange = QDateTime::currentDateTime();
        QString displayName;
    };
    Contact() = default;
    Contact(QString name, QString address, Args args);

    QString name() const override { return m_name; }
    QString address() const override { return m_address; }
    // The currency table's entry for `raw`; null for a number the table does not know.
    CryptoCurrency::Ptr type() const override;
    int raw() const { return m_raw; }
    const QDateTime& lastChange() const { return m_lastChange; }
    const QString& displayName() const { return m_displayName; }

    void setName(QString name) { m_name = std::move(name); }
    void setAddress(QString address) { m_address = std::move(address); }
    void setRaw(int raw) { m_raw = raw; }
    void setLastChange(QDateTime when) { m_lastChange = std::move(when); }
    void setDisplayName(QString name) { m_displayName = std::move(name); }
    void updateCryptoCurrency(const CryptoCurrency& currency);

    bool sameValues(const Contact& other) const;

    // The key the box holds it under; none until it is added. Not part of the record's bytes.
    const std::optional<qvbox::Key>& key() const { return m_key; }
    void setKey(qvbox::Key key) { m_key = std::move(key); }
    // Two contacts are the same contact when both are stored under the same key.
    bool sameStoredContact(const Contact& other) const { return m_key && m_key == other.m_key; }

private:
    std::optional<qvbox::Key> m_key;
    QString m_name;
    QString m_address;
    int m_raw = 0;
    QDateTime m_lastChange = QDateTime::currentDateTime();
    QString m_displayName;
};

class ContactAdapter : public qvbox::Adapter<Contact> {
public:
    std::uint32_t typeId() const override { return Contact::typeId; }
    Contact read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const Contact& record) const override;
};

} // namespace qv
