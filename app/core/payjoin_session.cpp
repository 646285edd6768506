#include "core/payjoin_session.h"

#include "core/box_fields.h"

namespace qv {

using namespace boxfields;

bool PayjoinSession::isOpen() const {
    return status != QLatin1String("success") && status != QLatin1String("unrecoverable");
}

PayjoinSession PayjoinSessionAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    PayjoinSession s;
    s.id = requiredText(f, 0, "PayjoinSession", "id");
    s.sender = optionalText(f, 1);
    s.receiver = optionalText(f, 2);
    s.pjUri = optionalText(f, 3);
    s.status = requiredText(f, 4, "PayjoinSession", "status");
    s.inProgressSince = optionalDateTime(f, 5);
    s.txId = optionalText(f, 6);
    s.rawAmount = optionalText(f, 7);
    s.error = optionalText(f, 8);
    return s;
}

void PayjoinSessionAdapter::write(qvbox::BinaryWriter& writer, const PayjoinSession& r) const {
    qvbox::writeFields(writer, {{0, text(r.id)},
                                {1, text(r.sender)},
                                {2, text(r.receiver)},
                                {3, text(r.pjUri)},
                                {4, text(r.status)},
                                {5, dateTime(r.inProgressSince)},
                                {6, text(r.txId)},
                                {7, text(r.rawAmount)},
                                {8, text(r.error)}});
}

} // namespace qv
