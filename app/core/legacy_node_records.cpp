#include "core/legacy_node_records.h"

#include "core/box_fields.h"
#include "core/db_values.h"

#include <climits>

namespace qv {

using namespace boxfields;
using qvbox::Value;

namespace {

std::optional<bool> optionalBool(const qvbox::Fields& fields, std::uint8_t number) {
    const Value* v = find(fields, number);
    if (!v)
        return std::nullopt;
    return v->toBool();
}

Value flag(const std::optional<bool>& value) {
    return value ? Value(*value) : Value();
}

QVariant keyToVariant(const qvbox::Key& key) {
    if (const auto* i = std::get_if<std::int64_t>(&key))
        return QVariant::fromValue(qint64(*i));
    return QString::fromStdString(std::get<std::string>(key));
}

qvbox::Key variantToKey(const QVariant& key) {
    if (dbv::isInteger(key))
        return std::int64_t(key.toLongLong());
    return key.toString().toStdString();
}

} // namespace

LegacyNodeRecord NodeAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    LegacyNodeRecord r;
    r.uriRaw = textOr(f, 0);
    r.login = optionalText(f, 1);
    r.password = optionalText(f, 2);
    const std::int64_t typeRaw = intOr(f, 3, 0);
    // Out of int's range no code can name a type; keep it undecodable rather than let it wrap.
    r.typeRaw = (typeRaw < INT_MIN || typeRaw > INT_MAX) ? -1 : int(typeRaw);
    r.useSSL = optionalBool(f, 4);
    r.trusted = boolOr(f, 5, false);
    r.socksProxyAddress = optionalText(f, 6);
    r.path = textOr(f, 7);
    r.legacyFlag1 = optionalBool(f, 8);
    r.legacyFlag2 = optionalBool(f, 9);
    r.legacyFlag3 = optionalBool(f, 10);
    r.isEnabledForAutoSwitching = boolOr(f, 11, false);
    r.label = textOr(f, 12);
    return r;
}

void NodeAdapter::write(qvbox::BinaryWriter& writer, const LegacyNodeRecord& r) const {
    qvbox::writeFields(writer, {{0, text(r.uriRaw)},
                                {1, text(r.login)},
                                {2, text(r.password)},
                                {3, r.typeRaw},
                                {4, flag(r.useSSL)},
                                {5, r.trusted},
                                {6, text(r.socksProxyAddress)},
                                {7, text(r.path)},
                                {8, flag(r.legacyFlag1)},
                                {9, flag(r.legacyFlag2)},
                                {10, flag(r.legacyFlag3)},
                                {11, r.isEnabledForAutoSwitching},
                                {12, text(r.label)}});
}

QList<LegacyNodeRecord> NodeRecordBox::records() {
    QList<LegacyNodeRecord> out;
    for (const qvbox::Key& key : m_box->keys()) {
        const auto value = m_box->get(key);
        if (!value)
            continue;
        const auto record = value->as<LegacyNodeRecord>();
        if (!record)
            throw qvbox::TypeMismatch("box '" + m_box->name() + "' holds a value that is not a node record");
        LegacyNodeRecord r = *record;
        r.key = keyToVariant(key);
        out.append(std::move(r));
    }
    return out;
}

void NodeRecordBox::remove(const QVariant& key) {
    m_box->remove(variantToKey(key));
}

void performNodeBoxMigration(qvbox::BoxStore& store) {
    if (!store.isAdapterRegistered(NodeAdapter::kTypeId))
        store.registerAdapter(std::make_shared<NodeAdapter>());
    NodeRecordBox nodes(store.openBox(kLegacyNodeBoxName));
    NodeRecordBox powNodes(store.openBox(kLegacyPowNodeBoxName));
    const QList<Node> defaults = loadAllDefaultNodes();
    const QList<Node> powDefaults = loadDefaultNanoPowNodes();
    migrateAllToSqlite(nodes, powNodes, defaults, powDefaults);
}

} // namespace qv
