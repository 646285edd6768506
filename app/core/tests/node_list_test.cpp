#include "core/node_list.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using test::DatabaseTest;

const int kBitcoin = 1;

TEST(NodeListDocument, EntriesBecomeBuiltinNodesOfTheListsType) {
    const QByteArray doc = R"(
- just a text
- uri: a.example:50002
  useSSL: true
  isDefault: true
  typeRaw: 0
  isBuiltin: false
- uri: "b.example:50001"
  label: backup
  isOfficial: true
  trusted: 1
  path: /p
)";
    const QList<Node> nodes = parseNodeList(doc, kBitcoin);
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes.at(0).uriRaw(), "a.example:50002");
    EXPECT_TRUE(nodes.at(0).isDefault);
    EXPECT_TRUE(nodes.at(0).isBuiltin);
    EXPECT_FALSE(nodes.at(0).isOfficial);
    EXPECT_EQ(nodes.at(0).useSSL, true);
    EXPECT_EQ(nodes.at(0).typeRaw(), kBitcoin) << "the list decides the type";
    EXPECT_EQ(nodes.at(1).label, QString("backup"));
    EXPECT_TRUE(nodes.at(1).isOfficial);
    EXPECT_TRUE(nodes.at(1).trusted);
    EXPECT_EQ(nodes.at(1).path, "/p");
    EXPECT_FALSE(nodes.at(1).isDefault);
}

TEST(NodeListDocument, MalformedDocumentsFail) {
    const char* const bad[] = {
        "uri: not-a-sequence",
        "- uri: a\n  isDefault: yes-please",
        "- uri: a\n  isOfficial: 1",
        "- uri: a\n  label:",
        "- uri: 12345",
        "- uri: a\n  login: true",
        "- [unclosed",
    };
    for (const char* doc : bad)
        EXPECT_ANY_THROW(parseNodeList(doc, kBitcoin)) << doc;
}

TEST(BuiltinNodeLists, EveryListLoadsWithOneDefault) {
    for (WalletType type : enumValues<WalletType>()) {
        if (nodeListResource(type).isEmpty()) {
            EXPECT_ANY_THROW(loadDefaultNodes(type)) << "no list for " << enumName(type).toStdString();
            continue;
        }
        const QList<Node> nodes = loadDefaultNodes(type);
        ASSERT_FALSE(nodes.isEmpty()) << enumName(type).toStdString();
        EXPECT_EQ(std::count_if(nodes.begin(), nodes.end(), [](const Node& n) { return n.isDefault; }), 1)
            << enumName(type).toStdString();
        for (const Node& n : nodes) {
            EXPECT_EQ(n.type(), type);
            EXPECT_TRUE(n.isBuiltin);
            EXPECT_FALSE(n.uri().isEmpty()) << n.uriRaw().toStdString();
        }
        EXPECT_TRUE(getDefaultNodeFromFiles(type).isDefault);
    }
    const QList<Node> pow = loadDefaultNanoPowNodes();
    ASSERT_FALSE(pow.isEmpty());
    for (const Node& n : pow) {
        EXPECT_TRUE(n.isPow);
        EXPECT_EQ(n.typeRaw(), 5);
    }
    EXPECT_EQ(getDefaultNodeFromFiles(WalletType::bitcoin, true).uriRaw(), pow.first().uriRaw())
        << "the proof-of-work list whatever the type";
}

TEST(BuiltinNodeLists, AllDefaultsFollowTheFixedOrderWithoutWownero) {
    const QList<Node> all = loadAllDefaultNodes();
    QList<int> codes;
    for (const Node& n : all) {
        if (codes.isEmpty() || codes.last() != n.typeRaw())
            codes.append(n.typeRaw());
    }
    QList<int> expected;
    for (WalletType t :
         {WalletType::monero, WalletType::bitcoin, WalletType::litecoin, WalletType::haven,
          WalletType::ethereum, WalletType::bitcoinCash, WalletType::nano, WalletType::polygon,
          WalletType::solana, WalletType::tron, WalletType::zano, WalletType::decred, WalletType::dogecoin,
          WalletType::base, WalletType::arbitrum, WalletType::zcash, WalletType::bsc, WalletType::robinhood})
        expected.append(serializeToInt(t));
    EXPECT_EQ(codes, expected);
}

class BuiltinNodeTable : public DatabaseTest {
protected:
    static Node userNode() {
        Node::Params p;
        p.uri = "my.own.node:18081";
        p.type = WalletType::monero;
        return Node(std::move(p));
    }
    static Node powNode() {
        Node::Params p;
        p.uri = "pow.example";
        p.type = WalletType::nano;
        p.isPow = true;
        return Node(std::move(p));
    }
};

