#include "prefs/preferences.h"

#include "file_search.h"
#include "small_filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qvprefs {
namespace {

using qv::test::fileBytes;
using qv::test::writeFileBytes;

class PreferencesFile : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("support/preferences.json")); }
    QStringList entries() const {
        return QDir(dir.filePath(QStringLiteral("support"))).entryList(QDir::Files | QDir::Hidden);
    }
    QTemporaryDir dir;
};

TEST_F(PreferencesFile, EveryTypeReadsBackWithItsTypeAfterReopening) {
    const qint64 big = (qint64(1) << 62) + 1; // not exact as a double
    {
        auto prefs = Preferences::open(path());
        prefs->setBool(QStringLiteral("flag"), false);
        prefs->setInt(QStringLiteral("big"), big);
        prefs->setInt(QStringLiteral("min"), std::numeric_limits<qint64>::min());
        prefs->setInt(QStringLiteral("one"), 1);
        prefs->setDouble(QStringLiteral("whole"), 2.0);
        prefs->setDouble(QStringLiteral("tenth"), 0.1);
        prefs->setString(QStringLiteral("text"), QStringLiteral("Curaçao \"quoted\""));
        prefs->setString(QStringLiteral("empty"), QString());
        prefs->setStringList(QStringLiteral("list"), {QStringLiteral("1"), QString(), QStringLiteral("x")});
        prefs->setStringList(QStringLiteral("none"), {});
    }
    auto prefs = Preferences::open(path());
    EXPECT_FALSE(prefs->movedAsideTo());
    EXPECT_EQ(prefs->getBool(QStringLiteral("flag")), false);
    EXPECT_EQ(prefs->getInt(QStringLiteral("big")), big);
    EXPECT_EQ(prefs->getInt(QStringLiteral("min")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(prefs->getInt(QStringLiteral("one")), 1);
    // A double that happens to be whole stays a double, and an integer stays an integer.
    EXPECT_EQ(prefs->getDouble(QStringLiteral("whole")), 2.0);
    EXPECT_THROW(prefs->getInt(QStringLiteral("whole")), WrongTypeError);
    EXPECT_THROW(prefs->getDouble(QStringLiteral("one")), WrongTypeError);
    EXPECT_EQ(prefs->getDouble(QStringLiteral("tenth")), 0.1);
    EXPECT_EQ(prefs->getString(QStringLiteral("text")), QStringLiteral("Curaçao \"quoted\""));
    EXPECT_EQ(prefs->getString(QStringLiteral("empty")), QString());
    EXPECT_EQ(prefs->getStringList(QStringLiteral("list")),
              (QStringList{QStringLiteral("1"), QString(), QStringLiteral("x")}));
    EXPECT_EQ(prefs->getStringList(QStringLiteral("none")), QStringList());
    EXPECT_EQ(prefs->keys(),
              (QStringList{"big", "empty", "flag", "list", "min", "none", "one", "tenth", "text", "whole"}));
}

TEST_F(PreferencesFile, AbsentKeysAreNoneAndOtherTypesAreErrorsThatNameBothTypes) {
    auto prefs = Preferences::open(path());
    EXPECT_FALSE(prefs->getBool(QStringLiteral("missing")));
    EXPECT_FALSE(prefs->get(QStringLiteral("missing")));
    prefs->setString(QStringLiteral("k"), QStringLiteral("true"));
    try {
        prefs->getBool(QStringLiteral("k"));
        FAIL() << "no WrongTypeError";
    } catch (const WrongTypeError& e) {
        EXPECT_STREQ(e.what(), "the preference \"k\" holds a string, not a bool");
    }
    EXPECT_THROW(prefs->getStringList(QStringLiteral("k")), WrongTypeError);
    EXPECT_EQ(prefs->get(QStringLiteral("k")), Value(QStringLiteral("true")));
}

TEST_F(PreferencesFile, NothingIsWrittenUntilTheFirstChangeAndEachChangeIsOnDiskAtOnce) {
    auto prefs = Preferences::open(path());
    EXPECT_FALSE(QFileInfo::exists(path()));
    prefs->setInt(QStringLiteral("a"), 5);
    EXPECT_EQ(Preferences::open(path())->getInt(QStringLiteral("a")), 5);
    EXPECT_TRUE(prefs->remove(QStringLiteral("a")));
    EXPECT_FALSE(prefs->remove(QStringLiteral("a")));
    EXPECT_FALSE(Preferences::open(path())->containsKey(QStringLiteral("a")));
    prefs->setBool(QStringLiteral("b"), true);
    prefs->clear();
    EXPECT_TRUE(Preferences::open(path())->keys().isEmpty());
    // The temporary file of the atomic write never stays behind, and only the owner may read the file.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("preferences.json")});
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST_F(PreferencesFile, AFailedWriteKeepsTheChangeInMemoryAndTheNextWriteCarriesIt) {
    auto prefs = Preferences::open(path());
    prefs->setInt(QStringLiteral("kept"), 1);
    // A directory where the file should go makes every write fail, also for root.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QDir().mkpath(path()));
    EXPECT_THROW(prefs->setInt(QStringLiteral("late"), 2), StorageError);
    EXPECT_EQ(prefs->getInt(QStringLiteral("late")), 2);
    // Writing what the key already holds does not touch the file, so it does not fail.
    EXPECT_NO_THROW(prefs->setInt(QStringLiteral("late"), 2));
    ASSERT_TRUE(QDir(path()).removeRecursively());
    prefs->setInt(QStringLiteral("after"), 3);
    auto reopened = Preferences::open(path());
    EXPECT_EQ(reopened->getInt(QStringLiteral("kept")), 1);
    EXPECT_EQ(reopened->getInt(QStringLiteral("late")), 2);
    EXPECT_EQ(reopened->getInt(QStringLiteral("after")), 3);
}

TEST_F(PreferencesFile, AWriteOnAFullDiskFailsLoudlyAndLeavesThePreviousFileWhole) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("support"))));
    qv::test::SmallFilesystem small(dir.filePath(QStringLiteral("support")));
    auto prefs = Preferences::open(path());
    prefs->setString(QStringLiteral("currentWallet"), QStringLiteral("savings"));
    const QByteArray before = fileBytes(path());
    ASSERT_FALSE(before.isEmpty());
    small.fill();
    // Far more than the disk has left, so the failure cannot hide in a write buffer.
    EXPECT_THROW(prefs->setString(QStringLiteral("notes"), QString(100000, QLatin1Char('n'))), StorageError)
        << "on " << small.kind();
    EXPECT_EQ(fileBytes(path()), before);
    QStringList left = entries();
    left.removeAll(QStringLiteral("filler"));
    EXPECT_EQ(left, QStringList{QStringLiteral("preferences.json")});
}

