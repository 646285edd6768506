#include "monero_engine_fixture.h"

#include "run_task.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_wallet.h"
#include "wallets/monero/monero_wallet_keys.h"

#include <polyseed/polyseed.h>

#include <gtest/gtest.h>

#include <QFile>

using namespace qv;
using namespace qv::monero;

namespace {

// The keys of the material wallet as monero-wallet-rpc gave them.
constexpr const char* kSpendKey = "3681b48ba1d53cfcfb2c3349ffff9142bf1e1039b35c161341689f15b29df507";
constexpr const char* kViewKey = "8a94b2cde27a05859995f4a3ca0c784eec5fc43a51b9adcb222206d926fd250d";

namespace ps = qvcommon::polyseed;

// A fixed polyseed phrase in English, made from fixed bytes.
QString fixedPolyseed() {
    ps::Seed seed;
    EXPECT_EQ(ps::Seed::create(
                  0, 1700000000,
                  [](std::uint8_t* out, std::size_t size) {
                      for (std::size_t i = 0; i < size; ++i)
                          out[i] = static_cast<std::uint8_t>(7 * i + 3);
                  },
                  seed),
              ps::Status::Ok);
    const auto words = seed.encode(*ps::languageByName("English"), 0);
    return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

ps::Seed decoded(const QString& phrase) {
    ps::Seed seed;
    const QByteArray bytes = phrase.toUtf8();
    EXPECT_EQ(ps::Seed::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())), 0, seed),
              ps::Status::Ok)
        << phrase.toStdString();
    return seed;
}

void setAttribute(const char* key, const QString& value) {
    ASSERT_TRUE(DRAZMEL(MONERO_Wallet_setCacheAttribute)(currentWallet(), key, value.toUtf8().constData()));
}

class MoneroKeys : public monero_engine_test::MoneroEngineTest {
protected:
    void TearDown() override {
        m_wallet.reset();
        MoneroEngineTest::TearDown();
    }
    MoneroWallet& engine(const QString& name) {
        m_wallet = std::make_unique<MoneroWallet>(info(name), nullptr, QStringLiteral("pw"),
                                                  std::make_shared<DerivationInfo>());
        return *m_wallet;
    }
    std::unique_ptr<MoneroWallet> m_wallet;
};

TEST_F(MoneroKeys, TheKeysRecordAndTheLegacySeedAreThoseOfTheRestoredWords) {
    restoreWallet(QStringLiteral("material"), monero_engine_test::kWords, 1);
    const MoneroWalletKeys keys = engine(QStringLiteral("material")).keys();
    EXPECT_EQ(keys.primaryAddress, QString::fromLatin1(monero_engine_test::kAddress));
    EXPECT_EQ(keys.privateSpendKey, QString::fromLatin1(kSpendKey));
    EXPECT_EQ(keys.privateViewKey, QString::fromLatin1(kViewKey));
    EXPECT_EQ(keys.publicSpendKey.size(), 64);
    EXPECT_EQ(keys.publicViewKey.size(), 64);
    EXPECT_EQ(keys.passphrase, QString());
    EXPECT_EQ(getSeed(), QString::fromLatin1(monero_engine_test::kWords));
    EXPECT_EQ(m_wallet->seed(), QString::fromLatin1(monero_engine_test::kWords));
}

TEST_F(MoneroKeys, SeedLanguagesTheLibraryLacksAreAskedForInEnglishOrSimplifiedChinese) {
    const struct {
        const char* asked;
        const char* handed;
    } kCases[] = {{"Japanese", "English"},
                  {"Korean", "English"},
                  {"Czech", "English"},
                  {"Chinese (Traditional)", "Chinese (simplified)"},
                  {"Chinese (Simplified)", "Chinese (simplified)"},
                  {"Spanish", "Spanish"}};
    for (const auto& c : kCases)
        EXPECT_EQ(getSeedLanguage(QString::fromLatin1(c.asked)), QString::fromLatin1(c.handed)) << c.asked;

    restoreWallet(QStringLiteral("japanese"), monero_engine_test::kWords, 1);
    EXPECT_EQ(getSeedLegacy(QStringLiteral("Japanese")), QString::fromLatin1(monero_engine_test::kWords));
    const QString spanish = getSeedLegacy(QStringLiteral("Spanish"));
    EXPECT_EQ(spanish.split(' ').size(), 25);
    EXPECT_NE(spanish, QString::fromLatin1(monero_engine_test::kWords));
}

