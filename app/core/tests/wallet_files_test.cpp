#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/haven_wallet_service.h"
#include "core/imported_nft.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "core/wallet_base.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core/wallet_keys_file.h"
#include "core/wallet_service.h"
#include "stub_wallet.h"

#include "app_directory_scope.h"
#include "file_search.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

using namespace qv;

namespace {

using test::fileBytes;
using test::writeFileBytes;

std::string s(const QString& q) {
    return q.toStdString();
}

// Stands in for the encrypted container: the password, a newline, the text. Writes to a path that
// ends in `failSuffix` fail, as a full disk would.
class FakeFileUtils : public EncryptionFileUtils {
public:
    QString failSuffix;
    QCoro::Task<void> write(QString path, QString password, QString text) override {
        if (!failSuffix.isEmpty() && path.endsWith(failSuffix))
            throw FileSystemError(QStringLiteral("No space left on device"));
        writeFileBytes(path, (password + QLatin1Char('\n') + text).toUtf8());
        co_return;
    }
    QCoro::Task<QString> read(QString path, QString password) override {
        if (!QFileInfo::exists(path))
            throw FileSystemError(QStringLiteral("missing ") + path);
        const QString content = QString::fromUtf8(fileBytes(path));
        if (!content.startsWith(password + QLatin1Char('\n')))
            throw QovaException(QStringLiteral("FailedDecryption"));
        co_return content.mid(password.size() + 1);
    }
};

class KeysWallet : public test::StubWallet {
public:
    KeysWallet(std::shared_ptr<WalletInfo> info, WalletKeysData keys)
        : StubWallet(info, nullptr, info->type, std::nullopt), m_keys(std::move(keys)) {}
    WalletKeysData walletKeysData() const override { return m_keys; }

private:
    WalletKeysData m_keys;
};

// A coin service with nothing of its own: what is tested is the base behaviour.
using PlainService = test::StubWalletService;

class WalletFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(test::useAppDirectory(root.path()));
        app = QDir(root.path()).absolutePath();
        // The folders beside a wallet's directory are its own only when no wallet record bears their names.
        openAppDatabase(root.filePath("qova.db"));
    }
    void TearDown() override {
        if (isAppDatabaseOpen())
            closeAppDatabase();
        test::leaveAppDirectory();
    }
    std::shared_ptr<WalletInfo> savedWallet(const QString& name, WalletType type) {
        if (!isAppDatabaseOpen())
            openAppDatabase(root.filePath("qova.db"));
        auto info = WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                         QDateTime::currentDateTime(), pathForWalletDir(name, type),
                                         pathForWallet(name, type), std::nullopt);
        info->address = QStringLiteral("address");
        info->save();
        return info;
    }

    QTemporaryDir root;
    QString app;
    std::shared_ptr<FakeFileUtils> utils = std::make_shared<FakeFileUtils>();
};

TEST_F(WalletFilesTest, DirectoryLayout) {
    struct Case {
        WalletType type;
        const char* dir;
    };
    const Case cases[] = {{WalletType::bitcoinCash, "bitcoin cash"},
                          {WalletType::bsc, "bnb smart chain"},
                          {WalletType::robinhood, "robinhood chain"},
                          {WalletType::monero, "monero"},
                          {WalletType::none, ""}};
    for (const Case& c : cases) {
        const QString typeDir = app + "/wallets/" + c.dir;
        EXPECT_EQ(s(pathForWalletTypeDir(c.type)), s(typeDir));
        EXPECT_EQ(s(pathForWallet("w", c.type)), s(typeDir + "/w/w"));
        EXPECT_TRUE(QFileInfo(typeDir + "/w").isDir()) << c.dir;
        EXPECT_FALSE(QFileInfo::exists(typeDir + "/w/w")); // only directories are made
    }
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."),
                               QStringLiteral("../escape"), QStringLiteral("a/b")})
        EXPECT_THROW(pathForWallet(bad, WalletType::bitcoin), ArgumentException) << s(bad);
    EXPECT_FALSE(QFileInfo::exists(app + "/wallets/escape"));
}

