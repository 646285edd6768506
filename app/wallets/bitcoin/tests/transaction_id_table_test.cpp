#include "wallets/bitcoin/engine/transaction_id_table.h"

#include <QHash>
#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace qv {
namespace {

QString idOf(int i) {
    // Ids that differ in their last digits only, and ids that differ in their first.
    const QString tail = QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0'));
    return i % 2 ? QStringLiteral("ab").repeated(28) + tail : tail + QStringLiteral("0f").repeated(28);
}

TEST(TransactionIdTable, KeepsEveryTextAsADistinctKeyAsATableOfTextsDoes) {
    const QString id = idOf(7);
    const QStringList others = {
        id.toUpper(),                           // the same bytes in upper case: another text
        id.left(63),                            // one digit short
        id + QLatin1Char('0'),                  // one digit over
        id.left(63) + QLatin1Char('g'),         // not a digit
        id.left(63) + QStringLiteral("\u0661"), // a digit of another script
        QString(),
    };
    TransactionIdTable<int> table;
    QHash<QString, int> model;
    table[id] = 1;
    model[id] = 1;
    for (qsizetype i = 0; i < others.size(); ++i) {
        table[others[i]] = int(i) + 2;
        model[others[i]] = int(i) + 2;
    }
    for (int i = 0; i < 5000; ++i) {
        table[idOf(1000 + i)] = i;
        model[idOf(1000 + i)] = i;
    }
    table[id] = 9; // an assignment replaces
    model[id] = 9;
    EXPECT_EQ(table.size(), std::size_t(model.size()));
    for (const auto& [text, value] : model.asKeyValueRange()) {
        ASSERT_TRUE(table.contains(text)) << text.toStdString();
        EXPECT_EQ(table.at(text), value) << text.toStdString();
    }
    EXPECT_FALSE(table.contains(idOf(1)));
    EXPECT_FALSE(table.contains(id.left(63) + QLatin1Char(id.back() == u'0' ? '1' : '0')));
    EXPECT_EQ(table.find(idOf(2)), nullptr);
    EXPECT_THROW((void)table.at(idOf(2)), std::out_of_range);

    // Each key comes back as the very text it was given.
    QHash<QString, int> seen;
    table.forEach([&](const QString& text, int value) { seen.insert(text, value); });
    EXPECT_EQ(seen, model);

    // A copy shares the tables; reading either through const look-ups copies nothing.
    const TransactionIdTable<int> copy = table;
    const TransactionIdTable<int>& read = table;
    EXPECT_EQ(read.find(id), copy.find(id));
    EXPECT_EQ(read.find(others[0]), copy.find(others[0]));

    TransactionIdTable<int> other;
    other.swap(table);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(other.at(others[0]), 2);
    other.clear();
    EXPECT_TRUE(other.empty());
    EXPECT_FALSE(other.contains(id));
}

TEST(TransactionIdTable, SetsFromAnotherAndGivesItsValuesInTheOrderOfTheirTexts) {
    for (const bool withOthers : {false, true}) {
        SCOPED_TRACE(withOthers ? "with other texts" : "ids only");
        TransactionIdTable<int> table;
        TransactionIdTable<int> more;
        QMap<QString, int> model; // ordered by text
        for (int i = 0; i < 3000; ++i) {
            // Scattered over the key space: by their bytes they come in no order of i.
            const QString id = idOf(int((i * 2654435761u) % 1000003u));
            auto& into = i % 3 ? table : more;
            into[id] = i;
            model[id] = i;
        }
        // An id in both: the other table's value wins, as an assignment does.
        table[idOf(5)] = -1;
        more[idOf(5)] = -2;
        model[idOf(5)] = -2;
        if (withOthers) {
            for (const QString& text :
                 {idOf(9).toUpper(), QStringLiteral("zz"), QStringLiteral("0"), QString()}) {
                more[text] = int(model.size());
                model[text] = int(model.size());
            }
        }
        table.assignFrom(more);
        EXPECT_EQ(table.size(), std::size_t(model.size()));
        const std::vector<int> values = table.valuesInIdOrder();
        EXPECT_EQ(values, std::vector<int>(model.begin(), model.end()));
    }
}

TEST(TransactionIdKey, ReadsAnIdInEitherCaseAndFromTheChainsOrder) {
    const QString id = QStringLiteral("00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210");
    const auto key = TransactionIdKey::of(id);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->text(), id);
    EXPECT_EQ(key->bytes[0], 0x00);
    EXPECT_EQ(key->bytes[5], 0x55);
    EXPECT_EQ(key->bytes[31], 0x10);
    // The chain keeps a hash the other way round.
    std::array<std::uint8_t, 32> internal{};
    std::reverse_copy(key->bytes.begin(), key->bytes.end(), internal.begin());
    EXPECT_EQ(TransactionIdKey::ofInternalOrder(internal.data()), *key);

    EXPECT_EQ(TransactionIdKey::of(id.toUpper()), std::nullopt);
    EXPECT_EQ(TransactionIdKey::ofAnyCase(id.toUpper()), key);
    EXPECT_EQ(TransactionIdKey::ofAnyCase(id), key);
    for (const QString& bad :
         {id.left(63), id + QLatin1Char('0'), id.left(63) + QLatin1Char('g'), QLatin1Char('G') + id.mid(1),
          id.left(10) + QChar(0x0100 + '1') + id.mid(11), QString()}) {
        EXPECT_EQ(TransactionIdKey::of(bad), std::nullopt) << bad.toStdString();
        EXPECT_EQ(TransactionIdKey::ofAnyCase(bad), std::nullopt) << bad.toStdString();
    }
    // Keys differing in one byte of any word differ.
    for (std::size_t i = 0; i < 32; ++i) {
        TransactionIdKey other = *key;
        other.bytes[i] ^= 0x80;
        EXPECT_NE(other, *key) << i;
    }
}

} // namespace
} // namespace qv
