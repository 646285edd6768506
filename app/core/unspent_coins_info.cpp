#include "core/unspent_coins_info.h"

#include "core/box_fields.h"

namespace qv {

using namespace boxfields;

UnspentCoinsInfo UnspentCoinsInfoAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    return UnspentCoinsInfo(textOr(f, 0), textOr(f, 1), boolOr(f, 2, false), boolOr(f, 3, false),
                            textOr(f, 4), textOr(f, 5), intOr(f, 6, 0), int(intOr(f, 7, 0)),
                            boolOr(f, 9, false), int(intOr(f, 10, 0)), boolOr(f, 11, false),
                            optionalText(f, 8));
}

void UnspentCoinsInfoAdapter::write(qvbox::BinaryWriter& writer, const UnspentCoinsInfo& r) const {
    qvbox::writeFields(writer, {{0, text(r.walletId)},
                                {1, text(r.hash())},
                                {2, r.isFrozen},
                                {3, r.isSending},
                                {4, text(r.note)},
                                {5, text(r.address())},
                                {6, std::int64_t(r.value())},
                                {7, r.vout()},
                                {8, text(r.keyImage())},
                                {9, r.isChange},
                                {10, r.accountIndex},
                                {11, r.isSilentPayment}});
}

} // namespace qv
