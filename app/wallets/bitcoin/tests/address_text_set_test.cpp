#include "wallets/bitcoin/addresses/address_text_set.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Texts of one length sharing a long head, as addresses of one type do; some given twice.
QString textOf(int i) {
    return QStringLiteral("bc1qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq%1").arg(i, 8, 10, QLatin1Char('0'));
}

TEST(AddressTextSet, AgreesWithAHashOfFirstNumbersThroughEveryGrowth) {
    AddressTextSet set;
    QHash<QString, int> model;
    QStringList order;
    for (int i = 0; i < 20000; ++i) {
        const QString text = textOf(i % 3 == 2 ? i / 2 : i);
        const bool isNew = !model.contains(text);
        EXPECT_EQ(set.insert(text, i), isNew) << i;
        if (isNew) {
            model.insert(text, i);
            order << text;
        }
        if (i % 997 == 0) {
            for (const auto& [held, value] : model.asKeyValueRange())
                ASSERT_EQ(set.valueOf(held), value);
        }
    }
    EXPECT_EQ(set.size(), model.size());
    for (const auto& [held, value] : model.asKeyValueRange())
        EXPECT_EQ(set.valueOf(held), value);
    for (int i = 20000; i < 21000; ++i) {
        EXPECT_FALSE(set.contains(textOf(i)));
        EXPECT_EQ(set.valueOf(textOf(i)), std::nullopt);
    }
    EXPECT_FALSE(set.contains(QString()));
    QStringList iterated;
    for (const QString& text : set)
        iterated << text;
    EXPECT_EQ(iterated, order);
    EXPECT_EQ(set.toQSet(), QSet<QString>(order.begin(), order.end()));
}

TEST(AddressTextSet, CopiesKeepTheirOwnTextsAndCompareWhateverTheOrder) {
    const AddressTextSet empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.contains(textOf(1)));
    EXPECT_EQ(empty.begin(), empty.end());

    AddressTextSet a{textOf(1), textOf(2), textOf(3)};
    AddressTextSet b = a;
    EXPECT_TRUE(b.insert(textOf(4)));
    EXPECT_FALSE(a.contains(textOf(4)));
    EXPECT_EQ(a.size(), 3);
    EXPECT_TRUE(a.insert(textOf(5)));
    EXPECT_FALSE(b.contains(textOf(5)));
    EXPECT_EQ(b.size(), 4);

    EXPECT_EQ((AddressTextSet{textOf(3), textOf(2), textOf(1)}),
              (AddressTextSet{textOf(1), textOf(2), textOf(3)}));
    EXPECT_FALSE((AddressTextSet{textOf(1), textOf(2)}) == (AddressTextSet{textOf(1), textOf(3)}));
    EXPECT_FALSE((AddressTextSet{textOf(1)}) == (AddressTextSet{textOf(1), textOf(3)}));
}

} // namespace
} // namespace qv
