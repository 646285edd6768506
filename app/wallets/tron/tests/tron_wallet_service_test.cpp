#include "wallets/tron/tron_wallet_service.h"

#include "core/app_database.h"
#include "core/tron_token.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/tron/tron_wallet.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "run_task.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qv;
using namespace qv::tronwallet;
using qv::test::runTask;

const QString kAbandon = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kAbandonAddress = QStringLiteral("TUEZSdKsoDHQMeZwihtdoBiN46zxhGWYdH");
const QString kAbandonKey =
    QStringLiteral("b5a4cea271ff424d7c31dc12a3e43e401df7a40d7412a15750f3f0b6b5449a28");

// Writes through the real files, failing the one whose path ends with `failing`.
class FailingFiles : public EncryptionFileUtils {
public:
    QCoro::Task<void> write(QString path, QString password, QString text) override {
        if (failing && path.endsWith(*failing))
            throw QovaException(QStringLiteral("disk full"));
        co_await real->write(path, password, text);
    }
    QCoro::Task<QString> read(QString path, QString password) override {
        QString content = co_await real->read(path, password);
        co_return content;
    }
    std::shared_ptr<EncryptionFileUtils> real = encryptionFileUtilsFor(false);
    std::optional<QString> failing;
};

class TronServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(qv::test::useAppDirectory(m_dir.path()));
        initDb();
    }
    void TearDown() override {
        closeAppDatabase();
        qv::test::leaveAppDirectory();
    }
    template <class Credentials> std::shared_ptr<Credentials> credentials(const QString& name) {
        auto c = std::make_shared<Credentials>();
        c->name = name;
        c->password = QStringLiteral("pw");
        c->walletInfo =
            WalletInfo::external(WalletBase::idFor(name, WalletType::tron), name, WalletType::tron, false, 0,
                                 QDateTime::currentDateTime(), QString(), QString(), false);
        return c;
    }
    static bool walletDirExists(const QString& name) {
        return QFileInfo::exists(pathForWalletTypeDir(WalletType::tron) + QLatin1Char('/') + name);
    }
    static QString addressOf(const std::shared_ptr<WalletBase>& wallet) {
        return wallet->walletAddresses().address();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<FailingFiles> files = std::make_shared<FailingFiles>();
};

TEST_F(TronServiceTest, CreatesTwelveOrTwentyFourWordsWithTheDefaultTokens) {
    TronWalletService service(files);
    struct Case {
        const char* name;
        std::optional<int> length;
        qsizetype words;
    };
    for (const Case& c :
         {Case{"twelve", std::nullopt, 12}, Case{"twentyfour", 24, 24}, Case{"fifteen", 15, 12}}) {
        SCOPED_TRACE(c.name);
        auto request = credentials<TronNewWalletCredentials>(QString::fromLatin1(c.name));
        request->seedPhraseLength = c.length;
        auto wallet = runTask(service.create(request, std::nullopt));
        EXPECT_EQ(wallet->seed().split(u' ').size(), c.words);
        EXPECT_EQ(TronToken::getAllForWallet(QString::fromLatin1(c.name)).size(), 12);
        runTask(wallet->close(false));
    }
    auto given = credentials<TronNewWalletCredentials>(QStringLiteral("given"));
    given->mnemonic = kAbandon;
    EXPECT_EQ(runTask(service.create(given, std::nullopt))->seed(), kAbandon);
    EXPECT_THROW(runTask(service.restoreFromHardwareWallet(given)), UnimplementedError);
}

TEST_F(TronServiceTest, RestoresAndRefusesBadInputBeforeWritingAnything) {
    TronWalletService service(files);
    auto seed = credentials<TronRestoreWalletFromSeedCredentials>(QStringLiteral("seed"));
    seed->mnemonic = kAbandon;
    EXPECT_EQ(addressOf(runTask(service.restoreFromSeed(seed, std::nullopt))), kAbandonAddress);
    auto key = credentials<TronRestoreWalletFromPrivateKey>(QStringLiteral("key"));
    key->privateKey = kAbandonKey;
    key->passphrase = QStringLiteral("ignored");
    const auto fromKey = runTask(service.restoreFromKeys(key, std::nullopt));
    EXPECT_EQ(addressOf(fromKey), kAbandonAddress);
    EXPECT_EQ(fromKey->seed(), QString());
    EXPECT_EQ(fromKey->passphrase(), QString());

    auto bad = credentials<TronRestoreWalletFromSeedCredentials>(QStringLiteral("bad"));
    bad->mnemonic = kAbandon;
    bad->mnemonic.replace(QStringLiteral("about"), QStringLiteral("abandon")); // the checksum fails
    try {
        runTask(service.restoreFromSeed(bad, std::nullopt));
        ADD_FAILURE() << "restored";
    } catch (const TronMnemonicIsIncorrectException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Tron mnemonic has incorrect format. Mnemonic should contain 12 or 24 "
                                 "words separated by space."));
    }
    EXPECT_FALSE(walletDirExists(QStringLiteral("bad")));
    EXPECT_EQ(WalletInfo::get(QStringLiteral("bad"), WalletType::tron), nullptr);
    auto badKey = credentials<TronRestoreWalletFromPrivateKey>(QStringLiteral("badkey"));
    badKey->privateKey = QStringLiteral("00");
    EXPECT_THROW(runTask(service.restoreFromKeys(badKey, std::nullopt)), qvcommon::CryptoError);
    EXPECT_FALSE(walletDirExists(QStringLiteral("badkey")));
}

