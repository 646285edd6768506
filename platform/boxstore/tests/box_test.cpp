#include "boxstore/box.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <set>

#include <sys/resource.h>
#include <unistd.h>

namespace qvbox {
namespace {

namespace fs = std::filesystem;
using qvcommon::SecureBytes;

struct Tag {
    std::string text;
};
class TagAdapter : public Adapter<Tag> {
public:
    std::uint32_t typeId() const override { return 3; }
    Tag read(BinaryReader& r) const override { return Tag{readFields(r).at(0).toText()}; }
    void write(BinaryWriter& w, const Tag& t) const override { writeFields(w, {{0, t.text}}); }
};

class BoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qvbox-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::unique_ptr<BoxStore> store() { return std::make_unique<BoxStore>(dir); }
    Bytes fileBytes(const std::string& name) {
        std::ifstream in(dir / (name + ".box"), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void writeFileBytes(const std::string& name, const Bytes& bytes) {
        std::ofstream out(dir / (name + ".box"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    fs::path dir;
};

SecureBytes key(std::uint8_t fill) {
    return SecureBytes(32, fill);
}

TEST_F(BoxTest, WritesSurviveReopeningInKeyOrder) {
    {
        auto s = store();
        auto box = s->openBox("Things");
        box->put(std::string("b"), Value("text b"));
        box->put(std::int64_t(10), Value(List{Value(1), Value(2)}));
        box->put(std::string("a"), Value(Map{{Value("k"), Value(DateTime{42})}}));
        box->put(std::int64_t(-1), Value());
        box->put(std::string("b"), Value("text b2"));
        EXPECT_EQ(box->size(), 4u);
    }
    auto s = store();
    auto box = s->openBox("things"); // names are case-insensitive
    EXPECT_EQ(box->keys(), (std::vector<Key>{std::int64_t(-1), std::int64_t(10), "a", "b"}));
    EXPECT_EQ(*box->get(std::string("b")), Value("text b2"));
    EXPECT_EQ(*box->get(std::int64_t(10)), Value(List{Value(1), Value(2)}));
    EXPECT_TRUE(box->get(std::int64_t(-1))->isNull());
    EXPECT_FALSE(box->get(std::string("missing")).has_value());
    EXPECT_EQ(box->values().size(), 4u);
}

TEST_F(BoxTest, RemovalsClearsAndAddedKeysPersist) {
    {
        auto s = store();
        auto box = s->openBox("log");
        EXPECT_EQ(box->add(Value("first")), 0);
        EXPECT_EQ(box->add(Value("second")), 1);
        box->put(std::int64_t(7), Value("seven"));
        EXPECT_EQ(box->add(Value("after seven")), 8);
        box->removeAll({std::int64_t(0), std::int64_t(8)});
        box->remove(std::string("never there"));
    }
    {
        auto s = store();
        auto box = s->openBox("log");
        EXPECT_EQ(box->keys(), (std::vector<Key>{std::int64_t(1), std::int64_t(7)}));
        // A removed key is not handed out again, also after compaction and reopening.
        box->compact();
        EXPECT_EQ(box->add(Value("x")), 9);
        box->clear();
        EXPECT_EQ(box->size(), 0u);
    }
    auto s = store();
    auto box = s->openBox("log");
    EXPECT_EQ(box->size(), 0u);
    box->compact();
    s->closeBox("log");
    box = s->openBox("log");
    EXPECT_EQ(box->add(Value("y")), 10);
}

TEST_F(BoxTest, ObjectsNeedTheirAdapter) {
    {
        auto s = store();
        s->registerAdapter(std::make_shared<TagAdapter>());
        s->openBox("tags")->put(std::string("t"), Value::object(Tag{"hello"}));
        EXPECT_THROW(s->openBox("tags")->put(std::string("u"), Value::object(42.0f)), FormatError);
    }
    auto s = store();
    auto box = s->openBox("tags");
    // The record is stored intact; only reading it needs the adapter.
    EXPECT_TRUE(box->containsKey(std::string("t")));
    EXPECT_THROW(box->get(std::string("t")), FormatError);
    s->registerAdapter(std::make_shared<TagAdapter>());
    EXPECT_EQ(box->get(std::string("t"))->as<Tag>()->text, "hello");
    EXPECT_FALSE(box->containsKey(std::string("u")));
}

TEST_F(BoxTest, EncryptedBoxesHideTheirContents) {
    {
        auto s = store();
        auto box = s->openBox("secrets", key(1));
        EXPECT_TRUE(box->isEncrypted());
        box->put(std::string("seed-key-name"), Value("abandon ability able"));
    }
    const Bytes raw = fileBytes("secrets");
    const std::string asText(raw.begin(), raw.end());
    EXPECT_EQ(asText.find("abandon"), std::string::npos);
    EXPECT_EQ(asText.find("seed-key-name"), std::string::npos);

    auto s = store();
    EXPECT_THROW(s->openBox("secrets", key(2)), WrongKeyError);
    EXPECT_THROW(s->openBox("secrets"), BoxError);
    EXPECT_THROW(s->openBox("secrets", SecureBytes(16, 1)), BoxError);
    auto box = s->openBox("secrets", key(1));
    EXPECT_EQ(*box->get(std::string("seed-key-name")), Value("abandon ability able"));
    EXPECT_THROW(s->openBox("secrets", key(2)), WrongKeyError);
    EXPECT_EQ(s->openBox("secrets", key(1)), box);

    s->openBox("plain")->put(std::int64_t(1), Value(1));
    s->closeAll();
    EXPECT_THROW(s->openBox("plain", key(1)), BoxError);
}

TEST_F(BoxTest, SealedRecordsCannotBeMovedBetweenBoxes) {
    // Two boxes under one key: a record copied from one file into the other is refused, not read.
    {
        auto s = store();
        s->openBox("one", key(5))->put(std::string("k"), Value("from one"));
        s->openBox("two", key(5))->put(std::string("k"), Value("from two"));
    }
    Bytes one = fileBytes("one");
    Bytes two = fileBytes("two");
    const std::size_t header = 8 + 12 + 16 + 16;
    Bytes forged(two.begin(), two.begin() + header);
    forged.insert(forged.end(), one.begin() + header, one.end());
    writeFileBytes("two", forged);
    auto s = store();
    EXPECT_THROW(s->openBox("two", key(5)), CorruptBoxError);
}

TEST_F(BoxTest, ACutShortLastRecordIsDropped) {
    std::vector<std::string> warnings;
    BoxStore::setWarningHandler([&](const std::string& message) { warnings.push_back(message); });
    for (bool encrypted : {false, true}) {
        const std::string name = encrypted ? "sealed" : "plain";
        auto k = encrypted ? std::optional<SecureBytes>(key(9)) : std::nullopt;
        std::size_t sizeBefore = 0;
        {
            auto s = store();
            auto box = s->openBox(name, k);
            box->put(std::int64_t(1), Value("kept"));
            box->put(std::int64_t(2), Value("kept too"));
            sizeBefore = fileBytes(name).size();
            box->put(std::int64_t(3), Value(std::string(500, 'x')));
        }
        const Bytes full = fileBytes(name);
        // Every way the last write can be cut short, and a last record whose bytes did not all land.
        for (std::size_t keep = sizeBefore; keep < full.size(); keep += 37) {
            Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(keep));
            writeFileBytes(name, cut);
            auto s = store();
            auto box = s->openBox(name, k);
            EXPECT_EQ(box->keys(), (std::vector<Key>{std::int64_t(1), std::int64_t(2)})) << keep;
            EXPECT_EQ(box->droppedTailBytes(), keep - sizeBefore);
            EXPECT_EQ(fileBytes(name).size(), sizeBefore);
            if (keep > sizeBefore) {
                ASSERT_FALSE(warnings.empty());
                EXPECT_EQ(warnings.back(), "box '" + name + "': dropped " +
                                               std::to_string(keep - sizeBefore) +
                                               " bytes of a damaged last record (a write cut short)");
            }
        }
        Bytes zeroed = full;
        std::fill(zeroed.begin() + std::ptrdiff_t(sizeBefore) + 10, zeroed.end(), 0);
        writeFileBytes(name, zeroed);
        {
            auto s = store();
            auto box = s->openBox(name, k);
            EXPECT_EQ(box->size(), 2u);
            // Writing goes on after the dropped tail, and the result reads back.
            box->put(std::int64_t(4), Value("new"));
        }
        auto s = store();
        auto box = s->openBox(name, k);
        EXPECT_EQ(box->keys(), (std::vector<Key>{std::int64_t(1), std::int64_t(2), std::int64_t(4)}));
        EXPECT_EQ(box->droppedTailBytes(), 0u);
    }
    BoxStore::setWarningHandler([](const std::string&) {});
}

// A reorder removes every record and stores it again under new keys: wherever the write is cut short,
// the box reopens with the old order or the new one, and never without a record.
TEST_F(BoxTest, AReplacementIsOneChangeThatACrashCannotSplit) {
    BoxStore::setWarningHandler([](const std::string&) {});
    std::size_t sizeBefore = 0;
    std::vector<std::int64_t> newKeys;
    std::vector<BoxChange> heard;
    {
        auto s = store();
        auto box = s->openBox("order");
        box->addAll({Value("a"), Value("b"), Value("c")});
        sizeBefore = fileBytes("order").size();
        const auto watcher = box->watch([&](const BoxChange& change) { heard.push_back(change); });
        newKeys = box->replaceAll({std::int64_t(0), std::int64_t(1), std::int64_t(2), std::int64_t(7)},
                                  {Value("c"), Value("a"), Value("b")});
        box->unwatch(watcher);
        std::vector<std::string> texts;
        for (const Value& value : box->values())
            texts.push_back(value.toText());
        EXPECT_EQ(texts, (std::vector<std::string>{"c", "a", "b"}));
    }
    EXPECT_EQ(newKeys, (std::vector<std::int64_t>{3, 4, 5}));
    // Three removals (the key the box never held is not announced), then three additions.
    ASSERT_EQ(heard.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(heard[i].deleted);
        EXPECT_FALSE(heard[i + 3].deleted);
        EXPECT_EQ(heard[i + 3].key, Key(newKeys[i]));
    }

    const Bytes full = fileBytes("order");
    const auto readOrder = [&] {
        auto s = store();
        auto box = s->openBox("order");
        std::string order;
        for (const Value& value : box->values())
            order += value.toText();
        return order;
    };
    for (std::size_t keep = sizeBefore; keep < full.size(); ++keep) {
        writeFileBytes("order", Bytes(full.begin(), full.begin() + std::ptrdiff_t(keep)));
        EXPECT_EQ(readOrder(), "abc") << keep;
    }
    writeFileBytes("order", full);
    EXPECT_EQ(readOrder(), "cab");
}

TEST_F(BoxTest, DamageBeforeIntactRecordsIsReported) {
    std::size_t firstFrameEnd = 0;
    {
        auto s = store();
        auto box = s->openBox("b");
        const std::size_t headerSize = fileBytes("b").size();
        box->put(std::int64_t(1), Value("one"));
        firstFrameEnd = fileBytes("b").size();
        box->put(std::int64_t(2), Value("two"));
        box->put(std::int64_t(3), Value("three"));
        ASSERT_GT(firstFrameEnd, headerSize);
    }
    const Bytes good = fileBytes("b");
    // A flipped bit inside the first record, in its length, in its marker; and a damaged header.
    for (std::size_t at : {firstFrameEnd - 20, std::size_t(24 + 1), std::size_t(24), std::size_t(3)}) {
        Bytes bad = good;
        bad[at] ^= 0x10;
        writeFileBytes("b", bad);
        auto s = store();
        EXPECT_THROW(s->openBox("b"), CorruptBoxError) << "byte " << at;
        // Nothing was cut away: the file is as it was found.
        EXPECT_EQ(fileBytes("b"), bad);
    }
}

TEST_F(BoxTest, CompactionKeepsOnlyLiveEntries) {
    auto s = store();
    auto box = s->openBox("busy");
    for (int round = 0; round < 50; ++round) {
        for (int k = 0; k < 5; ++k)
            box->put(std::int64_t(k), Value(std::string(200, char('a' + round % 26))));
    }
    // 250 writes of 5 keys: compaction must have run on its own.
    EXPECT_LT(fileBytes("busy").size(), 80u * 260u);
    box->remove(std::int64_t(4));
    box->compact();
    const std::size_t compacted = fileBytes("busy").size();
    EXPECT_LT(compacted, 5u * 260u);
    s->closeAll();
    auto reopened = store();
    auto again = reopened->openBox("busy");
    EXPECT_EQ(again->size(), 4u);
    EXPECT_EQ(*again->get(std::int64_t(3)), Value(std::string(200, char('a' + 49 % 26))));
}

TEST_F(BoxTest, AnInterruptedCompactionLeavesTheOldFile) {
    {
        auto s = store();
        s->openBox("c")->put(std::string("k"), Value("v"));
    }
    // What a crash between writing the new file and renaming it leaves behind.
    std::ofstream(dir / "c.box.tmp") << "half a file";
    auto s = store();
    EXPECT_EQ(*s->openBox("c")->get(std::string("k")), Value("v"));
    EXPECT_FALSE(fs::exists(dir / "c.box.tmp"));
}

// The rename of a compaction is done when the directory flush fails: the box must write to the new
// file from then on, and report a change as stored only once the rename is surely on the disk.
TEST_F(BoxTest, ACompactionWhoseDirectoryFlushFailsLosesNoLaterChange) {
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic compaction" : "explicit compaction");
        fs::remove_all(dir);
        auto s = store();
        auto box = s->openBox("c");
        for (int k = 0; k < 5; ++k)
            box->put(std::int64_t(k), Value(k));
        if (automatic) {
            // 63 overwrites; the 64th put compacts on its own, and its failure is not the put's.
            for (int round = 0; round < 63; ++round)
                box->put(std::int64_t(0), Value(round));
            testing::failDirectorySyncs(2);
            box->put(std::int64_t(0), Value(100));
        } else {
            testing::failDirectorySyncs(2);
            EXPECT_THROW(box->compact(), IoError);
        }
        // The second failing flush is the one this change waits for: it is refused and taken back.
        EXPECT_THROW(box->put(std::string("refused"), Value("x")), IoError);
        EXPECT_FALSE(box->containsKey(std::string("refused")));
        box->put(std::string("after"), Value("kept"));
        box->remove(std::int64_t(4));
        s->closeAll();
        auto reopened = store();
        auto again = reopened->openBox("c");
        EXPECT_EQ(again->keys(), (std::vector<Key>{std::int64_t(0), std::int64_t(1), std::int64_t(2),
                                                   std::int64_t(3), std::string("after")}));
        EXPECT_EQ(*again->get(std::int64_t(0)), automatic ? Value(100) : Value(0));
        testing::failDirectorySyncs(0);
    }
}

TEST_F(BoxTest, AFileHoldsRecordsOnceAnythingWasWrittenToIt) {
    auto s = store();
    for (const bool encrypted : {false, true}) {
        const std::string name = encrypted ? "sealed" : "plain";
        auto box = s->openBox(name, encrypted ? std::optional(key(3)) : std::nullopt);
        EXPECT_FALSE(boxFileHasRecords(dir / (name + ".box"))) << name;
        box->put(std::int64_t(1), Value(1));
        box->remove(std::int64_t(1));
        EXPECT_TRUE(boxFileHasRecords(dir / (name + ".box"))) << name;
    }
    EXPECT_FALSE(boxFileHasRecords(dir / "absent.box"));
    writeFileBytes("foreign", Bytes(100, 'x'));
    EXPECT_FALSE(boxFileHasRecords(dir / "foreign.box"));
}

TEST_F(BoxTest, OneOwnerAtATime) {
    auto first = store();
    auto box = first->openBox("shared");
    auto second = store();
    EXPECT_THROW(second->openBox("shared"), BoxLockedError);
    first->closeBox("shared");
    EXPECT_FALSE(box->isOpen());
    EXPECT_THROW(box->put(std::int64_t(1), Value(1)), BoxError);
    EXPECT_NO_THROW(second->openBox("shared"));
}

TEST_F(BoxTest, NamesExistenceAndDeletion) {
    auto s = store();
    const std::vector<std::string> badNames{
        "", ".", "..", "a/b", std::string("a\0b", 3), std::string(201, 'n')};
    for (const std::string& bad : badNames)
        EXPECT_THROW(s->openBox(bad), BoxError) << bad;
    EXPECT_FALSE(s->boxExists("My_Wallet_MwebUtxo"));
    s->openBox("My_Wallet_MwebUtxo")->put(std::string("out"), Value(1));
    EXPECT_TRUE(s->boxExists("my_wallet_mwebutxo"));
    EXPECT_TRUE(s->isBoxOpen("MY_WALLET_MWEBUTXO"));
    EXPECT_THROW(s->box("other"), BoxError);
    s->deleteBoxFromDisk("My_Wallet_MwebUtxo");
    EXPECT_FALSE(s->boxExists("My_Wallet_MwebUtxo"));
    EXPECT_FALSE(s->isBoxOpen("My_Wallet_MwebUtxo"));
    EXPECT_EQ(s->openBox("My_Wallet_MwebUtxo")->size(), 0u);
}

// Readers keep decoded values while the revision stays: it must move with every change.
TEST_F(BoxTest, TheRevisionMovesWithEveryChangeAndNotWithReads) {
    auto s = store();
    auto box = s->openBox("revisions");
    std::set<std::uint64_t> seen{box->revision()};
    const auto changed = [&] { return seen.insert(box->revision()).second; };
    box->put(std::int64_t(1), Value("one"));
    EXPECT_TRUE(changed());
    box->put(std::int64_t(1), Value("one again"));
    EXPECT_TRUE(changed());
    EXPECT_EQ(box->add(Value("two")), 2);
    EXPECT_TRUE(changed());
    (void)box->get(std::int64_t(1));
    (void)box->keys();
    (void)box->values();
    box->compact();
    EXPECT_FALSE(changed());
    box->removeAll({std::int64_t(2)});
    EXPECT_TRUE(changed());
    box->clear();
    EXPECT_TRUE(changed());
    s->closeBox("revisions");
    EXPECT_THROW((void)box->revision(), BoxError);
}

TEST_F(BoxTest, AFailedWriteChangesNothing) {
    auto s = store();
    auto box = s->openBox("full");
    box->put(std::int64_t(1), Value("before"));
    const Bytes before = fileBytes("full");

    // A file-size limit makes the next write fail part-way, as a full disk would.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = before.size() + 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const auto revision = box->revision();
    int heard = 0;
    box->watch([&heard](const BoxChange&) { ++heard; });
    EXPECT_THROW(box->put(std::int64_t(2), Value(std::string(10'000, 'z'))), IoError);
    EXPECT_EQ(heard, 0);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(fileBytes("full"), before);
    EXPECT_FALSE(box->containsKey(std::int64_t(2)));
    EXPECT_EQ(box->revision(), revision);
    box->put(std::int64_t(3), Value("after"));
    s->closeAll();
    auto reopened = store();
    auto again = reopened->openBox("full");
    EXPECT_EQ(again->keys(), (std::vector<Key>{std::int64_t(1), std::int64_t(3)}));
}

// What a watcher heard, one line per change: "+key=value" or "-key".
std::string describe(const BoxChange& change) {
    const std::string key = std::holds_alternative<std::int64_t>(change.key)
                                ? std::to_string(std::get<std::int64_t>(change.key))
                                : std::get<std::string>(change.key);
    return change.deleted ? "-" + key : "+" + key + "=" + change.value.toText();
}

TEST_F(BoxTest, WatchersHearEveryChangeOfEveryWriterInOrder) {
    auto s = store();
    auto box = s->openBox("Watched");
    std::vector<std::string> heard;
    const auto id = box->watch([&heard](const BoxChange& change) { heard.push_back(describe(change)); });
    // Another holder of the same open box is another writer of it.
    auto sameBox = s->openBox("watched");
    box->put(std::string("a"), Value("1"));
    sameBox->putAll({{std::string("b"), Value("2")}, {std::string("a"), Value("3")}});
    box->add(Value("4"));
    box->addAll({Value("5"), Value("6")});
    box->remove(std::string("missing")); // nothing removed, nothing heard
    box->remove(std::string("b"));
    box->clear();
    box->clear(); // already empty
    EXPECT_EQ(heard, (std::vector<std::string>{"+a=1", "+b=2", "+a=3", "+0=4", "+1=5", "+2=6", "-b", "-0",
                                               "-1", "-2", "-a"}));

    // A watcher may read the box it hears, and ending one stops it at once.
    std::vector<std::size_t> sizes;
    const auto reader = box->watch([&sizes, &box](const BoxChange&) { sizes.push_back(box->size()); });
    box->put(std::string("c"), Value("7"));
    box->unwatch(id);
    box->put(std::string("d"), Value("8"));
    box->unwatch(reader);
    box->put(std::string("e"), Value("9"));
    EXPECT_EQ(heard.back(), "+c=7");
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2}));
}

} // namespace
} // namespace qvbox
