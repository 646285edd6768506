#include "core/node.h"
#include "core/node_password.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::DatabaseTest;

Node makeNode(const QString& uri, WalletType type, QString path = {},
              std::optional<bool> ssl = std::nullopt) {
    Node::Params p;
    p.uri = uri;
    p.type = type;
    p.path = std::move(path);
    p.useSSL = ssl;
    return Node(std::move(p));
}

TEST(NodeAddress, IsDerivedPerWalletType) {
    struct Case {
        const char* name;
        WalletType type;
        QString uriRaw;
        QString path;
        std::optional<bool> ssl;
        QString expected;
    };
    const Case cases[] = {
        {"monero ignores path and tls", WalletType::monero, "node.example:18081", "/ignored", true,
         "http://node.example:18081"},
        {"zcash like monero", WalletType::zcash, "zec.example:443", "x", true, "http://zec.example:443"},
        {"electrum with port", WalletType::bitcoin, "electrum.example:50002", "", true,
         "tcp://electrum.example:50002"},
        {"electrum with path", WalletType::litecoin, "ltc.example:50001", "/p", false,
         "tcp://ltc.example:50001/p"},
        {"evm tls, path without slash", WalletType::ethereum, "rpc.example", "v1/key", true,
         "https://rpc.example/v1/key"},
        {"evm path with slash", WalletType::polygon, "rpc.example", "/v1", false, "http://rpc.example/v1"},
        {"evm no path", WalletType::solana, "rpc.example:8899", "", std::nullopt, "http://rpc.example:8899"},
    };
    for (const auto& c : cases) {
        const QUrl uri = makeNode(c.uriRaw, c.type, c.path, c.ssl).uri();
        EXPECT_EQ(uri.toString(), c.expected) << c.name;
    }
    const QUrl noPort = makeNode("electrum.example", WalletType::bitcoin).uri();
    EXPECT_EQ(noPort.scheme(), "tcp");
    EXPECT_EQ(noPort.host(), "electrum.example");
    EXPECT_EQ(noPort.port(), -1);
}

TEST(NodeAddress, UndecodableTypeOrUnsetFieldsGiveTheEmptyAddress) {
    for (int code : {-1, 20, 99}) {
        Node node = makeNode("host:1", WalletType::bitcoin);
        node.setTypeRaw(code);
        EXPECT_TRUE(node.uri().isEmpty()) << code;
        EXPECT_THROW(node.type(), DeserializeException) << code;
    }
    Node unset;
    EXPECT_TRUE(unset.uri().isEmpty());
    EXPECT_THROW(unset.uriRaw(), std::logic_error);
    EXPECT_THROW(unset.typeRaw(), std::logic_error);
    EXPECT_TRUE(makeNode("bad host:1", WalletType::monero).uri().isEmpty());
}

TEST(NodeMap, BooleanAndTypeRules) {
    struct Case {
        QVariant value;
        bool expected;
    };
    for (const Case& c : {Case{true, true}, Case{1, true}, Case{false, false}, Case{QString("1"), false},
                          Case{2, false}, Case{QVariant(), false}}) {
        const Node node = Node::fromMap({{"uri", "h:1"}, {"isDefault", c.value}});
        EXPECT_EQ(node.isDefault, c.expected) << c.value.toString().toStdString();
    }
    const Node bare = Node::fromMap({});
    EXPECT_EQ(bare.typeRaw(), 0) << "a row without typeRaw is a monero node";
    EXPECT_EQ(bare.uriRaw(), "");
    EXPECT_EQ(bare.id, 0);
    EXPECT_FALSE(bare.login.has_value());

    EXPECT_THROW(Node::fromMap({{"uri", 5}}), DeserializeException);
    EXPECT_THROW(Node::fromMap({{"login", true}}), DeserializeException);
    EXPECT_THROW(Node::fromMap({{"NodeId", "7"}}), DeserializeException);
    EXPECT_THROW(Node::fromMap({{"typeRaw", 1.5}}), DeserializeException);
}

TEST(NodeMap, FromScannedAddress) {
    const Node withUser = Node::fromUri(
        QUrl("tcp://alice:s3cret@electrum.example:50002/some/path?trusted=true"), WalletType::bitcoin);
    EXPECT_EQ(withUser.uriRaw(), "electrum.example:50002");
    EXPECT_EQ(withUser.path, "/some/path");
    EXPECT_EQ(withUser.login, QString("alice"));
    EXPECT_EQ(withUser.password, QString("s3cret"));
    EXPECT_EQ(withUser.trusted, true);
    EXPECT_EQ(withUser.useSSL, false);
    EXPECT_EQ(withUser.typeRaw(), 1);
    EXPECT_FALSE(withUser.isPow);

    const Node byQuery = Node::fromUri(
        QUrl("http://xmr.example?port=18089&username=bob&password=pw&protocol=https"), WalletType::monero);
    EXPECT_EQ(byQuery.uriRaw(), "xmr.example:18089");
    EXPECT_EQ(byQuery.login, QString("bob"));
    EXPECT_EQ(byQuery.password, QString("pw"));
    EXPECT_EQ(byQuery.useSSL, true);
    EXPECT_FALSE(byQuery.trusted);

    const Node plain = Node::fromUri(QUrl("http://xmr.example"), WalletType::monero);
    EXPECT_EQ(plain.uriRaw(), "xmr.example");
    EXPECT_FALSE(plain.login.has_value());
    EXPECT_FALSE(plain.password.has_value());
}