TEST_F(WalletFilesTest, CopyingAWalletDirectory) {
    const QString dir = pathForWalletTypeDir(WalletType::bitcoin);
    writeFileBytes(dir + "/a/a", "wallet");
    writeFileBytes(dir + "/a/a.keys", "keys");
    writeFileBytes(dir + "/a/a.other", "other");
    writeFileBytes(dir + "/a/sub/inner", "inner");
    writeFileBytes(dir + "/taken/x", "x");

    copyWalletFilesTo("a", "a", WalletType::bitcoin); // nothing happens
    EXPECT_FALSE(QFileInfo::exists(dir + "/a/a.keys.backup"));
    try {
        copyWalletFilesTo("a", "taken", WalletType::bitcoin);
        ADD_FAILURE() << "copied over an existing wallet";
    } catch (const WalletExistsException& e) {
        EXPECT_EQ(s(e.message()), "Cannot rename wallet: \"taken\" already exists");
    }
    EXPECT_FALSE(QFileInfo::exists(dir + "/taken/taken"));
    try {
        copyWalletFilesTo("missing", "b", WalletType::bitcoin);
        ADD_FAILURE() << "copied a missing wallet";
    } catch (const WalletNotFoundException& e) {
        EXPECT_EQ(s(e.message()), "Wallet not found");
    }

    copyWalletFilesTo("a", "b", WalletType::bitcoin);
    const QStringList files = QDir(dir + "/b").entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"a.other", "b", "b.keys"}));
    EXPECT_EQ(fileBytes(dir + "/b/b.keys"), "keys");
    EXPECT_EQ(fileBytes(dir + "/b/sub/inner"), "inner");
    EXPECT_TRUE(QFileInfo::exists(dir + "/a/a")); // the old directory stays
}

TEST_F(WalletFilesTest, KeysDataJson) {
    WalletKeysData onlyMnemonic;
    onlyMnemonic.mnemonic = QStringLiteral("abandon ability");
    EXPECT_EQ(s(walletKeysDataToJson(onlyMnemonic)), R"({"privateKey":null,"mnemonic":"abandon ability"})");

    WalletKeysData all;
    all.privateKey = "k\"ey";
    all.mnemonic = "m";
    all.altMnemonic = "alt";
    all.passphrase = "päss";
    all.xPub = "xpub";
    all.scanSecret = "scan";
    all.spendPubkey = "spend";
    const QString json = walletKeysDataToJson(all);
    EXPECT_EQ(s(json), R"({"privateKey":"k\"ey","mnemonic":"m","altMnemonic":"alt","passphrase":"päss",)"
                       R"("xPub":"xpub","scanSecret":"scan","spendPubkey":"spend"})");
    const WalletKeysData back = walletKeysDataFromJson(QJsonDocument::fromJson(json.toUtf8()).object());
    EXPECT_EQ(back.privateKey, all.privateKey);
    EXPECT_EQ(back.passphrase, all.passphrase);
    EXPECT_EQ(back.spendPubkey, all.spendPubkey);

    const WalletKeysData subset =
        walletKeysDataFromJson(QJsonDocument::fromJson(R"({"xPub":"x","mnemonic":null})").object());
    EXPECT_EQ(subset.xPub, QString("x"));
    EXPECT_FALSE(subset.mnemonic.has_value());
    EXPECT_FALSE(subset.privateKey.has_value());
    EXPECT_THROW(walletKeysDataFromJson(QJsonDocument::fromJson(R"({"mnemonic":12})").object()),
                 FormatException);
}

TEST_F(WalletFilesTest, KeysFileWritesAndTheSpareCopy) {
    WalletKeysData keys;
    keys.mnemonic = "seed words";
    const QString base = pathForWallet("w", WalletType::litecoin);
    EXPECT_FALSE(WalletKeysFile::hasKeysFile("w", WalletType::litecoin));

    test::runTask(WalletKeysFile::createKeysFile("w", WalletType::litecoin, "pw", keys, utils));
    EXPECT_TRUE(WalletKeysFile::hasKeysFile("w", WalletType::litecoin));
    EXPECT_EQ(test::runTask(WalletKeysFile::readKeysFile("w", WalletType::litecoin, "pw", utils)).mnemonic,
              keys.mnemonic);

    // A wallet being made whose secrets cannot be written is not made.
    utils->failSuffix = ".keys";
    EXPECT_THROW(test::runTask(WalletKeysFile::createKeysFile("v", WalletType::litecoin, "pw", keys, utils)),
                 WalletKeysFileWriteException);

    // An open wallet's save: the ".keys" file must be written, its spare copy may fail quietly.
    auto info =
        WalletInfo::external(WalletBase::idFor("w", WalletType::litecoin), "w", WalletType::litecoin, false,
                             0, QDateTime::currentDateTime(), QString(), QString(), std::nullopt);
    KeysWallet wallet(info, keys);
    EXPECT_EQ(s(WalletKeysFile::makeKeysFilePath(wallet)), s(base + ".keys"));
    EXPECT_THROW(test::runTask(WalletKeysFile::saveKeysFile(wallet, "pw", utils)),
                 WalletKeysFileWriteException);
    utils->failSuffix = ".keys.backup";
    EXPECT_NO_THROW(test::runTask(WalletKeysFile::saveKeysFile(wallet, "pw", utils, true)));
    EXPECT_FALSE(QFileInfo::exists(base + ".keys.backup"));
    utils->failSuffix.clear();
    test::runTask(WalletKeysFile::saveKeysFile(wallet, "pw", utils, true));
    EXPECT_EQ(fileBytes(base + ".keys.backup"), fileBytes(base + ".keys"));
}