TEST_F(BuiltinNodeTable, FreshInstallGetsEveryBuiltinNodeOnceAndResetKeepsTheirIds) {
    validateBuiltinNodes();
    const QList<Node> defaults = loadAllDefaultNodes();
    QList<Node> stored = Node::getAllBuiltin();
    EXPECT_EQ(stored.size(), defaults.size());
    validateBuiltinNodes();
    EXPECT_EQ(Node::getAllBuiltin().size(), defaults.size()) << "nothing to do the second time";

    Node mine = userNode();
    mine.save();
    Node pow = powNode();
    pow.save();
    resetToDefault();
    const QList<Node> after = Node::getAll();
    ASSERT_EQ(after.size(), stored.size()) << "the user's node is gone";
    for (int i = 0; i < stored.size(); ++i)
        EXPECT_EQ(after.at(i).id, stored.at(i).id) << after.at(i).uriRaw().toStdString();
    EXPECT_EQ(Node::getAllPow().size(), 1) << "proof-of-work servers stay";
}

TEST_F(BuiltinNodeTable, ValidationReplacesChangedAndRemovedNodesAndKeepsTheProxy) {
    validateBuiltinNodes();
    QList<Node> stored = Node::getAllBuiltin();
    ASSERT_GE(stored.size(), 3);

    Node proxied = stored.at(0);
    proxied.socksProxyAddress = "127.0.0.1:9050";
    proxied.save();
    Node relabelled = stored.at(1);
    relabelled.label = "renamed by the user";
    relabelled.save();
    Node removed = stored.at(2);
    removed.setUriRaw("no-longer-listed.example:1");
    removed.save();
    Node mine = userNode();
    mine.save();

    validateBuiltinNodes();
    const auto byId = [](qint64 id) { return Node::get(id); };
    ASSERT_TRUE(byId(proxied.id)) << "a proxy setting is not a change";
    EXPECT_EQ(byId(proxied.id)->socksProxyAddress, QString("127.0.0.1:9050"));
    EXPECT_FALSE(byId(relabelled.id)) << "replaced under a new id";
    EXPECT_FALSE(byId(removed.id));
    EXPECT_TRUE(byId(mine.id)) << "the user's own node is never touched";
    EXPECT_EQ(Node::getAllBuiltin().size(), stored.size());
    const QList<Node> now = Node::getAllBuiltin();
    EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](const Node& n) {
        return n.uriRaw() == relabelled.uriRaw() && !n.label.has_value() && n.id != relabelled.id;
    }));
}

class FakeBox : public LegacyNodeBox {
public:
    QList<LegacyNodeRecord> content;
    QList<LegacyNodeRecord> records() override { return content; }
    void remove(const QVariant& key) override {
        content.erase(std::remove_if(content.begin(), content.end(),
                                     [&](const LegacyNodeRecord& r) { return r.key == key; }),
                      content.end());
    }
};

TEST_F(BuiltinNodeTable, OldBoxRecordsMoveUnderTheirBoxKeys) {
    const QList<Node> defaults = loadAllDefaultNodes();
    const QList<Node> powDefaults = loadDefaultNanoPowNodes();
    FakeBox nodes;
    FakeBox pow;
    LegacyNodeRecord builtin;
    builtin.key = 3;
    builtin.uriRaw = defaults.first().uriRaw();
    builtin.typeRaw = defaults.first().typeRaw();
    LegacyNodeRecord user;
    user.key = 17;
    user.uriRaw = "user.node:18081";
    user.typeRaw = 0;
    user.login = "me";
    user.password = "pw";
    user.trusted = true;
    user.isEnabledForAutoSwitching = true;
    user.label = "home";
    LegacyNodeRecord broken;
    broken.key = 18;
    broken.uriRaw = "broken:1";
    broken.typeRaw = -1;
    nodes.content = {builtin, user, broken};
    LegacyNodeRecord powUser;
    powUser.key = 2;
    powUser.uriRaw = "my.pow:7076";
    powUser.typeRaw = 5;
    pow.content = {powUser};

    migrateAllToSqlite(nodes, pow, defaults, powDefaults);
    const auto moved = Node::get(17);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->uriRaw(), "user.node:18081");
    EXPECT_EQ(moved->login, QString("me"));
    EXPECT_EQ(moved->password, QString("pw"));
    EXPECT_TRUE(moved->trusted);
    EXPECT_TRUE(moved->isEnabledForAutoSwitching);
    EXPECT_FALSE(moved->isBuiltin);
    EXPECT_FALSE(Node::get(3)) << "built-in addresses are not moved";
    EXPECT_TRUE(Node::get(2)->isPow);
    ASSERT_EQ(nodes.content.size(), 1) << "only the record that cannot be converted stays";
    EXPECT_EQ(nodes.content.first().key, 18);
    EXPECT_TRUE(pow.content.isEmpty());
}

} // namespace
} // namespace qv
