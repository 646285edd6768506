#include "core/haven_seed_store.h"

#include "core/box_fields.h"

namespace qv {

using namespace boxfields;

HavenSeedStore HavenSeedStoreAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    return HavenSeedStore{textOr(f, 0), optionalText(f, 2)};
}

void HavenSeedStoreAdapter::write(qvbox::BinaryWriter& writer, const HavenSeedStore& r) const {
    qvbox::writeFields(writer, {{0, text(r.id)}, {2, text(r.seed)}});
}

} // namespace qv
