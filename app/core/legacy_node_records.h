#pragma once
// Node records as earlier versions kept them in the box store (box type 1): wallet nodes in the box
// "Nodes", Nano proof-of-work servers in "Nodespow". They are read once, moved into the node table
// and deleted from their boxes; the boxes themselves stay, empty.

#include "node_list.h"

#include <boxstore/box.h>

#include <QList>
#include <QVariant>

#include <memory>

namespace qv {

// Fields 0 to 12: uriRaw, login, password, typeRaw, useSSL, trusted, socksProxyAddress, path, three
// flags that nothing reads any more, isEnabledForAutoSwitching and label. Every field has a default;
// unknown field numbers are skipped. The box key is not part of the record: the box gives it.
class NodeAdapter : public qvbox::Adapter<LegacyNodeRecord> {
public:
    static constexpr std::uint32_t kTypeId = 1;
    std::uint32_t typeId() const override { return kTypeId; }
    LegacyNodeRecord read(qvbox::BinaryReader& reader) const override;
    // Always all thirteen fields, in field order.
    void write(qvbox::BinaryWriter& writer, const LegacyNodeRecord& record) const override;
};

inline constexpr const char* kLegacyNodeBoxName = "Nodes";
inline constexpr const char* kLegacyPowNodeBoxName = "Nodespow";

// One opened box of such records; each record comes with its box key (an integer key as qint64, a
// text key as QString).
class NodeRecordBox : public LegacyNodeBox {
public:
    explicit NodeRecordBox(std::shared_ptr<qvbox::Box> box) : m_box(std::move(box)) {}
    // Throws qvbox::TypeMismatch when the box holds a value that is not a node record.
    QList<LegacyNodeRecord> records() override;
    void remove(const QVariant& key) override;

private:
    std::shared_ptr<qvbox::Box> m_box;
};

// Registers NodeAdapter unless type 1 already has an adapter, opens both boxes (creating them empty
// when missing) and moves their records with migrateAllToSqlite against the built-in lists. A box
// that cannot be opened, a list that cannot be loaded or a save that fails ends the move and is
// passed on; the records handled before stay deleted, the others wait for the next start.
void performNodeBoxMigration(qvbox::BoxStore& store);

} // namespace qv
