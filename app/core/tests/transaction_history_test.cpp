#include "core/transaction_history.h"

#include "stub_wallet.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

using MemoryHistory = test::StubHistory;

std::shared_ptr<TransactionInfo> entry(const QString& id, int confirmations) {
    auto t = std::make_shared<TransactionInfo>();
    t->setId(id);
    t->setTxHash(id);
    t->setConfirmations(confirmations);
    return t;
}

std::uint64_t revisionOf(const TransactionHistoryBase& h) {
    return reactive::untracked([&] { return h.revision.get(); });
}

TEST(TransactionHistoryChanges, NameEveryAddReplacementAndRemovalSinceARevision) {
    MemoryHistory h;
    EXPECT_EQ(h.changedSince(0), std::vector<QString>{});
    h.addOne(entry(QStringLiteral("a"), 1));
    h.addMany({entry(QStringLiteral("b"), 1), entry(QStringLiteral("c"), 1)});
    const std::uint64_t afterAdds = revisionOf(h);
    EXPECT_EQ(afterAdds, 3u);

    h.addOne(entry(QStringLiteral("b"), 2));
    // The same record again changes nothing and is not reported.
    const auto c = *h.transactions.get(QStringLiteral("c"));
    h.addOne(c);
    reactive::runInAction([&] { h.transactions.remove(QStringLiteral("a")); });
    h.addOne(entry(QStringLiteral("b"), 3));

    EXPECT_EQ(h.changedSince(afterAdds), (std::vector<QString>{"b", "a", "b"}));
    EXPECT_EQ(h.changedSince(0), (std::vector<QString>{"a", "b", "c", "b", "a", "b"}));
    EXPECT_EQ(h.changedSince(revisionOf(h)), std::vector<QString>{});
    // A revision the history never had.
    EXPECT_EQ(h.changedSince(revisionOf(h) + 1), std::nullopt);
}

TEST(TransactionHistoryChanges, AreUnknownBeforeTheChangesKept) {
    MemoryHistory h;
    std::vector<std::shared_ptr<TransactionInfo>> burst;
    for (std::size_t i = 0; i < TransactionHistoryBase::kChangesKept + 2; ++i)
        burst.push_back(entry(QStringLiteral("t%1").arg(i), 1));
    h.addMany(burst);
    EXPECT_EQ(h.changedSince(0), std::nullopt);
    EXPECT_EQ(h.changedSince(1), std::nullopt);
    const auto kept = h.changedSince(2);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), TransactionHistoryBase::kChangesKept);
    EXPECT_EQ(kept->front(), QStringLiteral("t2"));
    EXPECT_EQ(kept->back(), QStringLiteral("t%1").arg(TransactionHistoryBase::kChangesKept + 1));
}

} // namespace
