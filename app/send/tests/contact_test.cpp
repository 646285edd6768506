#include "qstring_printer.h"

#include "send/contacts/contact.h"

#include <boxstore/box.h>
#include <boxstore/errors.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace cr = currency_raw;

qvbox::Bytes fieldBytes(const std::vector<std::pair<std::uint8_t, qvbox::Value>>& fields) {
    qvbox::BinaryWriter writer;
    qvbox::writeFields(writer, fields);
    return writer.take();
}

Contact readBytes(const qvbox::Bytes& bytes) {
    qvbox::BinaryReader reader(bytes);
    return ContactAdapter().read(reader);
}

TEST(ContactRecordFormat, WritesFiveFieldsInOrderAndReadsThemBack) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123);
    const Contact alice(QStringLiteral("Alice"), QStringLiteral("bc1qalice"),
                        {.type = CryptoCurrency::deserialize(cr::btc),
                         .lastChange = when,
                         .displayName = QStringLiteral("@alice")});
    qvbox::BinaryWriter writer;
    ContactAdapter().write(writer, alice);
    const qvbox::Bytes bytes = writer.take();
    EXPECT_EQ(bytes, fieldBytes({{0, "Alice"},
                                 {1, "bc1qalice"},
                                 {2, std::int64_t(cr::btc)},
                                 {3, qvbox::DateTime{1700000000123}},
                                 {4, "@alice"}}));
    EXPECT_TRUE(readBytes(bytes).sameValues(alice));
    EXPECT_EQ(readBytes(bytes).type()->title(), QStringLiteral("BTC"));
}

TEST(ContactRecordFormat, AbsentFieldsTakeTheirDefaultsAndUnknownOnesAreIgnored) {
    const QDateTime before = QDateTime::currentDateTime();
    const Contact sparse = readBytes(fieldBytes({{9, "ignored"}, {0, "Bob"}}));
    EXPECT_EQ(sparse.name(), QStringLiteral("Bob"));
    EXPECT_EQ(sparse.address(), QString());
    EXPECT_EQ(sparse.raw(), cr::xmr);
    EXPECT_GE(sparse.lastChange(), before);
    EXPECT_EQ(sparse.displayName(), QString());

    // The last value of an index counts.
    EXPECT_EQ(readBytes(fieldBytes({{1, "first"}, {1, "second"}})).address(), QStringLiteral("second"));
}

TEST(ContactRecordFormat, DamagedRecordsFailToRead) {
    const qvbox::Bytes whole = fieldBytes({{0, "Alice"}, {1, "bc1qalice"}});
    const qvbox::Bytes truncated(whole.begin(), whole.end() - 3);
    try {
        readBytes(truncated);
        ADD_FAILURE() << "a truncated record was read";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Not enough bytes available.");
    }
    EXPECT_ANY_THROW(readBytes(fieldBytes({{2, "not a number"}})));
    EXPECT_ANY_THROW(readBytes(fieldBytes({{0, std::int64_t(5)}})));
    EXPECT_ANY_THROW(readBytes(fieldBytes({{3, "not a date"}})));
}

} // namespace
} // namespace qv