TEST_F(MoneroKeys, ALanguageTheLibraryRefusesIsAnErrorNotASeedText) {
    restoreWallet(QStringLiteral("refused"), monero_engine_test::kWords, 1);
    try {
        const QString answer = getSeedLegacy(QStringLiteral("Klingon"));
        ADD_FAILURE() << "answered " << answer.size() << " characters";
    } catch (const MoneroWalletException& e) {
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_FALSE(e.message().contains(QStringLiteral("unusual itches")));
    }
}

TEST_F(MoneroKeys, APolyseedWalletAnswersItsPolyseedWhateverIsStored) {
    const QString phrase = fixedPolyseed();
    QDir().mkpath(pathForWalletDir(QStringLiteral("poly"), WalletType::monero));
    const QByteArray path = pathForWallet(QStringLiteral("poly"), WalletType::monero).toUtf8();
    adopt(DRAZMEL(MONERO_WalletManager_createWalletFromPolyseed)(walletManager(), path.constData(), "pw", 0,
                                                                 phrase.toUtf8().constData(), "", true, 0, 1),
          QStringLiteral("poly"));
    setAttribute("qovawallet.seed", QStringLiteral("something else"));
    EXPECT_EQ(getSeed(), phrase);
}

TEST_F(MoneroKeys, AStoredPolyseedComesBackEncryptedWithThePassphraseAndAsStoredWithout) {
    createWallet(QStringLiteral("stored"));
    const QString phrase = fixedPolyseed();
    setAttribute("qovawallet.seed", phrase);
    EXPECT_EQ(getSeed(), phrase);

    setAttribute("qovawallet.passphrase", QStringLiteral("offset words"));
    const QString answered = getSeed();
    EXPECT_NE(answered, phrase);
    ps::Seed seed = decoded(answered);
    EXPECT_TRUE(seed.encrypted());
    ASSERT_TRUE(seed.crypt("offset words"));
    EXPECT_EQ(seed.secret(), decoded(phrase).secret());

    // Already encrypted: handed back as it is.
    setAttribute("qovawallet.seed", answered);
    EXPECT_EQ(getSeed(), answered);
    // Not a polyseed at all: as stored.
    setAttribute("qovawallet.seed", QStringLiteral("not a phrase"));
    EXPECT_EQ(getSeed(), QStringLiteral("not a phrase"));
}

TEST_F(MoneroKeys, ABip39WalletWithoutAStoredSeedAnswersItsBip39Text) {
    createWallet(QStringLiteral("bip39"));
    const QString mnemonic =
        QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                       "abandon abandon about");
    setAttribute("qovawallet.seed.bip39", mnemonic);
    EXPECT_EQ(getSeed(), mnemonic);
}

TEST_F(MoneroKeys, WithoutAWalletTheReadersAnswerNothing) {
    EXPECT_EQ(getSeed(), QString());
    EXPECT_EQ(getPassphrase(), QString());
    EXPECT_EQ(getSecretSpendKey(), QString());
    EXPECT_EQ(getAddress(1, 2), QStringLiteral("<wallet not ready (1:2)>"));
    EXPECT_EQ(engine(QStringLiteral("none")).restoreHeight(), std::nullopt);
    EXPECT_TRUE(m_wallet->getWalletCacheDebug().contains(QStringLiteral("error")));
}

