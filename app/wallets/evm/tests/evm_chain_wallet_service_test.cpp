#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core/erc20_token.h"
#include "core/imported_nft.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core_services/xchacha20_file_utils.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_chain_wallet_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::evmchain;
using qv::test::runTask;

namespace {

const QString kMnemonic = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kMnemonicAddress = QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94");
const QString kKey = QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");

// Real files; a write to a path ending in `failing` fails, as a full disk would.
class FailingFiles : public EncryptionFileUtils {
public:
    QCoro::Task<void> write(QString path, QString password, QString text) override {
        if (failing && path.endsWith(*failing))
            throw QovaException(QStringLiteral("disk full"));
        co_await real->write(path, password, text);
    }
    QCoro::Task<QString> read(QString path, QString password) override {
        co_return co_await real->read(path, password);
    }
    std::shared_ptr<EncryptionFileUtils> real = encryptionFileUtilsFor(false);
    std::optional<QString> failing;
};

class EvmServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(m_dir.path()));
        initDb();
    }
    void TearDown() override {
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    template <class Credentials>
    std::shared_ptr<Credentials> credentials(const QString& name, WalletType type = WalletType::ethereum) {
        auto c = std::make_shared<Credentials>();
        c->name = name;
        c->password = QStringLiteral("pw");
        c->walletInfo = WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                             QDateTime::currentDateTime(), QString(), QString(), false);
        return c;
    }

    static QString address(const std::shared_ptr<WalletBase>& wallet) {
        return wallet->walletAddresses().address();
    }

    static bool walletDirExists(const QString& name, WalletType type = WalletType::ethereum) {
        return QFileInfo::exists(pathForWalletTypeDir(type) + QLatin1Char('/') + name);
    }

    static void tokenRow(const QString& walletName, const QString& contract) {
        Erc20Token::Args args;
        args.contractAddress = contract;
        args.decimal = 6;
        args.name = QStringLiteral("USD Coin");
        args.symbol = QStringLiteral("USDC");
        args.chainId = 1;
        args.walletName = walletName;
        Erc20Token(args).save();
    }

    // A token the user added (not one of the built-in rows every wallet stores).
    static QString addedToken() { return QStringLiteral("0x00000000000000000000000000000000000000aa"); }
    static qsizetype tokenRows(const QString& walletName) {
        return Erc20Token::selectList(QStringLiteral("walletName = ? AND contractAddress = ?"),
                                      {walletName, addedToken()})
            .size();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<FailingFiles> files = std::make_shared<FailingFiles>();
};

} // namespace

TEST_F(EvmServiceTest, CreatesTwelveOrTwentyFourWordsAndReopens) {
    EVMChainWalletService service(WalletType::ethereum, files);
    struct Case {
        const char* name;
        std::optional<int> length;
        qsizetype words;
    };
    for (const Case& c :
         {Case{"twelve", std::nullopt, 12}, Case{"twentyfour", 24, 24}, Case{"fifteen", 15, 12}}) {
        SCOPED_TRACE(c.name);
        auto request = credentials<EVMChainNewWalletCredentials>(QString::fromLatin1(c.name));
        request->seedPhraseLength = c.length;
        auto wallet = runTask(service.create(request, std::nullopt));
        EXPECT_EQ(wallet->seed().split(u' ').size(), c.words);
        EXPECT_EQ(wallet->walletInfo()->getDerivationInfo()->derivationPath,
                  QStringLiteral("m/44'/60'/0'/0"));
        auto again = runTask(service.openWallet(QString::fromLatin1(c.name), QStringLiteral("pw")));
        EXPECT_EQ(address(again), address(wallet));
        EXPECT_EQ(again->seed(), wallet->seed());
    }
    auto given = credentials<EVMChainNewWalletCredentials>(QStringLiteral("given"));
    given->mnemonic = kMnemonic;
    EXPECT_EQ(address(runTask(service.create(given, std::nullopt))), kMnemonicAddress);
}