TEST_F(WalletFilesTest, ReadingFallsBackOnTheSpareCopy) {
    WalletKeysData keys;
    keys.privateKey = "private";
    const QString base = pathForWallet("w", WalletType::tron);
    test::runTask(WalletKeysFile::createKeysFile("w", WalletType::tron, "pw", keys, utils));
    QFile::copy(base + ".keys", base + ".keys.backup");

    writeFileBytes(base + ".keys", "pw\nnot json");
    EXPECT_EQ(test::runTask(WalletKeysFile::readKeysFile("w", WalletType::tron, "pw", utils)).privateKey,
              keys.privateKey);
    EXPECT_EQ(fileBytes(base + ".keys"), fileBytes(base + ".keys.backup")); // written again

    QFile::remove(base + ".keys");
    EXPECT_TRUE(WalletKeysFile::hasKeysFile("w", WalletType::tron));
    EXPECT_EQ(test::runTask(WalletKeysFile::readKeysFile("w", WalletType::tron, "pw", utils)).privateKey,
              keys.privateKey);
    EXPECT_TRUE(QFileInfo::exists(base + ".keys"));

    // A spare copy that does not open passes its error on.
    writeFileBytes(base + ".keys", "damaged");
    EXPECT_THROW(test::runTask(WalletKeysFile::readKeysFile("w", WalletType::tron, "other", utils)),
                 QovaException);

    QFile::remove(base + ".keys");
    QFile::remove(base + ".keys.backup");
    try {
        test::runTask(WalletKeysFile::readKeysFile("w", WalletType::tron, "pw", utils));
        ADD_FAILURE() << "read without a keys file";
    } catch (const WalletOpenException& e) {
        EXPECT_EQ(s(e.message()), "No .keys nor a .keys.backup file found for w WalletType.tron");
    }
}

TEST_F(WalletFilesTest, GetSeeds) {
    PlainService service(WalletType::ethereum, utils);
    WalletKeysData keys;
    keys.altMnemonic = "alt words";
    keys.privateKey = "pk";
    test::runTask(WalletKeysFile::createKeysFile("k", WalletType::ethereum, "pw", keys, utils));
    EXPECT_EQ(s(test::runTask(service.getSeeds("k", "pw", WalletType::ethereum))), "alt words");

    const QString longText = QString(250, 'z');
    struct Case {
        const char* file;
        QString expected;
    };
    const Case cases[] = {
        {R"({"mnemonic":"from wallet file"})", "from wallet file"},
        {R"({"other":1})", ""},    // an object without "mnemonic"
        {"short plain text", ""},  // not JSON, under 200 characters
        {R"({"mnemonic":5})", ""}, // a mnemonic that is not a text, short file
    };
    for (const Case& c : cases) {
        writeFileBytes(pathForWallet("f", WalletType::ethereum), QByteArray("pw\n") + c.file);
        EXPECT_EQ(s(test::runTask(service.getSeeds("f", "pw", WalletType::ethereum))), s(c.expected))
            << c.file;
    }
    writeFileBytes(pathForWallet("f", WalletType::ethereum), "pw\n" + longText.toUtf8());
    EXPECT_EQ(test::runTask(service.getSeeds("f", "pw", WalletType::ethereum)).size(), 200);
    // Failures give empty text: a wrong password, no wallet at all.
    EXPECT_EQ(s(test::runTask(service.getSeeds("f", "wrong", WalletType::ethereum))), "");
    EXPECT_EQ(s(test::runTask(service.getSeeds("none", "pw", WalletType::ethereum))), "");
}

