#include "core/app_directory.h"
#include "core/wallet_directories.h"
#include "core/wallet_keys_file.h"
#include "core_services/monero_wallet_files.h"
#include "core_services/qova_backup.h"
#include "core_services/xchacha20_file_utils.h"

#include "app_directory_scope.h"
#include "file_search.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace qv {
namespace {

using test::fileBytes;
using test::writeFileBytes;

class AppDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(test::useAppDirectory(root.path()));
    }
    void TearDown() override { test::leaveAppDirectory(); }
    QTemporaryDir root;
};

TEST(MoneroWalletFiles, BackupFileName) {
    EXPECT_EQ(backupFileName("/a/b/w.keys").toStdString(), "/a/b/#_w.keys");
    EXPECT_EQ(backupFileName("w").toStdString(), "#_w");
    EXPECT_EQ(backupFileName("rel/w").toStdString(), "rel/#_w");
}

class MoneroFilesTest : public AppDirTest {
protected:
    void saveWallet(const QByteArray& cache, const QByteArray& keys, const QByteArray& address) {
        const QString base = pathForWallet("w", WalletType::monero);
        writeFileBytes(base, cache);
        writeFileBytes(base + ".keys", keys);
        if (!address.isEmpty())
            writeFileBytes(base + ".address.txt", address);
        test::runTask(backupWalletFiles("w"));
    }
    QString file(const QString& name) { return pathForWalletDir("w", WalletType::monero) + "/" + name; }
};

TEST_F(MoneroFilesTest, EverySaveRefreshesTheCopies) {
    saveWallet("cache 1", "keys 1", "addr");
    EXPECT_EQ(fileBytes(file("#_w")), "cache 1");
    EXPECT_EQ(fileBytes(file("#_w.keys")), "keys 1");
    EXPECT_EQ(fileBytes(file("#_w.address.txt")), "addr");
    EXPECT_TRUE(test::runTask(backupWalletFilesExists("w")));

    // The password changed, so did the keys file: a later restore must bring back these keys, not
    // those of the first save.
    saveWallet("cache 2", "keys 2", "addr");
    EXPECT_EQ(fileBytes(file("#_w.keys")), "keys 2");
    EXPECT_EQ(fileBytes(file("#_w")), "cache 2");
    EXPECT_EQ(QDir(pathForWalletDir("w", WalletType::monero)).entryList({"*.tmp"}, QDir::Files),
              QStringList());

    writeFileBytes(file("w.keys"), "broken");
    writeFileBytes(file("w"), "broken");
    writeFileBytes(file("w.background"), "bg");
    test::runTask(restoreOrResetWalletFiles("w"));
    EXPECT_EQ(fileBytes(file("w.keys")), "keys 2");
    EXPECT_EQ(fileBytes(file("w")), "cache 2");
    EXPECT_FALSE(QFileInfo::exists(file("w.background")));
}

TEST_F(MoneroFilesTest, APolyseedRecordFollowsTheCopiesAndComesBackWithThem) {
    writeFileBytes(file("w.polyseed"), "record 1");
    saveWallet("cache", "keys", "addr");
    EXPECT_EQ(fileBytes(file("#_w.polyseed")), "record 1");

    writeFileBytes(file("w.polyseed"), "broken");
    test::runTask(restoreOrResetWalletFiles("w"));
    EXPECT_EQ(fileBytes(file("w.polyseed")), "record 1");
    EXPECT_EQ(fileBytes(file("w.keys")), "keys");
}