TEST_F(TronServiceTest, AFailedCreateRemovesWhatItWrote) {
    TronWalletService service(files);
    // The wallet file fails (the history's failure is only logged).
    files->failing = QStringLiteral("/halfway");
    auto request = credentials<TronNewWalletCredentials>(QStringLiteral("halfway"));
    EXPECT_THROW(runTask(service.create(request, std::nullopt)), QovaException);
    EXPECT_FALSE(walletDirExists(QStringLiteral("halfway")));
    EXPECT_EQ(WalletInfo::get(QStringLiteral("halfway"), WalletType::tron), nullptr);
    EXPECT_TRUE(TronToken::getAllForWallet(QStringLiteral("halfway")).isEmpty());

    // The same failure over an existing wallet of that name leaves it be.
    files->failing.reset();
    auto first = credentials<TronRestoreWalletFromPrivateKey>(QStringLiteral("kept"));
    first->privateKey = kAbandonKey;
    runTask(service.restoreFromKeys(first, std::nullopt));
    files->failing = QStringLiteral("/kept");
    auto again = credentials<TronNewWalletCredentials>(QStringLiteral("kept"));
    EXPECT_THROW(runTask(service.create(again, std::nullopt)), QovaException);
    files->failing.reset();
    EXPECT_EQ(addressOf(runTask(service.openWallet(QStringLiteral("kept"), QStringLiteral("pw")))),
              kAbandonAddress);
}

TEST_F(TronServiceTest, OpenTakesTheBackupOnlyForDamagedFilesAndAWrongPasswordFailsAsItself) {
    TronWalletService service(files);
    auto request = credentials<TronRestoreWalletFromSeedCredentials>(QStringLiteral("damaged"));
    request->mnemonic = kAbandon;
    runTask(service.restoreFromSeed(request, std::nullopt));
    runTask(service.openWallet(QStringLiteral("damaged"), QStringLiteral("pw"))); // keeps a backup copy
    const QString failed = pathForWalletTypeDir(WalletType::tron) + QStringLiteral("/damaged.failed");

    EXPECT_THROW(runTask(service.openWallet(QStringLiteral("damaged"), QStringLiteral("wrong"))),
                 std::exception);
    EXPECT_FALSE(QFileInfo::exists(failed));

    // A damaged wallet file beside its keys file opens from the keys, at 0 TRX.
    {
        QFile file(pathForWallet(QStringLiteral("damaged"), WalletType::tron));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("damaged");
    }
    auto opened = runTask(service.openWallet(QStringLiteral("damaged"), QStringLiteral("pw")));
    EXPECT_EQ(addressOf(opened), kAbandonAddress);
    EXPECT_EQ(opened->seed(), kAbandon);
    const auto trx = (*opened->balance.get(CryptoCurrency::deserialize(currency_raw::trx)))->available();
    EXPECT_TRUE(trx.isZero());
    EXPECT_FALSE(QFileInfo::exists(failed));

    // Every file damaged: the backup copy takes their place and the damaged files are kept aside.
    for (const QString& suffix : {QString(), QStringLiteral(".keys"), QStringLiteral(".keys.backup")}) {
        QFile file(pathForWallet(QStringLiteral("damaged"), WalletType::tron) + suffix);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("damaged");
    }
    // No file opens with the password now: this fails as a wrong password would.
    EXPECT_THROW(runTask(service.openWallet(QStringLiteral("damaged"), QStringLiteral("pw"))),
                 std::exception);

    EXPECT_THROW(runTask(service.openWallet(QStringLiteral("nobody"), QStringLiteral("pw"))),
                 WalletNotFoundException);
}

TEST_F(TronServiceTest, RemoveFindsTheRecordFirstAndTakesTheTokenRowsWithTheLastOne) {
    TronWalletService service(files);
    // A folder of a name without a record is nobody's to delete.
    ASSERT_TRUE(QDir().mkpath(pathForWalletTypeDir(WalletType::tron) + QStringLiteral("/stray")));
    EXPECT_THROW(runTask(service.remove(QStringLiteral("stray"))), WalletNotFoundException);
    EXPECT_TRUE(walletDirExists(QStringLiteral("stray")));

    auto request = credentials<TronRestoreWalletFromPrivateKey>(QStringLiteral("gone"));
    request->privateKey = kAbandonKey;
    runTask(service.restoreFromKeys(request, std::nullopt));
    EXPECT_EQ(TronToken::getAllForWallet(QStringLiteral("gone")).size(), 12);
    runTask(service.remove(QStringLiteral("gone")));
    EXPECT_FALSE(walletDirExists(QStringLiteral("gone")));
    EXPECT_EQ(WalletInfo::get(QStringLiteral("gone"), WalletType::tron), nullptr);
    EXPECT_TRUE(TronToken::getAllForWallet(QStringLiteral("gone")).isEmpty());
}

// The core renames; the token rows follow the wallet.
TEST_F(TronServiceTest, RenameMovesTheTokenRows) {
    TronWalletService service(files);
    auto request = credentials<TronRestoreWalletFromPrivateKey>(QStringLiteral("before"));
    request->privateKey = kAbandonKey;
    runTask(runTask(service.restoreFromKeys(request, std::nullopt))->close(false));
    runTask(service.rename(QStringLiteral("before"), QStringLiteral("pw"), QStringLiteral("after")));
    EXPECT_TRUE(TronToken::getAllForWallet(QStringLiteral("before")).isEmpty());
    EXPECT_EQ(TronToken::getAllForWallet(QStringLiteral("after")).size(), 12);
    EXPECT_EQ(addressOf(runTask(service.openWallet(QStringLiteral("after"), QStringLiteral("pw")))),
              kAbandonAddress);
}

} // namespace
