// Creating, restoring, opening and removing Solana wallets, and what each leaves on disk.
#include "wallets/solana/solana_wallet_service.h"

#include "core/app_database.h"
#include "core/spl_token.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/solana/chain/solana_keys.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "run_task.h"

#include <prefs/preferences.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qv::test::runTask;

const QString kAbandon = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kAbandonAddress = QStringLiteral("HAgk14JpMQLgt6rVgv7cBQFJWFto5Dqxi472uT3DKpqk");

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

class SolanaServiceTest : public ::testing::Test {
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
            WalletInfo::external(WalletBase::idFor(name, WalletType::solana), name, WalletType::solana, false,
                                 0, QDateTime::currentDateTime(), QString(), QString(), false);
        return c;
    }
    static QString dirOf(const QString& name) {
        return pathForWalletTypeDir(WalletType::solana) + QLatin1Char('/') + name;
    }
    QJsonObject walletFile(const QString& name) {
        const QString content =
            runTask(files->real->read(dirOf(name) + QLatin1Char('/') + name, QStringLiteral("pw")));
        return QJsonDocument::fromJson(content.toUtf8()).object();
    }
    std::shared_ptr<WalletBase> restoreFromKey(const QString& name, const QString& key) {
        auto c = credentials<SolanaRestoreWalletFromPrivateKey>(name);
        c->privateKey = key;
        return runTask(service.restoreFromKeys(c, std::nullopt));
    }

    QTemporaryDir m_dir;
    std::shared_ptr<FailingFiles> files = std::make_shared<FailingFiles>();
    std::shared_ptr<qvprefs::Preferences> preferences = qvprefs::Preferences::inMemory();
    SolanaWalletService service{[this] { return preferences; }, files};
};

TEST_F(SolanaServiceTest, CreatesTwelveOrTwentyFourWordsAndWritesEveryFile) {
    for (const int length : {12, 24}) {
        const QString name = QStringLiteral("w%1").arg(length);
        auto c = credentials<SolanaNewWalletCredentials>(name);
        c->seedPhraseLength = length;
        auto wallet = runTask(service.create(c, std::nullopt));
        EXPECT_EQ(wallet->seed().split(QLatin1Char(' ')).size(), length);
        for (const QString& file :
             {name, name + QStringLiteral(".keys"), name + QStringLiteral(".keys.backup"),
              QStringLiteral("solana_transactions.json")})
            EXPECT_TRUE(QFileInfo::exists(dirOf(name) + QLatin1Char('/') + file)) << file.toStdString();
        const QJsonObject stored = walletFile(name);
        EXPECT_EQ(stored.value(QStringLiteral("mnemonic")).toString(), wallet->seed());
        EXPECT_TRUE(stored.value(QStringLiteral("private_key")).isNull());
        EXPECT_EQ(QJsonDocument::fromJson(stored.value(QStringLiteral("balance")).toString().toUtf8())
                      .object()
                      .value(QStringLiteral("balance"))
                      .toString(),
                  QStringLiteral("0"));
    }
    auto given = credentials<SolanaNewWalletCredentials>(QStringLiteral("given"));
    given->mnemonic = kAbandon;
    auto wallet = runTask(service.create(given, std::nullopt));
    EXPECT_EQ(wallet->walletAddresses().address(), kAbandonAddress);
    EXPECT_EQ(WalletInfo::get(QStringLiteral("given"), WalletType::solana)->address, kAbandonAddress);
    // The built-in tokens are stored for the wallet; USDT and USDC alone are enabled.
    QStringList enabled;
    for (const auto& token : SPLToken::getAllForWallet(QStringLiteral("given")))
        if (token->enabled())
            enabled.append(token->symbol());
    enabled.sort();
    EXPECT_EQ(enabled, (QStringList{QStringLiteral("USDC"), QStringLiteral("USDT")}));
}

TEST_F(SolanaServiceTest, RestoresFromPhraseOrKeyAndRefusesBadOnes) {
    auto seed = credentials<SolanaRestoreWalletFromSeedCredentials>(QStringLiteral("seed"));
    seed->mnemonic = kAbandon;
    auto fromSeed = runTask(service.restoreFromSeed(seed, std::nullopt));
    const QString hex = *fromSeed->privateKey();

    // The base58 keypair of that key restores the same wallet; the wallet file keeps the text as entered,
    // the key file the hex seed.
    const QString keypair = QString::fromStdString(
        solanachain::keypairText(SolanaWallet::getPrivateKey({kAbandon, std::nullopt, std::nullopt})));
    auto fromKeypair = restoreFromKey(QStringLiteral("pair"), keypair);
    EXPECT_EQ(fromKeypair->walletAddresses().address(), kAbandonAddress);
    EXPECT_EQ(*fromKeypair->privateKey(), hex);
    EXPECT_EQ(walletFile(QStringLiteral("pair")).value(QStringLiteral("private_key")).toString(), keypair);
    EXPECT_TRUE(walletFile(QStringLiteral("pair")).value(QStringLiteral("mnemonic")).isNull());
    auto reopened = runTask(service.openWallet(QStringLiteral("pair"), QStringLiteral("pw")));
    EXPECT_EQ(*reopened->privateKey(), hex);
    EXPECT_EQ(reopened->walletAddresses().address(), kAbandonAddress);
    auto fromHex = restoreFromKey(QStringLiteral("hex"), hex);
    EXPECT_EQ(fromHex->walletAddresses().address(), kAbandonAddress);

    // Twelve valid words in a wrong order fail the checksum; a keypair whose halves do not belong
    // together is no key. Neither leaves anything behind.
    auto shuffled = credentials<SolanaRestoreWalletFromSeedCredentials>(QStringLiteral("bad"));
    shuffled->mnemonic = QStringLiteral(
        "about abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon");
    try {
        runTask(service.restoreFromSeed(shuffled, std::nullopt));
        ADD_FAILURE() << "a phrase with a wrong checksum was restored";
    } catch (const SolanaMnemonicIsIncorrectException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Solana mnemonic has incorrect format. Mnemonic should contain 12 "
                                 "or 24 words separated by space."));
    }
    QString mismatched = keypair;
    mismatched[mismatched.size() - 1] =
        mismatched.endsWith(QLatin1Char('2')) ? QLatin1Char('3') : QLatin1Char('2');
    EXPECT_ANY_THROW(restoreFromKey(QStringLiteral("bad"), mismatched));
    EXPECT_FALSE(QFileInfo::exists(dirOf(QStringLiteral("bad"))));
    EXPECT_FALSE(WalletInfo::get(QStringLiteral("bad"), WalletType::solana));
}