TEST_F(MoneroFilesTest, TheCopiesAreCompleteWithTheCacheAndTheKeysWhateverElseIsMissing) {
    struct Case {
        const char* missing; // the copy taken away after the save; none: the address file never written
        bool complete;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"#_w.keys", false}, Case{"#_w", false}}) {
        saveWallet("cache", "keys", c.missing ? QByteArray("addr") : QByteArray());
        EXPECT_EQ(QFileInfo::exists(file("#_w.address.txt")), c.missing != nullptr);
        if (c.missing) {
            ASSERT_TRUE(QFile::remove(file(c.missing)));
        }
        EXPECT_EQ(test::runTask(backupWalletFilesExists("w")), c.complete) << (c.missing ? c.missing : "");
        writeFileBytes(file("w"), "changed");
        writeFileBytes(file("w.keys"), "changed");
        test::runTask(restoreOrResetWalletFiles("w"));
        EXPECT_EQ(fileBytes(file("w.keys")), c.complete ? "keys" : "changed");
        EXPECT_EQ(fileBytes(file("w")), c.complete ? "cache" : "changed");

        // restoreWalletFiles alone puts back what it has.
        test::runTask(restoreWalletFiles("w"));
        EXPECT_EQ(fileBytes(file("w")), c.missing && std::string(c.missing) == "#_w" ? "changed" : "cache");
        for (const char* name : {"w", "w.keys", "w.address.txt", "#_w", "#_w.keys", "#_w.address.txt"})
            QFile::remove(file(name));
    }
}

TEST_F(MoneroFilesTest, DroppingTheCache) {
    // Neither cache file there: nothing to do, no error.
    pathForWalletDir("w", WalletType::monero);
    test::runTask(removeCache("w"));

    writeFileBytes(file("w"), "cache");
    writeFileBytes(file("w.background"), "bg");
    writeFileBytes(file("w.keys"), "keys");
    test::runTask(resetCache("w")); // no copy of the cache
    EXPECT_FALSE(QFileInfo::exists(file("w")));
    EXPECT_FALSE(QFileInfo::exists(file("w.background")));
    EXPECT_EQ(fileBytes(file("w.keys")), "keys");

    saveWallet("saved cache", "keys", "addr");
    writeFileBytes(file("w"), "newer cache");
    writeFileBytes(file("w.keys"), "newer keys");
    test::runTask(resetCache("w"));
    EXPECT_EQ(fileBytes(file("w")), "saved cache");
    EXPECT_EQ(fileBytes(file("w.keys")), "newer keys"); // only the cache comes back
}

TEST_F(AppDirTest, KeysFileInTheContainer) {
    // Written the way the wallets write it: generated passwords, container version 3.
    auto utils = encryptionFileUtilsFor(false);
    WalletKeysData keys;
    keys.mnemonic = "real words";
    keys.scanSecret = "scan";
    test::runTask(WalletKeysFile::createKeysFile("w", WalletType::bitcoin, "generated", keys, utils));
    const QString base = pathForWallet("w", WalletType::bitcoin);
    EXPECT_EQ(fileBytes(base + ".keys").at(0), 3);
    EXPECT_EQ(utils->readNow(base + ".keys", "generated").toStdString(),
              R"({"privateKey":null,"mnemonic":"real words","scanSecret":"scan"})");

    // A damaged ".keys" and a good spare copy: the wallet opens and ".keys" is whole again.
    QFile::copy(base + ".keys", base + ".keys.backup");
    QByteArray damaged = fileBytes(base + ".keys");
    damaged[130] = char(damaged[130] ^ 0x40);
    writeFileBytes(base + ".keys", damaged);
    const WalletKeysData back =
        test::runTask(WalletKeysFile::readKeysFile("w", WalletType::bitcoin, "generated", utils));
    EXPECT_EQ(back.mnemonic, keys.mnemonic);
    EXPECT_EQ(back.scanSecret, keys.scanSecret);
    EXPECT_EQ(utils->readNow(base + ".keys", "generated").toStdString(),
              R"({"privateKey":null,"mnemonic":"real words","scanSecret":"scan"})");

    // Under a wrong password the spare copy's error reaches the caller.
    EXPECT_THROW(test::runTask(WalletKeysFile::readKeysFile("w", WalletType::bitcoin, "other", utils)),
                 qova_backup::FailedDecryption);
}

} // namespace
} // namespace qv