TEST_F(EvmServiceTest, RestoresFromSeedOrKeyAndRefusesBadInput) {
    EVMChainWalletService service(WalletType::polygon, files);
    auto seed =
        credentials<EVMChainRestoreWalletFromSeedCredentials>(QStringLiteral("seed"), WalletType::polygon);
    seed->mnemonic = kMnemonic;
    auto restored = runTask(service.restoreFromSeed(seed, std::nullopt));
    EXPECT_EQ(address(restored), kMnemonicAddress);
    EXPECT_EQ(restored->chainId(), 137);

    auto bad =
        credentials<EVMChainRestoreWalletFromSeedCredentials>(QStringLiteral("bad"), WalletType::polygon);
    bad->mnemonic = QStringLiteral("abandon abandon abandon");
    try {
        runTask(service.restoreFromSeed(bad, std::nullopt));
        ADD_FAILURE() << "a three-word phrase restored";
    } catch (const EVMChainMnemonicIsIncorrectException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("EVM mnemonic has incorrect format. Mnemonic should contain 12 or 24 "
                                 "words separated by space."));
    }
    EXPECT_FALSE(walletDirExists(QStringLiteral("bad"), WalletType::polygon));

    auto key = credentials<EVMChainRestoreWalletFromPrivateKey>(QStringLiteral("key"), WalletType::polygon);
    key->privateKey = kKey;
    auto fromKey = runTask(service.restoreFromKeys(key, std::nullopt));
    EXPECT_EQ(fromKey->privateKey(), kKey.mid(2));
    EXPECT_EQ(fromKey->seed(), QString());

    auto zero = credentials<EVMChainRestoreWalletFromPrivateKey>(QStringLiteral("zero"), WalletType::polygon);
    zero->privateKey = QString(64, u'0');
    EXPECT_THROW(runTask(service.restoreFromKeys(zero, std::nullopt)), std::exception);
    EXPECT_FALSE(walletDirExists(QStringLiteral("zero"), WalletType::polygon));
    EXPECT_EQ(WalletInfo::get(QStringLiteral("zero"), WalletType::polygon), nullptr);
}

// A create that fails half-way takes back its files and its record.
TEST_F(EvmServiceTest, AFailedCreateRemovesWhatItWrote) {
    EVMChainWalletService service(WalletType::ethereum, files);
    files->failing = QStringLiteral("/transactions.json");
    auto request = credentials<EVMChainNewWalletCredentials>(QStringLiteral("halfway"));
    EXPECT_THROW(runTask(service.create(request, std::nullopt)), QovaException);
    EXPECT_FALSE(walletDirExists(QStringLiteral("halfway")));
    EXPECT_EQ(WalletInfo::get(QStringLiteral("halfway"), WalletType::ethereum), nullptr);

    // The same failure over an existing wallet of that name leaves it be.
    files->failing.reset();
    auto first = credentials<EVMChainRestoreWalletFromPrivateKey>(QStringLiteral("kept"));
    first->privateKey = kKey;
    const QString kept = address(runTask(service.restoreFromKeys(first, std::nullopt)));
    files->failing = QStringLiteral("/transactions.json");
    auto second = credentials<EVMChainRestoreWalletFromPrivateKey>(QStringLiteral("kept"));
    second->privateKey = kKey;
    EXPECT_THROW(runTask(service.restoreFromKeys(second, std::nullopt)), QovaException);
    files->failing.reset();
    EXPECT_TRUE(walletDirExists(QStringLiteral("kept")));
    EXPECT_EQ(address(runTask(service.openWallet(QStringLiteral("kept"), QStringLiteral("pw")))), kept);
}

