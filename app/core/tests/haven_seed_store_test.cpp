#include "core/box_fields.h"
#include "core/haven_seed_store.h"

#include "box_record_test_support.h"

#include <gtest/gtest.h>

using namespace qv;
using qvbox::Value;

namespace {

using test::fieldBytes;

HavenSeedStore read(const qvbox::Bytes& bytes) {
    qvbox::BinaryReader reader(bytes);
    HavenSeedStore record = HavenSeedStoreAdapter().read(reader);
    EXPECT_EQ(reader.availableBytes(), 0u);
    return record;
}

TEST(HavenSeedStore, WritesFieldsZeroAndTwoAndReadsThemBack) {
    EXPECT_EQ(HavenSeedStoreAdapter().typeId(), 21u);
    const HavenSeedStore cases[] = {
        {QStringLiteral("haven_Main"), QStringLiteral("stored text")},
        {QStringLiteral("haven_Other"), std::nullopt},
        {QString(), QStringLiteral("")},
    };
    for (const HavenSeedStore& record : cases) {
        qvbox::BinaryWriter writer;
        HavenSeedStoreAdapter().write(writer, record);
        const qvbox::Bytes bytes = writer.take();
        qvbox::BinaryReader fields(bytes);
        ASSERT_EQ(fields.readByte(), 2);
        EXPECT_EQ(fields.readByte(), 0);
        fields.read();
        EXPECT_EQ(fields.readByte(), 2);
        EXPECT_EQ(read(bytes), record);
    }
}

TEST(HavenSeedStore, AbsentFieldZeroReadsEmptyAndUnknownFieldsAreSkipped) {
    const HavenSeedStore record = read(fieldBytes({{1, Value(std::int64_t(7))},
                                                   {2, boxfields::text(QStringLiteral("kept"))},
                                                   {5, boxfields::text(QStringLiteral("ignored"))}}));
    EXPECT_EQ(record.id, QString());
    EXPECT_EQ(record.seed, QStringLiteral("kept"));
}

} // namespace
