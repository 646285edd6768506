#include "core/legacy_node_records.h"
#include "core/node.h"

#include "db_test_support.h"

#include <gtest/gtest.h>

using namespace qv;
using qvbox::Value;

namespace {

LegacyNodeRecord fullRecord() {
    LegacyNodeRecord r;
    r.uriRaw = "node.example:18081";
    r.login = "user";
    r.password = "secret";
    r.typeRaw = 2; // litecoin
    r.useSSL = true;
    r.trusted = true;
    r.socksProxyAddress = "127.0.0.1:9050";
    r.path = "/rpc";
    r.legacyFlag1 = false;
    r.legacyFlag3 = true;
    r.isEnabledForAutoSwitching = true;
    r.label = "home";
    return r;
}

qvbox::Bytes encode(const LegacyNodeRecord& r) {
    qvbox::BinaryWriter writer;
    NodeAdapter().write(writer, r);
    return writer.take();
}

LegacyNodeRecord decode(const qvbox::Bytes& bytes) {
    qvbox::BinaryReader reader(bytes);
    return NodeAdapter().read(reader);
}

TEST(LegacyNodeRecordForm, AllThirteenFieldsRoundTrip) {
    const qvbox::Bytes bytes = encode(fullRecord());
    qvbox::BinaryReader fields(bytes);
    const qvbox::Fields f = qvbox::readFields(fields);
    EXPECT_EQ(bytes.front(), 13);
    ASSERT_EQ(f.size(), 13u);
    EXPECT_EQ(f.rbegin()->first, 12);
    EXPECT_TRUE(f.at(9).isNull()) << "an absent flag is written as null";

    const LegacyNodeRecord back = decode(bytes);
    const LegacyNodeRecord in = fullRecord();
    EXPECT_EQ(back.uriRaw, in.uriRaw);
    EXPECT_EQ(back.login, in.login);
    EXPECT_EQ(back.password, in.password);
    EXPECT_EQ(back.typeRaw, 2);
    EXPECT_EQ(back.useSSL, std::optional<bool>(true));
    EXPECT_TRUE(back.trusted);
    EXPECT_EQ(back.socksProxyAddress, in.socksProxyAddress);
    EXPECT_EQ(back.path, in.path);
    EXPECT_EQ(back.legacyFlag1, std::optional<bool>(false));
    EXPECT_FALSE(back.legacyFlag2.has_value());
    EXPECT_EQ(back.legacyFlag3, std::optional<bool>(true));
    EXPECT_TRUE(back.isEnabledForAutoSwitching);
    EXPECT_EQ(back.label, QString("home"));
}

TEST(LegacyNodeRecordForm, MissingFieldsTakeDefaultsAndUnknownOnesAreSkipped) {
    // Fields out of order, without 3, 4 and 12, with an unknown field 40 between them.
    qvbox::BinaryWriter writer;
    qvbox::writeFields(writer,
                       {{7, Value("/p")}, {40, Value("ignored")}, {0, Value("host:1")}, {5, Value(true)}});
    const LegacyNodeRecord r = decode(writer.take());
    EXPECT_EQ(r.uriRaw, QString("host:1"));
    EXPECT_EQ(r.path, QString("/p"));
    EXPECT_TRUE(r.trusted);
    EXPECT_EQ(r.typeRaw, 0) << "no type field reads as the monero code";
    EXPECT_EQ(r.label, QString()) << "no label reads as the empty text";
    EXPECT_FALSE(r.useSSL.has_value());
    EXPECT_FALSE(r.login.has_value());
    EXPECT_FALSE(r.isEnabledForAutoSwitching);

    const LegacyNodeRecord empty = decode(qvbox::Bytes{0});
    EXPECT_EQ(empty.uriRaw, QString());
    EXPECT_EQ(empty.path, QString());
    EXPECT_FALSE(empty.password.has_value());
}

TEST(LegacyNodeRecordForm, ShortInputFailsWithTheRangeError) {
    const qvbox::Bytes bytes = encode(fullRecord());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        qvbox::BinaryReader cut(qvcommon::ByteView(bytes.data(), n));
        try {
            NodeAdapter().read(cut);
            ADD_FAILURE() << "read " << n << " of " << bytes.size() << " bytes";
        } catch (const qvbox::RangeError& e) {
            EXPECT_STREQ(e.what(), "Not enough bytes available.") << n;
        }
    }
}

