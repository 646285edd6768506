// The store of the user's coin records keeps what it decoded while its box stays unchanged: a change
// through any handle of the box, or to a record a caller read, must not be hidden by that.

#include "core/unspent_coins_store.h"

#include <boxstore/box.h>

#include <QTemporaryDir>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace qv {
namespace {

UnspentCoinsInfo coinRecord(const QString& walletId, const QString& hash, int vout) {
    return UnspentCoinsInfo(walletId, hash, false, true, QString(), QStringLiteral("bc1qaddress"), 1000, vout,
                            false);
}

TEST(UnspentCoinsStoreTest, ReadsFollowEveryChangeOfTheBox) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qvbox::BoxStore::setWarningHandler([](const std::string&) {});
    qvbox::BoxStore boxes(dir.filePath(QStringLiteral("boxes")).toStdString());
    boxes.registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
    const auto box = boxes.openBox("Unspent");
    UnspentCoinsStore store(box);
    UnspentCoinsStore other(box); // another page's handle on the same box

    store.addAll({coinRecord("w1", "aa", 0), coinRecord("w2", "bb", 1)});
    ASSERT_EQ(store.entriesOf("w1").size(), 1u);

    // A record changed by its reader but not stored stays as stored.
    store.entriesOf("w1").front().second->isFrozen = true;
    EXPECT_FALSE(store.entriesOf("w1").front().second->isFrozen);

    // Changes made through the other handle are read at once.
    const auto [key, read] = store.entriesOf("w1").front();
    UnspentCoinsInfo frozen = *read;
    frozen.isFrozen = true;
    other.put(key, frozen);
    EXPECT_TRUE(store.entriesOf("w1").front().second->isFrozen);
    other.removeAll({store.entriesOf("w2").front().first});
    EXPECT_TRUE(store.entriesOf("w2").empty());
    EXPECT_EQ(store.entries().size(), 1u);
    other.add(coinRecord("w2", "cc", 2));
    EXPECT_EQ(store.entriesOf("w2").size(), 1u);

    boxes.closeBox("Unspent");
    EXPECT_ANY_THROW(store.entries());
}

// The records of one wallet come in box order among other wallets' records, read in place or as copies
// alike, and follow a record that changes wallet.
TEST(UnspentCoinsStoreTest, OneWalletsRecordsAmongOthersInBoxOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qvbox::BoxStore::setWarningHandler([](const std::string&) {});
    qvbox::BoxStore boxes(dir.filePath(QStringLiteral("boxes")).toStdString());
    boxes.registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
    UnspentCoinsStore store(boxes.openBox("Unspent"));
    store.addAll({coinRecord("w1", "a0", 0), coinRecord("w2", "b0", 0), coinRecord("w1", "a1", 1),
                  coinRecord("w2", "b1", 1), coinRecord("w1", "a2", 2)});

    const auto hashesOf = [&store](const QString& walletId) {
        QStringList copies, inPlace;
        for (const auto& [key, record] : store.entriesOf(walletId))
            copies << record->hash();
        store.forEachOf(
            walletId, [&inPlace](std::int64_t, const UnspentCoinsInfo& record) { inPlace << record.hash(); });
        EXPECT_EQ(copies, inPlace) << walletId.toStdString();
        QStringList shared;
        for (const auto& [key, record] : store.sharedEntriesOf(walletId))
            shared << record->hash();
        EXPECT_EQ(copies, shared) << walletId.toStdString();
        return copies;
    };
    EXPECT_EQ(hashesOf("w1"), (QStringList{"a0", "a1", "a2"}));
    EXPECT_EQ(hashesOf("w2"), (QStringList{"b0", "b1"}));
    EXPECT_TRUE(hashesOf("w3").isEmpty());
    EXPECT_TRUE(hashesOf(QString()).isEmpty());

    // A record stored under another wallet leaves the first one's records and joins the other's.
    const auto [key, record] = store.entriesOf("w1")[1];
    UnspentCoinsInfo moved(QStringLiteral("w2"), record->hash(), false, true, QString(), record->address(),
                           record->value(), record->vout(), false);
    store.put(key, moved);
    EXPECT_EQ(hashesOf("w1"), (QStringList{"a0", "a2"}));
    EXPECT_EQ(hashesOf("w2"), (QStringList{"b0", "a1", "b1"}));
    std::int64_t keyOfA1 = 0;
    store.forEachOf("w2", [&keyOfA1](std::int64_t at, const UnspentCoinsInfo& record) {
        if (record.hash() == QLatin1String("a1"))
            keyOfA1 = at;
    });
    EXPECT_EQ(keyOfA1, key);
}

