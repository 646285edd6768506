#include "core/transaction_history.h"

#include "stub_wallet.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>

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

std::shared_ptr<TransactionInfo> dated(const QString& id, const QDateTime& date) {
    auto t = entry(id, 1);
    t->setDate(date);
    return t;
}

// The ids in the history's day order, and the positions it gave them.
std::vector<QString> newestDayFirst(const TransactionHistoryBase& h,
                                    std::vector<std::uint64_t>* positions = nullptr,
                                    std::size_t stopAfter = SIZE_MAX) {
    std::vector<QString> ids;
    h.forEachNewestDayFirst(
        [&](qint64 day, std::uint64_t position, const std::shared_ptr<TransactionInfo>& e) {
            EXPECT_EQ(day, e->date().date().toJulianDay()) << e->id().toStdString();
            ids.push_back(e->id());
            if (positions)
                positions->push_back(position);
            return ids.size() < stopAfter;
        });
    return ids;
}

TEST(TransactionHistoryDayOrder, WalksTheLatestDayFirstAndAHistorysOrderWithinADayAndFollowsEveryChange) {
    MemoryHistory h;
    const QDate day(2026, 3, 10);
    const auto at = [&](int daysBack, int hour) { return QDateTime(day.addDays(-daysBack), QTime(hour, 0)); };
    // Within a day the map's order counts, not the hour: the pick among a day's entries is the reader's.
    h.addMany({dated("b", at(1, 9)), dated("a", at(0, 8)), dated("c", at(0, 23)), dated("z", QDateTime()),
               dated("d", at(2, 12))});
    std::vector<std::uint64_t> positions;
    EXPECT_EQ(newestDayFirst(h, &positions), (std::vector<QString>{"a", "c", "b", "d", "z"}));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.begin() + 2));
    EXPECT_EQ(newestDayFirst(h, nullptr, 2), (std::vector<QString>{"a", "c"}));

    // Made once, then kept in step: an added entry, a replacement that moves a day and keeps its place
    // among its new day's entries, a removal, and a removed id added again (at the map's end).
    h.addOne(dated("e", at(-1, 1)));
    h.addOne(dated("d", at(0, 1)));
    reactive::runInAction([&] { h.transactions.remove(QStringLiteral("a")); });
    h.addOne(dated("b", at(1, 10)));
    EXPECT_EQ(newestDayFirst(h), (std::vector<QString>{"e", "c", "d", "b", "z"}));
    h.addOne(dated("a", at(0, 0)));
    positions.clear();
    EXPECT_EQ(newestDayFirst(h, &positions), (std::vector<QString>{"e", "c", "d", "a", "b", "z"}));
    EXPECT_LT(positions[2], positions[3]);
    // A record dated again in place before its replacement is still found and moved.
    (*h.transactions.get(QStringLiteral("b")))->setDate(at(-5, 0));
    h.addOne(dated("b", at(-2, 0)));
    EXPECT_EQ(newestDayFirst(h), (std::vector<QString>{"b", "e", "c", "d", "a", "z"}));
    reactive::runInAction([&] { h.transactions.clear(); });
    EXPECT_EQ(newestDayFirst(h), std::vector<QString>{});
}

// A snapshot holds the entries as they were when taken, in the map's order, whatever change comes first.
TEST(TransactionHistorySnapshot, KeepsTheEntriesAsTheyWereInTheirOrder) {
    struct Case {
        const char* what;
        std::function<void(MemoryHistory&)> change;
    };
    const std::vector<Case> cases = {
        {"an add", [](MemoryHistory& h) { h.addOne(entry(QStringLiteral("d"), 1)); }},
        {"a replacement", [](MemoryHistory& h) { h.addOne(entry(QStringLiteral("b"), 9)); }},
        {"a removal in the middle",
         [](MemoryHistory& h) {
             reactive::runInAction([&] { h.transactions.remove(QStringLiteral("b")); });
         }},
        {"a removal at the end",
         [](MemoryHistory& h) {
             reactive::runInAction([&] { h.transactions.remove(QStringLiteral("c")); });
         }},
        {"a removal and the id added again",
         [](MemoryHistory& h) {
             reactive::runInAction([&] { h.transactions.remove(QStringLiteral("a")); });
             h.addOne(entry(QStringLiteral("a"), 1));
         }},
        {"a clear", [](MemoryHistory& h) { reactive::runInAction([&] { h.transactions.clear(); }); }},
    };
    const auto text = [](const std::vector<std::shared_ptr<TransactionInfo>>& entries) {
        QStringList out;
        for (const auto& e : entries)
            out << QStringLiteral("%1:%2").arg(e->id()).arg(e->confirmations());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryHistory h;
        h.addMany(
            {entry(QStringLiteral("a"), 1), entry(QStringLiteral("b"), 1), entry(QStringLiteral("c"), 1)});
        // One taken before the history's day order exists, one after; an unchanged history is read as it is.
        const auto first = h.snapshot();
        h.addOne(entry(QStringLiteral("c"), 2));
        const auto second = h.snapshot();
        EXPECT_TRUE(first->historyChanged());
        EXPECT_FALSE(second->historyChanged());
        c.change(h);
        EXPECT_TRUE(second->historyChanged());
        EXPECT_EQ(text(first->entries()), (QStringList{"a:1", "b:1", "c:1"}));
        EXPECT_EQ(text(second->entries()), (QStringList{"a:1", "b:1", "c:2"}));
        const auto third = h.snapshot();
        EXPECT_EQ(text(third->entries()), text(h.transactions.values()));
    }
    // One that outlives its history keeps what it held.
    std::shared_ptr<const HistorySnapshot> orphan;
    {
        MemoryHistory h;
        h.addMany({entry(QStringLiteral("a"), 1), entry(QStringLiteral("b"), 1)});
        orphan = h.snapshot();
    }
    EXPECT_TRUE(orphan->historyChanged());
    EXPECT_EQ(text(orphan->entries()), (QStringList{"a:1", "b:1"}));
}

} // namespace