TEST(NodeIdentity, EqualityAndHashIgnoreKeyAndListFlags) {
    Node a = makeNode("h:1", WalletType::bitcoin);
    a.password = "pw";
    Node b = a;
    b.id = 42;
    b.isDefault = true;
    b.isEnabledForAutoSwitching = true;
    b.isOfficial = true;
    b.isPow = true;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    for (auto change : std::initializer_list<std::function<void(Node&)>>{
             [](Node& n) { n.label = "x"; }, [](Node& n) { n.password = "other"; },
             [](Node& n) { n.useSSL = true; }, [](Node& n) { n.path = "/p"; },
             [](Node& n) { n.setTypeRaw(2); }, [](Node& n) { n.trusted = true; },
             [](Node& n) { n.socksProxyAddress = "127.0.0.1:9050"; }, [](Node& n) { n.login = "u"; },
             [](Node& n) { n.setUriRaw("h:2"); }}) {
        Node c = a;
        change(c);
        EXPECT_FALSE(a == c);
    }
}

TEST(NodeIdentity, TextFormNeverShowsThePassword) {
    Node node = makeNode("h:1", WalletType::monero);
    node.login = "user";
    node.password = "hunter2-secret";
    const QString text = node.toString();
    EXPECT_TRUE(text.startsWith("Node("));
    EXPECT_TRUE(text.contains("uriRaw: h:1"));
    EXPECT_TRUE(text.contains("login: user"));
    EXPECT_FALSE(text.contains("hunter2"));
    EXPECT_FALSE(text.contains("password"));
}

class NodeRecords : public DatabaseTest {};

TEST_F(NodeRecords, SaveReplacesByKeyAndQueriesFilter) {
    Node btc = makeNode("btc:50002", WalletType::bitcoin, {}, true);
    EXPECT_GT(btc.save(), 0);
    const qint64 key = btc.id;
    btc.label = "mine";
    EXPECT_EQ(btc.save(), key);
    EXPECT_EQ(Node::get(key)->label, QString("mine"));
    EXPECT_EQ(Node::getAll().size(), 1);

    Node xmr = makeNode("xmr:18081", WalletType::monero);
    xmr.isDefault = true;
    xmr.save();
    Node pow = makeNode("pow.example", WalletType::nano);
    pow.isPow = true;
    pow.isDefault = true;
    pow.save();
    Node builtin = makeNode("b:1", WalletType::bitcoin);
    builtin.isBuiltin = true;
    builtin.save();

    EXPECT_EQ(Node::getAll().size(), 3);
    EXPECT_EQ(Node::getAllPow().size(), 1);
    EXPECT_EQ(Node::getAllForWalletType(WalletType::bitcoin).size(), 2);
    EXPECT_TRUE(Node::getAllForWalletTypePow(WalletType::bitcoin).isEmpty());
    EXPECT_EQ(Node::getDefaultForWalletType(WalletType::monero)->uriRaw(), "xmr:18081");
    EXPECT_FALSE(Node::getDefaultForWalletType(WalletType::bitcoin).has_value());
    EXPECT_EQ(Node::getDefaultPowForWalletType(WalletType::nano)->uriRaw(), "pow.example");
    EXPECT_EQ(Node::getAllBuiltin().size(), 1);
    EXPECT_FALSE(Node::get(9999).has_value());

    EXPECT_EQ(Node::deleteAll(), 3);
    EXPECT_EQ(Node::getAllPow().size(), 1) << "proof-of-work servers stay";
    EXPECT_EQ(pow.delete_(), 1);
}

TEST_F(NodeRecords, PasswordIsSealedAtRestAndOpensAgain) {
    Node node = makeNode("xmr:18081", WalletType::monero);
    node.login = "rpc";
    node.password = "correct horse";
    node.save();
    const QString stored = db().query("Node").first().value("password").toString();
    EXPECT_FALSE(stored.contains("correct"));
    EXPECT_TRUE(isSealedNodePassword(stored));
    EXPECT_EQ(Node::get(node.id)->password, QString("correct horse"));

    // Sealing twice gives different texts (fresh nonce), both opening to the same password.
    EXPECT_NE(sealNodePassword("x"), sealNodePassword("x"));

    Node empty = makeNode("e:1", WalletType::monero);
    empty.save();
    EXPECT_TRUE(
        db().query("Node", {"password"}, "NodeId = ?", {empty.id}).first().value("password").isNull());
    EXPECT_FALSE(Node::get(empty.id)->password.has_value());
}

TEST_F(NodeRecords, LegacyClearPasswordIsReadAndSealedOnTheNextSave) {
    db().insert(
        "Node",
        {{"uri", "old:18081"}, {"password", "legacy-clear"}, {"isPow", 0}, {"typeRaw", 0}, {"trusted", 0}});
    Node node = Node::getAll().first();
    EXPECT_EQ(node.password, QString("legacy-clear"));
    node.save();
    const QString stored = db().query("Node").first().value("password").toString();
    EXPECT_FALSE(stored.contains("legacy"));
    EXPECT_EQ(Node::getAll().first().password, QString("legacy-clear"));
}

TEST_F(NodeRecords, WithoutItsKeyAPasswordIsNeitherWrittenNorShown) {
    Node node = makeNode("xmr:18081", WalletType::monero);
    node.password = "pw";
    node.save();
    // Another installation's key opens nothing.
    setNodePasswordKeyStore(std::make_shared<InMemoryNodePasswordKeyStore>());
    EXPECT_FALSE(Node::get(node.id)->password.has_value());
    // No key store at all: the save fails rather than write the password in the clear.
    setNodePasswordKeyStore(nullptr);
    Node other = makeNode("x:1", WalletType::monero);
    other.password = "pw2";
    EXPECT_THROW(other.save(), QovaException);
    EXPECT_EQ(db().query("Node").size(), 1);
    EXPECT_THROW(Node::getAll(), QovaException) << "a sealed value is not passed off as a clear one";
}

} // namespace
} // namespace qv