// Shared records stay as they were read while the store changes: a put decodes new records and leaves
// the shared ones to whoever holds them.
TEST(UnspentCoinsStoreTest, SharedRecordsStayAsReadWhenTheStoreChanges) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qvbox::BoxStore::setWarningHandler([](const std::string&) {});
    qvbox::BoxStore boxes(dir.filePath(QStringLiteral("boxes")).toStdString());
    boxes.registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
    UnspentCoinsStore store(boxes.openBox("Unspent"));
    store.addAll({coinRecord("w1", "a0", 0), coinRecord("w1", "a1", 1)});

    const auto held = store.sharedEntriesOf("w1");
    ASSERT_EQ(held.size(), 2u);
    // Reads leave the revision where it is; every write moves it on.
    const std::uint64_t read = store.revision();
    (void)store.entriesOf("w1");
    EXPECT_EQ(store.revision(), read);
    UnspentCoinsInfo frozen = *held[0].second;
    frozen.isFrozen = true;
    store.put(held[0].first, frozen);
    const std::uint64_t written = store.revision();
    EXPECT_NE(written, read);
    store.removeAll({held[1].first});
    EXPECT_NE(store.revision(), written);
    EXPECT_FALSE(held[0].second->isFrozen);
    EXPECT_EQ(held[1].second->hash(), QStringLiteral("a1"));
    const auto now = store.sharedEntriesOf("w1");
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].first, held[0].first);
    EXPECT_TRUE(now[0].second->isFrozen);
}

// Every field of every record with its key, in the order read: what a reload must give back.
QStringList recordsAsRead(const std::vector<UnspentCoinsStore::Entry>& entries) {
    QStringList out;
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    for (const auto& [key, r] : entries)
        out << QStringList{QString::number(key),
                           r->walletId,
                           r->hash(),
                           r->address(),
                           QString::number(r->value()),
                           QString::number(r->vout()),
                           flag(r->isFrozen),
                           flag(r->isSending),
                           r->note,
                           flag(r->isChange),
                           QString::number(r->accountIndex),
                           flag(r->isSilentPayment),
                           r->keyImage().value_or(QStringLiteral("-"))}
                   .join(QLatin1Char('|'));
    return out;
}