TEST_F(SolanaServiceTest, AFailedCreateTakesBackWhatItWrote) {
    files->failing = QStringLiteral("/fail");
    auto c = credentials<SolanaNewWalletCredentials>(QStringLiteral("fail"));
    EXPECT_ANY_THROW(runTask(service.create(c, std::nullopt)));
    EXPECT_FALSE(QFileInfo::exists(dirOf(QStringLiteral("fail"))));
    EXPECT_FALSE(WalletInfo::get(QStringLiteral("fail"), WalletType::solana));
}

TEST_F(SolanaServiceTest, OpeningRestoresTheBackupOnlyForDamagedFiles) {
    auto c = credentials<SolanaNewWalletCredentials>(QStringLiteral("w"));
    c->mnemonic = kAbandon;
    runTask(service.create(c, std::nullopt));
    EXPECT_ANY_THROW(runTask(service.openWallet(QStringLiteral("nobody"), QStringLiteral("pw"))));
    // A wrong password fails as itself.
    EXPECT_ANY_THROW(runTask(service.openWallet(QStringLiteral("w"), QStringLiteral("wrong"))));
    auto opened = runTask(service.openWallet(QStringLiteral("w"), QStringLiteral("pw")));
    EXPECT_EQ(opened->walletAddresses().address(), kAbandonAddress);

    // Without key files, a wallet file that no longer decodes opens from the backup copy.
    const QString base = dirOf(QStringLiteral("w")) + QStringLiteral("/w");
    ASSERT_TRUE(QFile::remove(base + QStringLiteral(".keys")));
    ASSERT_TRUE(QFile::remove(base + QStringLiteral(".keys.backup")));
    runTask(files->real->write(base, QStringLiteral("pw"), QStringLiteral("not json")));
    auto recovered = runTask(service.openWallet(QStringLiteral("w"), QStringLiteral("pw")));
    EXPECT_EQ(recovered->walletAddresses().address(), kAbandonAddress);
}

TEST_F(SolanaServiceTest, RemoveLooksTheRecordUpFirstAndForgetsThePositions) {
    auto c = credentials<SolanaNewWalletCredentials>(QStringLiteral("w"));
    runTask(service.create(c, std::nullopt));
    try {
        runTask(service.remove(QStringLiteral("other")));
        ADD_FAILURE() << "an unknown name was removed";
    } catch (const WalletNotFoundException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Wallet not found"));
    }
    EXPECT_TRUE(QFileInfo::exists(dirOf(QStringLiteral("w"))));

    SPLToken::Args args;
    args.mintAddress = kAbandonAddress;
    args.symbol = QStringLiteral("TKN");
    args.walletName = QStringLiteral("w");
    SPLToken(args).save();
    preferences->setString(QStringLiteral("solana_last_synced_signature_w_native"), QStringLiteral("s1"));
    preferences->setString(QStringLiteral("solana_last_synced_signature_w2_native"), QStringLiteral("s2"));
    preferences->setBool(QStringLiteral("solana_scam_check_v2_done_w"), true);
    runTask(service.remove(QStringLiteral("w")));
    EXPECT_FALSE(QFileInfo::exists(dirOf(QStringLiteral("w"))));
    EXPECT_FALSE(WalletInfo::get(QStringLiteral("w"), WalletType::solana));
    EXPECT_TRUE(SPLToken::getAllForWallet(QStringLiteral("w")).isEmpty());
    EXPECT_FALSE(preferences->containsKey(QStringLiteral("solana_last_synced_signature_w_native")));
    EXPECT_TRUE(preferences->containsKey(QStringLiteral("solana_last_synced_signature_w2_native")));
    EXPECT_TRUE(preferences->containsKey(QStringLiteral("solana_scam_check_v2_done_w")));
}

// A refresh or a send's follow-up can still be running when the wallet is closed and removed: what it then
// asks to write is not written, so no file of the removed wallet comes back.
TEST_F(SolanaServiceTest, AClosedWalletWritesNothingAfterItsRemoval) {
    auto c = credentials<SolanaNewWalletCredentials>(QStringLiteral("gone"));
    c->mnemonic = kAbandon;
    auto wallet = std::dynamic_pointer_cast<SolanaWallet>(runTask(service.create(c, std::nullopt)));
    ASSERT_NE(wallet, nullptr);
    runTask(wallet->close(false));
    runTask(service.remove(QStringLiteral("gone")));
    ASSERT_FALSE(QFileInfo::exists(dirOf(QStringLiteral("gone"))));

    runTask(wallet->save());
    runTask(wallet->updateBalance()); // the balance refresh ends with a save
    EXPECT_FALSE(runTask(wallet->history()->saveAndConfirm()));
    EXPECT_FALSE(QFileInfo::exists(dirOf(QStringLiteral("gone"))));
}

} // namespace
