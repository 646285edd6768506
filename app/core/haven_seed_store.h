#pragma once

#include <boxstore/codec.h>

#include <QString>

#include <optional>

namespace qv {

// A record of the encrypted box "HavenSeedStore" (type 21): the box is opened at start so that an
// installation that holds one keeps it; nothing reads or writes its records.
struct HavenSeedStore {
    static constexpr std::uint32_t typeId = 21;

    QString id;                  // field 0, empty when absent
    std::optional<QString> seed; // field 2
    bool operator==(const HavenSeedStore&) const = default;
};

// Writes exactly fields 0 and 2; reads any field count and ignores unknown numbers.
class HavenSeedStoreAdapter : public qvbox::Adapter<HavenSeedStore> {
public:
    std::uint32_t typeId() const override { return HavenSeedStore::typeId; }
    HavenSeedStore read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const HavenSeedStore& record) const override;
};

} // namespace qv