TEST_F(EvmServiceTest, OpenRetriesFromTheBackupOnlyForDamagedFiles) {
    EVMChainWalletService service(WalletType::ethereum, files);
    auto request = credentials<EVMChainRestoreWalletFromPrivateKey>(QStringLiteral("damaged"));
    request->privateKey = kKey;
    const QString expected = address(runTask(service.restoreFromKeys(request, std::nullopt)));
    runTask(service.openWallet(QStringLiteral("damaged"), QStringLiteral("pw"))); // keeps the backup copy
    const QString base = pathForWallet(QStringLiteral("damaged"), WalletType::ethereum);
    const QString failed = pathForWalletTypeDir(WalletType::ethereum) + QStringLiteral("/damaged.failed");

    // A wrong password fails as itself and sets nothing aside.
    EXPECT_THROW(runTask(service.openWallet(QStringLiteral("damaged"), QStringLiteral("wrong"))),
                 std::exception);
    EXPECT_FALSE(QFileInfo::exists(failed));

    // Both keys files damaged: the wallet file still opens with the password, so the files are at fault.
    for (const QString& path : {base + QStringLiteral(".keys"), base + QStringLiteral(".keys.backup")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("damaged");
    }
    auto reopened = runTask(service.openWallet(QStringLiteral("damaged"), QStringLiteral("pw")));
    EXPECT_EQ(address(reopened), expected);
    EXPECT_TRUE(QFileInfo::exists(failed + QStringLiteral("/damaged.keys")));
    QFile aside(failed + QStringLiteral("/damaged.keys"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("damaged"));
    EXPECT_THROW(runTask(service.openWallet(QStringLiteral("nobody"), QStringLiteral("pw"))),
                 WalletNotFoundException);
}

TEST_F(EvmServiceTest, RenameAndRemoveKeepTokenRowsOfAnotherWalletOfTheName) {
    EVMChainWalletService ethereum(WalletType::ethereum, files);
    EVMChainWalletService polygon(WalletType::polygon, files);
    auto a = credentials<EVMChainRestoreWalletFromPrivateKey>(QStringLiteral("shared"));
    a->privateKey = kKey;
    runTask(ethereum.restoreFromKeys(a, std::nullopt));
    auto b = credentials<EVMChainRestoreWalletFromPrivateKey>(QStringLiteral("shared"), WalletType::polygon);
    b->privateKey = kKey;
    runTask(polygon.restoreFromKeys(b, std::nullopt));
    tokenRow(QStringLiteral("shared"), addedToken());
    ImportedNFT nft;
    nft.walletName = QStringLiteral("shared");
    nft.chain = QStringLiteral("eth");
    nft.identifier = QStringLiteral("0x1234:1");
    nft.save();

    runTask(ethereum.rename(QStringLiteral("shared"), QStringLiteral("pw"), QStringLiteral("shared")));
    EXPECT_EQ(tokenRows(QStringLiteral("shared")), 1);

    // The polygon wallet keeps the name: the renamed one gets copies.
    runTask(ethereum.rename(QStringLiteral("shared"), QStringLiteral("pw"), QStringLiteral("renamed")));
    EXPECT_EQ(tokenRows(QStringLiteral("shared")), 1);
    EXPECT_EQ(tokenRows(QStringLiteral("renamed")), 1);
    EXPECT_EQ(ImportedNFT::getAllForWallet(QStringLiteral("renamed"), QStringLiteral("eth")).size(), 1);
    EXPECT_EQ(ImportedNFT::getAllForWallet(QStringLiteral("shared"), QStringLiteral("eth")).size(), 1);
    EXPECT_FALSE(walletDirExists(QStringLiteral("shared")));
    EXPECT_TRUE(walletDirExists(QStringLiteral("shared"), WalletType::polygon));
    EXPECT_NE(runTask(ethereum.openWallet(QStringLiteral("renamed"), QStringLiteral("pw"))), nullptr);

    // The last wallet of a name takes its rows along; one of two leaves them.
    EVMChainWalletService bsc(WalletType::bsc, files);
    auto c = credentials<EVMChainRestoreWalletFromPrivateKey>(QStringLiteral("shared"), WalletType::bsc);
    c->privateKey = kKey;
    runTask(bsc.restoreFromKeys(c, std::nullopt));
    runTask(polygon.remove(QStringLiteral("shared")));
    EXPECT_EQ(tokenRows(QStringLiteral("shared")), 1);
    runTask(bsc.remove(QStringLiteral("shared")));
    EXPECT_EQ(tokenRows(QStringLiteral("shared")), 0);
    EXPECT_TRUE(ImportedNFT::getAllForWallet(QStringLiteral("shared")).isEmpty());
    EXPECT_FALSE(walletDirExists(QStringLiteral("shared"), WalletType::polygon));
    EXPECT_EQ(tokenRows(QStringLiteral("renamed")), 1);
    EXPECT_THROW(runTask(bsc.remove(QStringLiteral("shared"))), WalletNotFoundException);
}
