#include "core/transaction_description.h"

#include "core/qova_exception.h"

#include <boxstore/box.h>

#include "box_record_test_support.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

using namespace qv;
using qvbox::Value;

namespace {

using test::fieldBytes;

TransactionDescription readBytes(const qvbox::Bytes& bytes) {
    return test::readWith<TransactionDescriptionAdapter>(bytes);
}

struct BoxFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<qvbox::BoxStore> store;
    std::shared_ptr<qvbox::Box> box;
    void SetUp() override {
        store = std::make_unique<qvbox::BoxStore>(dir.path().toStdString());
        store->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        box = store->openBox(TransactionDescription::boxName, qvcommon::SecureBytes(32, 7));
    }
    void put(const qvbox::Key& key, const QString& id, const QString& note) {
        TransactionDescription d;
        d.id = id;
        d.transactionNote = note;
        box->put(key, Value::object(d));
    }
};

} // namespace

TEST(TransactionDescriptionTest, StoredLayoutIsFourNumberedFieldsAndReadsBack) {
    TransactionDescription full{"ab_addr", "bc1q\n\nbc1p", "rent", "k"};
    qvbox::BinaryWriter writer;
    TransactionDescriptionAdapter().write(writer, full);
    const qvbox::Bytes bytes = writer.take();
    EXPECT_EQ(bytes, fieldBytes({{0, "ab_addr"}, {1, "bc1q\n\nbc1p"}, {2, "rent"}, {3, "k"}}));
    EXPECT_EQ(readBytes(bytes), full);

    // Absent values are the store's null; a record with only field 0 (or none) reads with defaults;
    // unknown field numbers are skipped.
    TransactionDescription sparse{"x", std::nullopt, std::nullopt, std::nullopt};
    qvbox::BinaryWriter w2;
    TransactionDescriptionAdapter().write(w2, sparse);
    EXPECT_EQ(w2.take(), fieldBytes({{0, "x"}, {1, nullptr}, {2, nullptr}, {3, nullptr}}));
    EXPECT_EQ(readBytes(fieldBytes({{0, "x"}})), sparse);
    EXPECT_EQ(readBytes(fieldBytes({{9, "ignored"}, {2, "n"}})),
              (TransactionDescription{"", std::nullopt, "n", std::nullopt}));
}

TEST(TransactionDescriptionTest, JsonFormKeepsNullsAndNeedsATextId) {
    const TransactionDescription d{"h_a", std::nullopt, std::nullopt, "key"};
    const QJsonObject json = d.toJson();
    EXPECT_EQ(
        QJsonDocument(json).toJson(QJsonDocument::Compact),
        QByteArray(R"({"id":"h_a","recipientAddress":null,"transactionKey":"key","transactionNote":null})"));
    EXPECT_EQ(TransactionDescription::fromJson(json), d);

    for (const char* bad :
         {R"({"recipientAddress":"a"})", R"({"id":5})", R"({"id":"x","transactionNote":3})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TransactionDescription::fromJson(QJsonDocument::fromJson(bad).object()), QovaException);
    }
}

TEST_F(BoxFixture, LookupTakesTheFirstRecordInKeyOrderByFullKeyOrBareHash) {
    put(std::int64_t(0), "other_addr", "unrelated");
    put(std::string("b"), "tx1_addrA", "full key");
    put(std::string("a"), "tx1", "bare hash");
    // Integer keys sort before texts, texts by their order: "a" comes before "b".
    auto found = findTransactionDescription(*box, "tx1", "addrA");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->key, qvbox::Key(std::string("a")));
    EXPECT_EQ(found->record.transactionNote, "bare hash");
    // A bare-hash record answers for any wallet; nothing matches an unknown hash.
    EXPECT_TRUE(findTransactionDescription(*box, "tx1", "someoneElse"));
    EXPECT_FALSE(findTransactionDescription(*box, "tx2", "addrA"));
}

TEST_F(BoxFixture, NoteIsSavedInPlaceUnderARestoredTextKeyOrAddedUnderTheNextInteger) {
    put(std::string("0"), "tx1_addrA", "old");
    saveTransactionNote(*box, "tx1", "addrA", "new");
    EXPECT_EQ(box->size(), 1u);
    EXPECT_EQ(box->get(std::string("0"))->as<TransactionDescription>()->transactionNote, "new");

    saveTransactionNote(*box, "tx2", "addrA", "fresh");
    const auto added = findTransactionDescription(*box, "tx2", "addrA");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->key, qvbox::Key(std::int64_t(0)));
    EXPECT_EQ(added->record.id, "tx2_addrA");
}