TEST_F(WalletFilesTest, BackupsReturnOnlyToTheirOwnWallet) {
    PlainService service(WalletType::bitcoin, utils);
    const QString dir = pathForWalletDir("w", WalletType::bitcoin);
    writeFileBytes(dir + "/w", "state 1");
    writeFileBytes(dir + "/w.keys", "keys 1");
    test::runTask(service.saveBackup("w"));
    EXPECT_TRUE(QFileInfo(dir + ".backup").isDir());
    EXPECT_EQ(fileBytes(dir + ".backup/w"), "state 1");

    writeFileBytes(dir + "/w", "damaged");
    test::runTask(service.restoreWalletFilesFromBackup("w"));
    EXPECT_EQ(fileBytes(dir + "/w"), "state 1");
    EXPECT_EQ(fileBytes(dir + "/w.keys"), "keys 1");

    // A later backup replaces the earlier one.
    writeFileBytes(dir + "/w", "state 2");
    test::runTask(service.saveBackup("w"));
    EXPECT_EQ(fileBytes(dir + ".backup/w"), "state 2");
    EXPECT_FALSE(QFileInfo::exists(dir + ".backup.tmp"));
    EXPECT_FALSE(QFileInfo::exists(dir + ".backup.old"));

    // The wallet is removed and another one takes its name: the kept files are not its files.
    QDir(dir).removeRecursively();
    writeFileBytes(dir + "/w", "new wallet");
    test::runTask(service.restoreWalletFilesFromBackup("w"));
    EXPECT_EQ(fileBytes(dir + "/w"), "new wallet");
    EXPECT_FALSE(QFileInfo::exists(dir + "/w.keys"));

    // Both directories are made when missing.
    test::runTask(service.restoreWalletFilesFromBackup("fresh"));
    EXPECT_TRUE(QFileInfo(dir + "/../fresh").isDir());
    EXPECT_TRUE(QFileInfo(dir + "/../fresh.backup").isDir());
}

// A crash between the two renames of a backup leaves the previous copy only as "<name>.backup.old".
TEST_F(WalletFilesTest, TheCopyACrashLeftAsideIsRestoredAndKeptUntilANewOneIsWhole) {
    PlainService service(WalletType::bitcoin, utils);
    const QString dir = pathForWalletDir("w", WalletType::bitcoin);
    writeFileBytes(dir + "/w", "state 1");
    test::runTask(service.saveBackup("w"));
    ASSERT_TRUE(QDir().rename(dir + ".backup", dir + ".backup.old"));

    // The next backup fails before its copy is whole (a file stands where it would be made).
    writeFileBytes(dir + "/w", "state 2");
    writeFileBytes(dir + ".backup.tmp", "in the way");
    EXPECT_ANY_THROW(test::runTask(service.saveBackup("w")));
    EXPECT_EQ(fileBytes(dir + ".backup.old/w"), "state 1");

    writeFileBytes(dir + "/w", "damaged");
    test::runTask(service.restoreWalletFilesFromBackup("w"));
    EXPECT_EQ(fileBytes(dir + "/w"), "state 1");

    // Once a new copy is whole under its own name, the old one goes.
    ASSERT_TRUE(QFile::remove(dir + ".backup.tmp"));
    writeFileBytes(dir + "/w", "state 3");
    test::runTask(service.saveBackup("w"));
    EXPECT_EQ(fileBytes(dir + ".backup/w"), "state 3");
    EXPECT_FALSE(QFileInfo::exists(dir + ".backup.old"));
    writeFileBytes(dir + "/w", "damaged");
    test::runTask(service.restoreWalletFilesFromBackup("w"));
    EXPECT_EQ(fileBytes(dir + "/w"), "state 3");
}

