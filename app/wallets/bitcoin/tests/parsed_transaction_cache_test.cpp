#include "wallets/bitcoin/engine/parsed_transaction_cache.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Texts of ten characters; a "parse" records what it was asked and makes a transaction marked by
// its text's length, or fails for "bad".
struct Fixture {
    QStringList parsed;
    ParsedTransactionCache::Parse parse = [this](const QString& hex) -> std::optional<btc::Transaction> {
        parsed << hex;
        if (hex.startsWith(QStringLiteral("bad")))
            return std::nullopt;
        btc::Transaction tx;
        tx.locktime = std::uint32_t(hex.size());
        return tx;
    };
};

QString text(char c) {
    return QString(10, QLatin1Char(c));
}

TEST(ParsedTransactionCache, TheSameTextReusesItsParseAndAnotherReplacesIt) {
    Fixture f;
    ParsedTransactionCache cache(100);
    const auto first = cache.get("a", text('1'), f.parse);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.get("a", text('1'), f.parse), first);
    EXPECT_EQ(f.parsed.size(), 1);

    // A server answering another text for the hash is parsed again, and that parse is kept instead.
    const auto second = cache.get("a", text('2'), f.parse);
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.get("a", text('2'), f.parse), second);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.chars(), 10);

    // A text that does not parse gives nothing and leaves the kept parse alone.
    EXPECT_FALSE(cache.get("a", "bad text", f.parse));
    EXPECT_EQ(cache.get("a", text('2'), f.parse), second);
    EXPECT_EQ(f.parsed.size(), 3);
}

TEST(ParsedTransactionCache, AtItsBoundTheLeastRecentlyUsedGoFirst) {
    Fixture f;
    ParsedTransactionCache cache(30); // three texts
    const auto a = cache.get("a", text('a'), f.parse);
    cache.get("b", text('b'), f.parse);
    cache.get("c", text('c'), f.parse);
    EXPECT_EQ(cache.get("a", text('a'), f.parse), a); // a is now the most recent
    cache.get("d", text('d'), f.parse);               // b goes, not everything
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.chars(), 30);
    f.parsed.clear();
    EXPECT_EQ(cache.get("a", text('a'), f.parse), a);
    cache.get("c", text('c'), f.parse);
    cache.get("d", text('d'), f.parse);
    EXPECT_TRUE(f.parsed.isEmpty());
    cache.get("b", text('b'), f.parse);
    EXPECT_EQ(f.parsed, QStringList{text('b')});

    // A text longer than the bound is kept alone.
    cache.get("e", QString(50, QLatin1Char('e')), f.parse);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.chars(), 50);
}

TEST(ParsedTransactionCache, FindGivesAKeptParseWithoutItsTextAndCountsAsAUse) {
    Fixture f;
    ParsedTransactionCache cache(20); // two texts
    EXPECT_FALSE(cache.find("a"));
    const auto a = cache.get("a", text('a'), f.parse);
    cache.get("b", text('b'), f.parse);
    EXPECT_EQ(cache.find("a"), a);      // a is now the most recent
    cache.get("c", text('c'), f.parse); // so b goes
    EXPECT_EQ(cache.find("a"), a);
    EXPECT_FALSE(cache.find("b"));
    EXPECT_EQ(f.parsed.size(), 3);
    EXPECT_FALSE(cache.get("d", "bad text", f.parse));
    EXPECT_FALSE(cache.find("d")); // a failed parse is not kept
}

} // namespace
} // namespace qv