TEST_F(MoneroKeys, AnAddressJustPastTheLastIsAddedAndIndicesBeyondAreRefusedBeforeTheLibrary) {
    void* native = createWallet(QStringLiteral("addresses"));
    EXPECT_EQ(numSubaddresses(0), 1);
    const QString second = getAddress(0, 1);
    EXPECT_EQ(numSubaddresses(0), 2);
    EXPECT_EQ(second, takeText(DRAZMEL(MONERO_Wallet_address)(native, 0, 1)));
    EXPECT_EQ(getAddress(0, 1), second);
    EXPECT_EQ(numSubaddresses(0), 2);

    // The account index equal to the count makes that account.
    EXPECT_EQ(DRAZMEL(MONERO_Wallet_numSubaddressAccounts)(native), 1u);
    const QString account1 = getAddress(1, 0);
    EXPECT_EQ(DRAZMEL(MONERO_Wallet_numSubaddressAccounts)(native), 2u);
    EXPECT_EQ(account1, takeText(DRAZMEL(MONERO_Wallet_address)(native, 1, 0)));

    const struct {
        int account;
        int address;
    } kRefused[] = {{3, 0}, {0, 5}, {-1, 0}, {0, -1}, {1, 7}};
    for (const auto& c : kRefused)
        EXPECT_THROW(getAddress(c.account, c.address), MoneroWalletException)
            << c.account << ":" << c.address;
    EXPECT_EQ(DRAZMEL(MONERO_Wallet_numSubaddressAccounts)(native), 2u);
    EXPECT_EQ(numSubaddresses(0), 2);
}

TEST_F(MoneroKeys, ClosingDropsTheCachedAddressesOfTheWalletsPath) {
    const QString name = QStringLiteral("reused");
    void* first = createWallet(name);
    MoneroWallet& wallet = engine(name);
    const QString before = getAddress(0, 0);
    qv::test::runTask(wallet.close(false));
    // Another wallet takes the same path: it must not be given the first one's address.
    openedWalletsByPath().clear();
    DRAZMEL(MONERO_WalletManager_closeWallet)(walletManager(), first, false);
    setCurrentWallet(nullptr);
    for (const char* ending : {"", ".keys", ".address.txt"})
        QFile::remove(pathForWallet(name, WalletType::monero) + ending);
    restoreWallet(name, monero_engine_test::kWords, 1);
    EXPECT_NE(getAddress(0, 0), before);
    EXPECT_EQ(getAddress(0, 0), QString::fromLatin1(monero_engine_test::kAddress));
}

TEST_F(MoneroKeys, SignedMessagesVerifyOnlyForTheirTextAndAddress) {
    createWallet(QStringLiteral("signer"));
    MoneroWallet& wallet = engine(QStringLiteral("signer"));
    const QString signature = qv::test::runTask(wallet.signMessage(QStringLiteral("hello"), std::nullopt));
    ASSERT_FALSE(signature.isEmpty());
    const QString primary = getAddress(0, 0);
    EXPECT_TRUE(qv::test::runTask(wallet.verifyMessage(QStringLiteral("hello"), signature, primary)));
    EXPECT_FALSE(qv::test::runTask(wallet.verifyMessage(QStringLiteral("hullo"), signature, primary)));
    EXPECT_FALSE(qv::test::runTask(wallet.verifyMessage(QStringLiteral("hello"), signature,
                                                        QString::fromLatin1(monero_engine_test::kAddress))));
}

TEST_F(MoneroKeys, TheRestoreHeightAndTheCacheDumpComeFromTheLibrary) {
    void* native = createWallet(QStringLiteral("height"));
    DRAZMEL(MONERO_Wallet_setRefreshFromBlockHeight)(native, 1234);
    MoneroWallet& wallet = engine(QStringLiteral("height"));
    EXPECT_EQ(wallet.restoreHeight(), 1234);
    const QVariantMap dump = wallet.getWalletCacheDebug();
    EXPECT_FALSE(dump.contains(QStringLiteral("error")))
        << dump.value(QStringLiteral("error")).toString().toStdString();
    const QVariantMap unspent = dump.value(QStringLiteral("qova:unspent")).toMap();
    EXPECT_EQ(unspent.value(QStringLiteral("_count")).toMap(), (QVariantMap{{QStringLiteral("0"), 0}}));
}

} // namespace