TEST_F(PreferencesFile, NonFiniteDoublesAreRefused) {
    auto prefs = Preferences::open(path());
    EXPECT_THROW(prefs->setDouble(QStringLiteral("d"), std::nan("")), std::invalid_argument);
    EXPECT_THROW(prefs->setDouble(QStringLiteral("d"), std::numeric_limits<double>::infinity()),
                 std::invalid_argument);
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("d")));
}

struct CorruptCase {
    const char* what;
    QByteArray content;
};

class CorruptPreferences : public PreferencesFile, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptPreferences, IsMovedAsideOnceAndTheStoreStartsEmpty) {
    writeFileBytes(path(), GetParam().content);
    auto prefs = Preferences::open(path());
    ASSERT_TRUE(prefs->movedAsideTo());
    const QString aside = *prefs->movedAsideTo();
    EXPECT_TRUE(QFileInfo(aside).fileName().startsWith(QStringLiteral("preferences.json.corrupt-")))
        << qPrintable(aside);
    EXPECT_EQ(fileBytes(aside), GetParam().content);
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_TRUE(prefs->keys().isEmpty());

    prefs->setBool(QStringLiteral("fresh"), true);
    auto reopened = Preferences::open(path());
    EXPECT_FALSE(reopened->movedAsideTo());
    EXPECT_EQ(reopened->getBool(QStringLiteral("fresh")), true);
    EXPECT_EQ(fileBytes(aside), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, CorruptPreferences,
    ::testing::Values(CorruptCase{"empty", ""}, CorruptCase{"garbage", "not json at all"},
                      CorruptCase{"cut short", R"({"format":1,"values":{"a":{"bool":tr)"},
                      CorruptCase{"array", "[1,2]"}, CorruptCase{"no format", R"({"values":{}})"},
                      CorruptCase{"values not an object", R"({"format":1,"values":[]})"},
                      CorruptCase{"untyped entry", R"({"format":1,"values":{"a":true}})"},
                      CorruptCase{"two types", R"({"format":1,"values":{"a":{"bool":true,"int":1}}})"},
                      CorruptCase{"unknown type", R"({"format":1,"values":{"a":{"date":"2024"}}})"},
                      CorruptCase{"fraction as int", R"({"format":1,"values":{"a":{"int":1.5}}})"},
                      CorruptCase{"text as bool", R"({"format":1,"values":{"a":{"bool":"true"}}})"},
                      CorruptCase{"number in list", R"({"format":1,"values":{"a":{"stringList":["x",1]}}})"}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(PreferencesFile, ASecondCorruptFileInTheSameSecondGetsItsOwnName) {
    writeFileBytes(path(), "first");
    const QString first = *Preferences::open(path())->movedAsideTo();
    writeFileBytes(path(), "second");
    const QString second = *Preferences::open(path())->movedAsideTo();
    EXPECT_NE(first, second);
    EXPECT_EQ(fileBytes(first), "first");
    EXPECT_EQ(fileBytes(second), "second");
}

TEST_F(PreferencesFile, AFileOfANewerFormatIsLeftAloneAndRefused) {
    const QByteArray newer = R"({"format":2,"values":{}})";
    writeFileBytes(path(), newer);
    EXPECT_THROW(Preferences::open(path()), StorageError);
    EXPECT_EQ(fileBytes(path()), newer);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("preferences.json")});
}

TEST(PreferencesInMemory, KeepsValuesWithoutAnyFile) {
    auto prefs = Preferences::inMemory();
    prefs->setStringList(QStringLiteral("l"), {QStringLiteral("a")});
    prefs->setDouble(QStringLiteral("d"), -1.25);
    EXPECT_TRUE(prefs->filePath().isEmpty());
    EXPECT_EQ(prefs->getStringList(QStringLiteral("l")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(prefs->getDouble(QStringLiteral("d")), -1.25);
    EXPECT_EQ(typeName(*prefs->get(QStringLiteral("l"))), QStringLiteral("stringList"));
}

} // namespace
} // namespace qvprefs