class NodeBoxMigration : public test::DatabaseTest {
protected:
    std::string boxDir() const { return m_dir.filePath(QStringLiteral("boxes")).toStdString(); }
    void fill(const char* box, const std::vector<std::pair<qvbox::Key, LegacyNodeRecord>>& records) {
        qvbox::BoxStore writer(boxDir());
        writer.registerAdapter(std::make_shared<NodeAdapter>());
        auto b = writer.openBox(box);
        for (const auto& [key, record] : records)
            b->put(key, Value::object(record));
    }
    std::size_t boxSize(const char* box) {
        qvbox::BoxStore reader(boxDir());
        reader.registerAdapter(std::make_shared<NodeAdapter>());
        return reader.openBox(box)->size();
    }
};

TEST_F(NodeBoxMigration, OldRecordsBecomeRowsUnderTheirKeysAndTheBoxesEmpty) {
    const Node builtin = loadAllDefaultNodes().first();
    LegacyNodeRecord listed;
    listed.uriRaw = builtin.uriRaw();
    listed.typeRaw = builtin.typeRaw();
    LegacyNodeRecord user = fullRecord();
    user.typeRaw = 0;
    LegacyNodeRecord pow;
    pow.uriRaw = "my.pow.example:7076";
    pow.typeRaw = 5;
    fill(kLegacyNodeBoxName, {{std::int64_t(4), listed}, {std::int64_t(21), user}});
    fill(kLegacyPowNodeBoxName, {{std::int64_t(2), pow}});

    {
        qvbox::BoxStore store(boxDir());
        performNodeBoxMigration(store);
    }
    const auto moved = Node::get(21);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->uriRaw(), QString("node.example:18081"));
    EXPECT_EQ(moved->type(), WalletType::monero);
    EXPECT_EQ(moved->login, QString("user"));
    EXPECT_EQ(moved->password, QString("secret"));
    EXPECT_EQ(moved->path, QString("/rpc"));
    EXPECT_EQ(moved->socksProxyAddress, QString("127.0.0.1:9050"));
    EXPECT_EQ(moved->label, QString("home"));
    EXPECT_TRUE(moved->trusted);
    EXPECT_TRUE(moved->isEnabledForAutoSwitching);
    EXPECT_FALSE(moved->isPow);
    EXPECT_FALSE(Node::get(4)) << "a built-in address reaches the table through the lists instead";
    const auto movedPow = Node::get(2);
    ASSERT_TRUE(movedPow);
    EXPECT_TRUE(movedPow->isPow);
    EXPECT_EQ(movedPow->type(), WalletType::nano);
    EXPECT_EQ(boxSize(kLegacyNodeBoxName), 0u);
    EXPECT_EQ(boxSize(kLegacyPowNodeBoxName), 0u);

    // The next start finds both boxes empty and changes nothing.
    const QStringList before = column(QStringLiteral("SELECT * FROM Node ORDER BY NodeId"), "uri");
    {
        qvbox::BoxStore store(boxDir());
        performNodeBoxMigration(store);
    }
    EXPECT_EQ(column(QStringLiteral("SELECT * FROM Node ORDER BY NodeId"), "uri"), before);
    EXPECT_EQ(before.size(), 2);
}

TEST_F(NodeBoxMigration, WithoutOldBoxesThereIsNothingToMoveAndTheBoxesAreCreatedEmpty) {
    qvbox::BoxStore store(boxDir());
    performNodeBoxMigration(store);
    EXPECT_TRUE(store.boxExists(kLegacyNodeBoxName));
    EXPECT_TRUE(store.boxExists(kLegacyPowNodeBoxName));
    EXPECT_TRUE(Node::getAll().isEmpty());
    EXPECT_TRUE(Node::getAllPow().isEmpty());
}

TEST_F(NodeBoxMigration, AnAdapterAlreadyRegisteredIsKeptAndAForeignValueFailsTheMove) {
    {
        qvbox::BoxStore writer(boxDir());
        writer.openBox(kLegacyNodeBoxName)->put(std::int64_t(1), Value("not a node"));
    }
    qvbox::BoxStore store(boxDir());
    store.registerAdapter(std::make_shared<NodeAdapter>());
    EXPECT_THROW(performNodeBoxMigration(store), qvbox::TypeMismatch);
    EXPECT_EQ(store.openBox(kLegacyNodeBoxName)->size(), 1u) << "nothing is lost";
}

} // namespace
