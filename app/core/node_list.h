#pragma once
// The built-in node lists: one YAML document per wallet type among the application's resources, and
// the table Node kept in step with them.

#include "node.h"
#include "wallet_type.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace qv {

// The resource of a wallet type's list ("assets/..."), empty for none and banano.
QString nodeListResource(WalletType type);
inline const char* const kNanoPowNodeListResource = "assets/nano_pow_node_list.yml";

// The nodes of one document in document order, marked built-in and given the wallet type's code.
// Throws for a document that cannot be read, whose top level is not a sequence, or whose entries break
// the form (a key without a value, a text key holding another kind, a non-boolean "isDefault" or
// "isOfficial").
QList<Node> loadDefaultNodes(WalletType type);
// The same for a document's text, with the given preference code.
QList<Node> parseNodeList(const QByteArray& document, int typeRaw);
QList<Node> loadDefaultNanoPowNodes();
// The entry marked default, else the first; throws when the list is empty.
Node getDefaultNodeFromFiles(WalletType type, bool isPow = false);
// The wallet nodes of every list the table keeps, in a fixed order (no wownero, banano or
// proof-of-work list).
QList<Node> loadAllDefaultNodes();

// Replaces every wallet node by the built-in ones. A built-in node already stored (same address and
// type) keeps its NodeId, so a current node that pointed at it stays valid. Runs in one transaction.
void resetToDefault();
// Deletes the stored built-in nodes that no longer match a document and saves the missing ones; the
// user's SOCKS proxy on a built-in node survives. The user's own nodes and the proof-of-work servers
// are never touched. Runs in one transaction.
void validateBuiltinNodes();

// A node record of the typed box store from before the database, with its box key.
struct LegacyNodeRecord {
    QVariant key;
    QString uriRaw;
    std::optional<QString> login;
    std::optional<QString> password;
    int typeRaw = 0;
    std::optional<bool> useSSL;
    bool trusted = false;
    std::optional<QString> socksProxyAddress;
    QString path;
    std::optional<bool> legacyFlag1;
    std::optional<bool> legacyFlag2;
    std::optional<bool> legacyFlag3;
    bool isEnabledForAutoSwitching = false;
    QString label;

    // The address by the rules of Node.
    QUrl uri() const;
};

// One box of such records, as the one-time move sees it.
class LegacyNodeBox {
public:
    virtual ~LegacyNodeBox() = default;
    virtual QList<LegacyNodeRecord> records() = 0;
    virtual void remove(const QVariant& key) = 0;
};

// The node under its box key, so that the settings' current-node ids, which held box keys, go on
// pointing at it. Throws for a type code that does not decode or a key that is not an integer.
Node migrateToSqlite(const LegacyNodeRecord& record, bool isPow);
// Moves every record whose address is not a built-in node's address and empties both boxes. A record
// that cannot be converted stays in its box (logged) and does not stop the move; a failing save ends it
// and is passed on, the records handled before it being gone from their box.
void migrateAllToSqlite(LegacyNodeBox& nodes, LegacyNodeBox& powNodes, const QList<Node>& defaults,
                        const QList<Node>& powDefaults);

} // namespace qv
