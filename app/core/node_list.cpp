#include "node_list.h"

#include "app_database.h"
#include "crypto_currency.h"
#include "db_values.h"
#include "qova_exception.h"
#include "yaml_document.h"

#include <QFile>

#include <algorithm>

namespace qv {
namespace {

QVariant flagOrFail(const QVariantMap& entry, const QString& key) {
    const QVariant v = entry.value(key);
    if (!entry.contains(key))
        return 0;
    if (v.typeId() != QMetaType::Bool)
        throw DeserializeException(
            QStringLiteral("Type error: \"%1\" of a node list entry is not a boolean").arg(key));
    return v.toBool() ? 1 : 0;
}

QList<Node> loadNodeList(const QString& resource, int typeRaw) {
    QFile file(QStringLiteral(":/") + resource);
    if (resource.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw QovaException(QStringLiteral("Cannot read the node list \"%1\"").arg(resource));
    return parseNodeList(file.readAll(), typeRaw);
}

} // namespace

QList<Node> parseNodeList(const QByteArray& text, int typeRaw) {
    const QVariant document = parseYaml(text);
    if (document.typeId() != QMetaType::QVariantList)
        throw FormatException(QStringLiteral("A node list is not a sequence"));

    QList<Node> nodes;
    for (const QVariant& item : document.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap entry = item.toMap();
        for (auto it = entry.cbegin(); it != entry.cend(); ++it) {
            if (dbv::isAbsent(it.value()))
                throw FormatException(
                    QStringLiteral("The key \"%1\" of a node list entry has no value").arg(it.key()));
        }
        entry.insert(QStringLiteral("isBuiltin"), 1);
        entry.insert(QStringLiteral("isOfficial"), flagOrFail(entry, QStringLiteral("isOfficial")));
        entry.insert(QStringLiteral("isDefault"), flagOrFail(entry, QStringLiteral("isDefault")));
        Node node = Node::fromMap(entry);
        node.setTypeRaw(typeRaw);
        nodes.append(std::move(node));
    }
    return nodes;
}

namespace {

bool containsEqual(const QList<Node>& list, const Node& node) {
    return std::any_of(list.begin(), list.end(), [&](const Node& n) { return n == node; });
}

} // namespace

QString nodeListResource(WalletType type) {
    switch (type) {
    case WalletType::monero:
        return QStringLiteral("assets/node_list.yml");
    case WalletType::none:
    case WalletType::banano:
        return QString();
    case WalletType::bitcoin:
        return QStringLiteral("assets/bitcoin_electrum_server_list.yml");
    case WalletType::litecoin:
        return QStringLiteral("assets/litecoin_electrum_server_list.yml");
    case WalletType::haven:
        return QStringLiteral("assets/haven_node_list.yml");
    case WalletType::ethereum:
        return QStringLiteral("assets/ethereum_server_list.yml");
    case WalletType::nano:
        return QStringLiteral("assets/nano_node_list.yml");
    case WalletType::bitcoinCash:
        return QStringLiteral("assets/bitcoin_cash_electrum_server_list.yml");
    case WalletType::polygon:
        return QStringLiteral("assets/polygon_node_list.yml");
    case WalletType::solana:
        return QStringLiteral("assets/solana_node_list.yml");
    case WalletType::tron:
        return QStringLiteral("assets/tron_node_list.yml");
    case WalletType::wownero:
        return QStringLiteral("assets/wownero_node_list.yml");
    case WalletType::zano:
        return QStringLiteral("assets/zano_node_list.yml");
    case WalletType::decred:
        return QStringLiteral("assets/decred_node_list.yml");
    case WalletType::dogecoin:
        return QStringLiteral("assets/dogecoin_electrum_server_list.yml");
    case WalletType::base:
        return QStringLiteral("assets/base_node_list.yml");
    case WalletType::arbitrum:
        return QStringLiteral("assets/arbitrum_node_list.yml");
    case WalletType::zcash:
        return QStringLiteral("assets/zcash_node_list.yml");
    case WalletType::bsc:
        return QStringLiteral("assets/bsc_node_list.yml");
    case WalletType::robinhood:
        return QStringLiteral("assets/robinhood_node_list.yml");
    }
    return QString();
}

QList<Node> loadDefaultNodes(WalletType type) {
    return loadNodeList(nodeListResource(type), serializeToInt(type));
}

QList<Node> loadDefaultNanoPowNodes() {
    QList<Node> nodes =
        loadNodeList(QString::fromLatin1(kNanoPowNodeListResource), serializeToInt(WalletType::nano));
    for (Node& node : nodes)
        node.isPow = true;
    return nodes;
}

Node getDefaultNodeFromFiles(WalletType type, bool isPow) {
    const QList<Node> nodes = isPow ? loadDefaultNanoPowNodes() : loadDefaultNodes(type);
    if (nodes.isEmpty())
        throw QovaException(QStringLiteral("The node list of %1 is empty").arg(enumToString(type)));
    const auto it = std::find_if(nodes.begin(), nodes.end(), [](const Node& n) { return n.isDefault; });
    return it != nodes.end() ? *it : nodes.first();
}

QList<Node> loadAllDefaultNodes() {
    static const WalletType order[] = {
        WalletType::monero,   WalletType::bitcoin,     WalletType::litecoin, WalletType::haven,
        WalletType::ethereum, WalletType::bitcoinCash, WalletType::nano,     WalletType::polygon,
        WalletType::solana,   WalletType::tron,        WalletType::zano,     WalletType::decred,
        WalletType::dogecoin, WalletType::base,        WalletType::arbitrum, WalletType::zcash,
        WalletType::bsc,      WalletType::robinhood,
    };
    QList<Node> all;
    for (WalletType type : order)
        all.append(loadDefaultNodes(type));
    return all;
}

void resetToDefault() {
    QList<Node> defaults = loadAllDefaultNodes();
    const QList<Node> stored = Node::getAll();
    for (Node& node : defaults) {
        const QUrl address = node.uri();
        const auto match = std::find_if(stored.begin(), stored.end(), [&](const Node& s) {
            return s.uri() == address && s.typeRaw() == node.typeRaw();
        });
        node.id = match != stored.end() ? match->id : 0;
    }
    // All or nothing: a failure half-way would leave the user without the nodes the settings point at.
    appDatabase().transaction([&] {
        Node::deleteAll();
        for (Node& node : defaults)
            node.save();
    });
}

void validateBuiltinNodes() {
    const QList<Node> stored = Node::getAllBuiltin();
    QList<Node> defaults = loadAllDefaultNodes();
    for (Node& node : defaults) {
        const QUrl address = node.uri();
        const auto match =
            std::find_if(stored.begin(), stored.end(), [&](const Node& s) { return s.uri() == address; });
        if (match != stored.end())
            node.socksProxyAddress = match->socksProxyAddress;
    }
    QList<Node> missing;
    for (const Node& node : defaults) {
        if (!containsEqual(stored, node) && !containsEqual(missing, node))
            missing.append(node);
    }
    appDatabase().transaction([&] {
        for (const Node& node : stored) {
            if (!containsEqual(defaults, node))
                node.delete_();
        }
        for (Node& node : missing) {
            node.id = 0;
            node.save();
        }
    });
}

QUrl LegacyNodeRecord::uri() const {
    Node node;
    node.setUriRaw(uriRaw);
    node.setTypeRaw(typeRaw);
    node.path = path;
    node.useSSL = useSSL;
    return node.uri();
}

Node migrateToSqlite(const LegacyNodeRecord& record, bool isPow) {
    if (!dbv::isInteger(record.key))
        throw DeserializeException(QStringLiteral("The box key of a node record is not an integer"));
    Node::Params params;
    params.id = record.key.toLongLong();
    params.login = record.login;
    params.label = record.label;
    params.password = record.password;
    params.type = deserializeFromInt(record.typeRaw);
    params.useSSL = record.useSSL;
    params.trusted = record.trusted;
    params.socksProxyAddress = record.socksProxyAddress;
    params.isPow = isPow;
    params.path = record.path;
    params.uri = record.uriRaw;
    params.isEnabledForAutoSwitching = record.isEnabledForAutoSwitching;
    Node node(std::move(params));
    node.save();
    return node;
}

namespace {

void moveBox(LegacyNodeBox& box, const QList<Node>& builtins, bool isPow) {
    for (const LegacyNodeRecord& record : box.records()) {
        const QUrl address = record.uri();
        const bool isBuiltin =
            std::any_of(builtins.begin(), builtins.end(), [&](const Node& n) { return n.uri() == address; });
        if (!isBuiltin) {
            try {
                migrateToSqlite(record, isPow);
            } catch (const DeserializeException& e) {
                // It can never be converted; it stays in its box and start-up goes on.
                coreLog(QStringLiteral("A stored node record was not moved: ") + e.message());
                continue;
            }
        }
        box.remove(record.key);
    }
}

} // namespace

void migrateAllToSqlite(LegacyNodeBox& nodes, LegacyNodeBox& powNodes, const QList<Node>& defaults,
                        const QList<Node>& powDefaults) {
    moveBox(nodes, defaults, false);
    moveBox(powNodes, powDefaults, true);
}

} // namespace qv