// After a batch add, the store reads what a fresh store on the same box and one on the reopened file
// read: the same records, keys and order, each wallet's records too, whatever the box held before and
// whether the store had read it.
TEST(UnspentCoinsStoreTest, ContentsAfterAnAddEqualAFreshReload) {
    using Setup = std::function<void(UnspentCoinsStore & store, UnspentCoinsStore & other)>;
    const auto four = [](UnspentCoinsStore& store) {
        store.addAll({coinRecord("w1", "a0", 0), coinRecord("w2", "b0", 0), coinRecord("w1", "a1", 1),
                      coinRecord("w2", "b1", 1)});
    };
    const auto keyOf = [](UnspentCoinsStore& store, const QString& hash) {
        for (const auto& [key, record] : store.entries())
            if (record->hash() == hash)
                return key;
        ADD_FAILURE() << hash.toStdString();
        return std::int64_t(-1);
    };
    const struct {
        const char* name;
        Setup setup;
    } cases[] = {
        {"empty store", [](UnspentCoinsStore&, UnspentCoinsStore&) {}},
        {"existing records", [&](UnspentCoinsStore& store, UnspentCoinsStore&) { four(store); }},
        {"replaced keys",
         [&](UnspentCoinsStore& store, UnspentCoinsStore&) {
             four(store);
             UnspentCoinsInfo frozen(QStringLiteral("w2"), QStringLiteral("a0"), true, false,
                                     QStringLiteral("moved"), QStringLiteral("bc1qother"), 7, 0, true, 3,
                                     true);
             store.put(keyOf(store, "a0"), frozen);
             (void)store.entries();
             store.put(keyOf(store, "b1"), coinRecord("w1", "b1", 5));
         }},
        {"removed keys, the last among them",
         [&](UnspentCoinsStore& store, UnspentCoinsStore&) {
             four(store);
             store.removeAll({keyOf(store, "a1"), keyOf(store, "b1")});
         }},
        {"every key removed",
         [&](UnspentCoinsStore& store, UnspentCoinsStore&) {
             four(store);
             store.removeAll(
                 {keyOf(store, "a0"), keyOf(store, "b0"), keyOf(store, "a1"), keyOf(store, "b1")});
         }},
        {"changed through another handle after the last read",
         [&](UnspentCoinsStore& store, UnspentCoinsStore& other) {
             four(store);
             (void)store.entries();
             other.removeAll({keyOf(other, "b0")});
             other.add(coinRecord("w3", "c0", 0));
         }},
    };
    qvbox::BoxStore::setWarningHandler([](const std::string&) {});
    for (const auto& c : cases) {
        for (const bool readFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (readFirst ? ", read before the add" : ", not read before"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            qvbox::BoxStore boxes(dir.filePath(QStringLiteral("boxes")).toStdString());
            boxes.registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
            auto box = boxes.openBox("Unspent");
            UnspentCoinsStore store(box);
            UnspentCoinsStore other(box);
            c.setup(store, other);
            if (readFirst)
                (void)store.sharedEntriesOf("w1");
            store.addAll({coinRecord("w1", "n0", 0), coinRecord("w2", "n1", 1),
                          UnspentCoinsInfo(QStringLiteral("w1"), QStringLiteral("n2"), true, false,
                                           QStringLiteral("note"), QStringLiteral("bc1qn2"), 99, 2, true, 1,
                                           true, QStringLiteral("image"))});
            store.add(coinRecord("w2", "n3", 3));
            store.addAll({});

            const QStringList afterAdd = recordsAsRead(store.entries());
            EXPECT_EQ(afterAdd, recordsAsRead(UnspentCoinsStore(box).entries()));
            std::map<QString, QStringList> byWallet;
            for (const QString walletId : {"w1", "w2", "w3", "w4"}) {
                byWallet[walletId] = recordsAsRead(store.entriesOf(walletId));
                QStringList shared;
                for (const auto& [key, record] : store.sharedEntriesOf(walletId))
                    shared << recordsAsRead({{key, std::make_shared<UnspentCoinsInfo>(*record)}});
                EXPECT_EQ(shared, byWallet[walletId]) << walletId.toStdString();
            }
            boxes.closeBox("Unspent");
            box = boxes.openBox("Unspent");
            UnspentCoinsStore reloaded(box);
            EXPECT_EQ(afterAdd, recordsAsRead(reloaded.entries()));
            for (const auto& [walletId, records] : byWallet)
                EXPECT_EQ(records, recordsAsRead(reloaded.entriesOf(walletId))) << walletId.toStdString();
            EXPECT_TRUE(afterAdd.join('\n').contains(QLatin1String("|n3|")));
        }
    }
}

// A write that another change follows before the add returns (a watcher storing a record of its own)
// is not taken for the add alone: the store reads the watcher's record too.
TEST(UnspentCoinsStoreTest, AnAddFollowedByAWatchersWriteReadsBoth) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qvbox::BoxStore::setWarningHandler([](const std::string&) {});
    qvbox::BoxStore boxes(dir.filePath(QStringLiteral("boxes")).toStdString());
    boxes.registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
    const auto box = boxes.openBox("Unspent");
    UnspentCoinsStore store(box);
    store.addAll({coinRecord("w1", "a0", 0)});
    (void)store.entries();
    bool written = false;
    const auto watcher = box->watch([&](const qvbox::BoxChange&) {
        if (!written) {
            written = true;
            UnspentCoinsStore(box).add(coinRecord("w1", "w", 9));
        }
    });
    store.addAll({coinRecord("w1", "a1", 1), coinRecord("w1", "a2", 2)});
    box->unwatch(watcher);
    EXPECT_EQ(recordsAsRead(store.entries()), recordsAsRead(UnspentCoinsStore(box).entries()));
    QStringList hashes;
    for (const auto& [key, record] : store.entriesOf("w1"))
        hashes << record->hash();
    EXPECT_EQ(hashes, (QStringList{"a0", "a1", "a2", "w"}));
}

} // namespace
} // namespace qv
