#include "qstring_printer.h"

#include "send/templates/send_template.h"

#include <boxstore/box.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace qv {
namespace {

class TemplateRecordFormat : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<qvbox::BoxStore>(dir.path().toStdString());
        store->registerAdapter(std::make_shared<const TemplateAdapter>());
    }
    // The record's own bytes, as its adapter writes them inside the store's frame.
    qvbox::Bytes encode(const Template& record) {
        qvbox::BinaryWriter writer(store->registry().get());
        TemplateAdapter().write(writer, record);
        return writer.take();
    }
    Template decode(const qvbox::Bytes& bytes) {
        qvbox::BinaryReader reader(bytes, store->registry().get());
        return TemplateAdapter().read(reader);
    }
    qvbox::Bytes rawRecord(const std::vector<std::pair<std::uint8_t, qvbox::Value>>& fields) {
        qvbox::BinaryWriter writer(store->registry().get());
        qvbox::writeFields(writer, fields);
        return writer.take();
    }

    QTemporaryDir dir;
    std::unique_ptr<qvbox::BoxStore> store;
};

TEST_F(TemplateRecordFormat, AllAbsentWritesEightNullFieldsAndReadsBackAbsent) {
    const qvbox::Bytes bytes = encode(Template{});
    std::vector<std::pair<std::uint8_t, qvbox::Value>> nulls;
    for (std::uint8_t i = 0; i < 8; ++i)
        nulls.emplace_back(i, qvbox::Value());
    EXPECT_EQ(bytes, rawRecord(nulls));
    EXPECT_EQ(bytes.front(), 8) << "the count byte";
    EXPECT_EQ(decode(bytes), Template{});
}

TEST_F(TemplateRecordFormat, NestedChildrenSurviveTheBoxFile) {
    Template grandchild;
    grandchild.text6 = QStringLiteral("deepest");
    grandchild.flag5 = false;
    Template child;
    child.text0 = QStringLiteral("child");
    child.children = std::vector<Template>{grandchild};
    Template parent;
    parent.text0 = QStringLiteral("");
    parent.text1 = QStringLiteral("bc1qrecipient");
    parent.text4 = QStringLiteral("0.5");
    parent.flag5 = true;
    parent.children = std::vector<Template>{child, Template{}};
    {
        const auto box = store->openBox("Template");
        box->put(std::int64_t(0), qvbox::Value::object(parent));
    }
    store->closeAll();
    qvbox::BoxStore reopened(dir.path().toStdString());
    reopened.registerAdapter(std::make_shared<const TemplateAdapter>());
    const auto read = reopened.openBox("Template")->get(std::int64_t(0))->as<Template>();
    ASSERT_TRUE(read);
    // An empty text stays an empty text; only an absent one reads back absent.
    EXPECT_EQ(*read, parent);
    EXPECT_EQ(read->text0, QString());
    EXPECT_FALSE(read->text2.has_value());
    ASSERT_TRUE(read->children);
    EXPECT_EQ((*read->children)[0].children->front().text6, QStringLiteral("deepest"));
    EXPECT_FALSE((*read->children)[1].children.has_value());
}

TEST_F(TemplateRecordFormat, UnknownIndexesAreDroppedAndShortOrWrongRecordsFail) {
    const Template read = decode(rawRecord({{1, "kept"}, {9, "from a newer writer"}, {5, true}}));
    EXPECT_EQ(read.text1, QStringLiteral("kept"));
    EXPECT_EQ(read.flag5, true);
    EXPECT_FALSE(read.text0.has_value());

    const qvbox::Bytes whole = rawRecord({{0, "a"}, {1, "b"}});
    try {
        decode(qvbox::Bytes(whole.begin(), whole.end() - 2));
        ADD_FAILURE() << "a record shorter than its count byte says was read";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Not enough bytes available.");
    }
    EXPECT_ANY_THROW(decode(rawRecord({{0, std::int64_t(3)}})));
    EXPECT_ANY_THROW(decode(rawRecord({{5, "yes"}})));
    EXPECT_ANY_THROW(decode(rawRecord({{7, qvbox::List{qvbox::Value("not a template")}}})));
}

} // namespace
} // namespace qv