TEST_F(WalletFilesTest, RenamingAWallet) {
    PlainService service(WalletType::bitcoin, utils);
    savedWallet("a", WalletType::bitcoin);
    const QString typeDir = pathForWalletTypeDir(WalletType::bitcoin);
    writeFileBytes(typeDir + "/a/a", "wallet");
    writeFileBytes(typeDir + "/a/a.keys", "keys");

    test::runTask(service.rename("a", "pw", "a")); // nothing happens
    EXPECT_TRUE(QFileInfo::exists(typeDir + "/a/a"));

    test::runTask(service.rename("a", "pw", "b"));
    EXPECT_FALSE(QFileInfo::exists(typeDir + "/a"));
    EXPECT_EQ(fileBytes(typeDir + "/b/b"), "wallet");
    EXPECT_EQ(fileBytes(typeDir + "/b.backup/b.keys"), "keys");
    EXPECT_FALSE(WalletInfo::get("a", WalletType::bitcoin));
    const auto moved = WalletInfo::get("b", WalletType::bitcoin);
    ASSERT_TRUE(moved);
    EXPECT_EQ(s(moved->id), "bitcoin_b");

    // The renamed wallet's kept files go back into it.
    writeFileBytes(typeDir + "/b/b", "damaged");
    test::runTask(service.restoreWalletFilesFromBackup("b"));
    EXPECT_EQ(fileBytes(typeDir + "/b/b"), "wallet");

    EXPECT_THROW(test::runTask(service.rename("nobody", "pw", "c")), WalletNotFoundException);
}

TEST_F(WalletFilesTest, RenamingMovesTheTokenRows) {
    savedWallet("s", WalletType::solana);
    writeFileBytes(pathForWallet("s", WalletType::solana), "wallet");
    SPLToken::Args spl;
    spl.mintAddress = "Mint";
    spl.walletName = "s";
    SPLToken(spl).save();
    ImportedNFT nft;
    nft.walletName = "s";
    nft.chain = "solana";
    nft.identifier = "nft-1";
    nft.save();
    PlainService solana(WalletType::solana, utils);
    test::runTask(solana.rename("s", "pw", "s2"));
    EXPECT_TRUE(SPLToken::getAllForWallet("s").isEmpty());
    EXPECT_EQ(SPLToken::getAllForWallet("s2").size(), 1);
    EXPECT_EQ(ImportedNFT::getAllForWallet("s2").size(), 1);

    savedWallet("t", WalletType::tron);
    writeFileBytes(pathForWallet("t", WalletType::tron), "wallet");
    TronToken::Args trc;
    trc.contractAddress = "TR";
    trc.walletName = "t";
    TronToken(trc).save();
    PlainService tron(WalletType::tron, utils);
    test::runTask(tron.rename("t", "pw", "t2"));
    EXPECT_EQ(TronToken::getAllForWallet("t2").size(), 1);
}

TEST_F(WalletFilesTest, HavenWallets) {
    HavenWalletService service(utils);
    EXPECT_EQ(service.getType(), WalletType::haven);
    EXPECT_THROW(test::runTask(service.create(nullptr, std::nullopt)), UnimplementedError);
    EXPECT_THROW(test::runTask(service.restoreFromSeed(nullptr, std::nullopt)), UnimplementedError);
    EXPECT_THROW(test::runTask(service.restoreFromKeys(nullptr, std::nullopt)), UnimplementedError);
    EXPECT_THROW(test::runTask(service.restoreFromHardwareWallet(nullptr)), UnimplementedError);

    savedWallet("h", WalletType::haven);
    writeFileBytes(pathForWallet("h", WalletType::haven), "old");
    // A name that is no wallet's own directory never reaches the deletion: "" would be every one.
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../h")})
        EXPECT_THROW(test::runTask(service.remove(bad)), ArgumentException) << bad.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pathForWallet("h", WalletType::haven)));
    test::runTask(service.remove("h"));
    EXPECT_FALSE(QFileInfo::exists(pathForWalletTypeDir(WalletType::haven) + "/h"));
    EXPECT_FALSE(WalletInfo::get("h", WalletType::haven));
    EXPECT_THROW(test::runTask(service.remove("h")), WalletNotFoundException);
}

TEST(GenerateKey, LengthAlphabetAndFreshness) {
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const QString key = generateKey();
        ASSERT_EQ(key.size(), 696);
        EXPECT_EQ(key.mid(682, 2).count(QLatin1Char('=')), 1); // 512 bytes end in one padding character
        EXPECT_EQ(key.right(1), "=");                          // and so do 8 bytes
        EXPECT_FALSE(
            QByteArray::fromBase64Encoding(key.left(684).toLatin1(), QByteArray::AbortOnBase64DecodingErrors)
                .decoded.isEmpty());
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 20);
}

} // namespace
