#include "core/address_info.h"

#include "core/box_fields.h"

namespace qv {

using namespace boxfields;

AddressInfo AddressInfoAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    AddressInfo info;
    if (const auto index = optionalInt(f, 0))
        info.accountIndex = int(*index);
    info.address = textOr(f, 1);
    info.label = textOr(f, 2);
    return info;
}

void AddressInfoAdapter::write(qvbox::BinaryWriter& writer, const AddressInfo& r) const {
    qvbox::writeFields(writer, {{0, r.accountIndex ? qvbox::Value(*r.accountIndex) : qvbox::Value()},
                                {1, text(r.address)},
                                {2, text(r.label)}});
}

} // namespace qv
