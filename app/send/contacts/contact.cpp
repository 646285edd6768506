#include "send/contacts/contact.h"

#include "core/box_fields.h"

namespace qv {

const QString Contact::boxName = QStringLiteral("Contacts");

Contact::Contact(QString name, QString address, Args args)
    : m_name(std::move(name)), m_address(std::move(address)), m_raw(args.type ? args.type->raw() : 0),
      m_lastChange(std::move(args.lastChange)), m_displayName(std::move(args.displayName)) {}

CryptoCurrency::Ptr Contact::type() const {
    return CryptoCurrency::safeDeserialize(m_raw);
}

void Contact::updateCryptoCurrency(const CryptoCurrency& currency) {
    m_raw = currency.raw();
}

bool Contact::sameValues(const Contact& other) const {
    return m_name == other.m_name && m_address == other.m_address && m_raw == other.m_raw &&
           m_lastChange == other.m_lastChange && m_displayName == other.m_displayName;
}

Contact ContactAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields fields = qvbox::readFields(reader);
    Contact contact;
    contact.setName(boxfields::textOr(fields, 0));
    contact.setAddress(boxfields::textOr(fields, 1));
    contact.setRaw(static_cast<int>(boxfields::intOr(fields, 2, 0)));
    contact.setLastChange(boxfields::optionalDateTime(fields, 3).value_or(QDateTime::currentDateTime()));
    contact.setDisplayName(boxfields::textOr(fields, 4));
    return contact;
}

void ContactAdapter::write(qvbox::BinaryWriter& writer, const Contact& record) const {
    qvbox::writeFields(writer, {{0, boxfields::text(record.name())},
                                {1, boxfields::text(record.address())},
                                {2, qvbox::Value(static_cast<std::int64_t>(record.raw()))},
                                {3, boxfields::dateTime(record.lastChange())},
                                {4, boxfields::text(record.displayName())}});
}

} // namespace qv
