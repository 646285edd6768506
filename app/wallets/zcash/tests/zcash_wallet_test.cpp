// The Zcash wallet on the real engine library, headless: engine start and its password, the account
// binding, keys and seed, the wallet service with its errors, renames, removal and the older database's
// migration, and the address book. The engine library is loaded once per process; each test's own
// installation opens its own database, so the tests also pass one after another in one process (a
// test of its own runs the whole program so).

#include "wallets/zcash/zcash_crc32.h"
#include "wallets/zcash/zcash_mempool_service.h"
#include "wallets/zcash/zcash_receive_page_option.h"
#include "wallets/zcash/zcash_taddress_rotation.h"
#include "wallets/zcash/zcash_wallet.h"
#include "wallets/zcash/zcash_wallet_addresses.h"
#include "wallets/zcash/zcash_wallet_service.h"

#include "core/app_database.h"
#include "core/async_mutex.h"
#include "core/bad_mnemonic_exception.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core_services/block_heights.h"

#include "app_directory_scope.h"
#include "child_test.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "wait_until.h"

#include <atomic_file/atomic_file.h>

#include <qvreactive/scheduler.h>

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTime>

#include <dlfcn.h>

namespace {

using namespace qv;
using namespace qv::zcashwallet;
using qv::test::runTask;

const QString kEngineDir = QStringLiteral(QV_ZENVIK_DIR);
const QString kPassword = QStringLiteral("aGVsbG8td29ybGQtcGFzc3dvcmQtMzItYnl0");
const QString kPhrase =
    QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon art");
const QString kTwelve = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

QString errorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("no error");
}

class ZcashWalletTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // A child test runs in the installation its parent names.
        const QString app = qEnvironmentVariableIsSet("QV_ZCASH_CHILD_APP")
                                ? qEnvironmentVariable("QV_ZCASH_CHILD_APP")
                                : m_dir.filePath(QStringLiteral("app"));
        ASSERT_TRUE(qv::test::useAppDirectory(app));
        // Plain SQLite in the process's global scope first, as App has it.
        ASSERT_NE(dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
        initDb();
        ZcashWallet::setEngineDirectory(kEngineDir);
        ZcashWallet::setPassword(kPassword);
    }
    void TearDown() override {
        // As the application closes its wallets before it ends: each close waits for its wallet's background
        // work, so nothing is left waiting on the engine when the event loop stops.
        for (const auto& wallet : m_opened)
            runTask(wallet->close(false));
        m_opened.clear();
        closeAppDatabase();
        qv::test::leaveAppDirectory();
    }

    static std::shared_ptr<WalletInfo> record(const QString& name) {
        return WalletInfo::external(WalletBase::idFor(name, WalletType::zcash), name, WalletType::zcash,
                                    false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
    }
    template <class Credentials> static std::shared_ptr<Credentials> credentials(const QString& name) {
        auto c = std::make_shared<Credentials>();
        c->name = name;
        c->password = QStringLiteral("pw");
        c->walletInfo = record(name);
        return c;
    }
    static std::shared_ptr<ZcashNewWalletCredentials> created(const QString& name, QString phrase = {},
                                                              int network = 2) {
        auto c = credentials<ZcashNewWalletCredentials>(name);
        c->mnemonic = phrase;
        c->zcashNetwork = network;
        return c;
    }
    // Closed at the end of the test.
    std::shared_ptr<ZcashWallet> zcash(const std::shared_ptr<WalletBase>& wallet) {
        auto opened = std::dynamic_pointer_cast<ZcashWallet>(wallet);
        if (opened)
            m_opened.push_back(opened);
        return opened;
    }
    static QString typeDir() { return pathForWalletTypeDir(WalletType::zcash); }
    static QStringList databases() {
        return QDir(typeDir()).entryList({QStringLiteral("zec*.db*")}, QDir::Files);
    }

    QTemporaryDir m_dir;
    ZcashWalletService service;
    std::vector<std::shared_ptr<ZcashWallet>> m_opened;
};

TEST_F(ZcashWalletTest, WithoutThePasswordEveryCreateRestoreAndOpenIsLockedAndNoDatabaseIsWritten) {
    ZcashWallet::setPassword(std::nullopt);
    const QString locked = QStringLiteral("Zcash wallet locked! Please contact support");
    EXPECT_EQ(errorOf([&] { runTask(service.create(created(QStringLiteral("a")), std::nullopt)); }), locked);
    auto seed = credentials<ZcashFromSeedWalletCredentials>(QStringLiteral("b"));
    seed->seed = kPhrase;
    seed->height = 1;
    EXPECT_EQ(errorOf([&] { runTask(service.restoreFromSeed(seed, std::nullopt)); }), locked);
    record(QStringLiteral("c"))->save();
    EXPECT_EQ(errorOf([&] { runTask(service.openWallet(QStringLiteral("c"), QString())); }), locked);
    EXPECT_EQ(errorOf([] { (void)ZcashWallet::databasePassword(); }), locked);
    // A database of an earlier installation of the process may stay open; none of this one is.
    EXPECT_FALSE(ZcashWallet::engineOpen() &&
                 QString::fromStdString(ZcashWallet::sharedCoin().dbFilepath).startsWith(typeDir()));
    EXPECT_EQ(databases(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(ZcashWallet::bindingFilePath(QStringLiteral("a"))));
}

TEST_F(ZcashWalletTest, CreatesAWalletWithItsAddressesKeysAndSeed) {
    auto made = zcash(runTask(service.create(created(QStringLiteral("alice"), kPhrase), std::nullopt)));
    ASSERT_TRUE(made);
    EXPECT_TRUE(QFileInfo::exists(typeDir() + QStringLiteral("/zec.regtest.v2.db")));
    EXPECT_EQ(made->walletInfo()->network, QStringLiteral("regtest"));
    EXPECT_EQ(made->seed(), kPhrase);
    EXPECT_EQ(made->passphrase(), QString());
    EXPECT_TRUE(
        made->walletKeys().value(QStringLiteral("privateViewKey")).startsWith(QStringLiteral("uview")))
        << made->walletKeys().value(QStringLiteral("privateViewKey")).toStdString();
    EXPECT_EQ(runTask(made->getBirthHeight()), std::optional<std::uint32_t>(1));
    EXPECT_EQ(ZcashWallet::walletForAccount(made->accountId()), made);

    ZcashWalletAddresses& book = made->zcashAddresses();
    for (const QString& address : {book.transparentAddress.get(), book.saplingAddress.get(),
                                   book.orchardAddress.get(), book.unifiedAddress.get()})
        EXPECT_FALSE(ZcashWalletAddresses::isPlaceholderAddress(address)) << address.toStdString();
    EXPECT_TRUE(book.transparentAddress.get().startsWith(QStringLiteral("tm")))
        << book.transparentAddress.get().toStdString();
    EXPECT_TRUE(book.saplingAddress.get().startsWith(QStringLiteral("zregtestsapling1")));
    EXPECT_TRUE(book.unifiedAddress.get().startsWith(QStringLiteral("uregtest1")));
    // No stored type: Orchard, and the exchange receives on a disposable transparent address.
    EXPECT_EQ(book.addressPageType(), ZcashAddressType::shieldedOrchard);
    EXPECT_EQ(book.address(), book.orchardAddress.get());
    const std::optional<QString> disposable =
        runTask(ZcashTaddressRotation::addressForAccount(made->accountId()));
    ASSERT_TRUE(disposable && disposable->startsWith(QStringLiteral("tm")));
    EXPECT_NE(*disposable, book.transparentAddress.get());
    EXPECT_EQ(book.addressForExchange(), *disposable);
    EXPECT_EQ(book.addressForBuy(), *disposable);
    EXPECT_EQ(made->walletInfo()->address, book.address()) << "the record keeps the receive address";
    EXPECT_TRUE(book.containsAddress(book.orchardAddress.get()));

    runTask(book.setAddressType(ZcashAddressType::transparent));
    EXPECT_EQ(book.address(), book.transparentAddress.get());
    EXPECT_EQ(WalletInfo::get(QStringLiteral("alice"), WalletType::zcash)->addressPageType,
              QStringLiteral("ZcashAddressType.transparent"));
    EXPECT_TRUE(book.getAddressInfos().isEmpty());
    EXPECT_EQ(book.getPaymentUri(QStringLiteral("1.5"))->toString(),
              QStringLiteral("zcash:") + book.transparentAddress.get() + QStringLiteral("?amount=1.5"));

    // Opened again, the binding file carries the name to the same account; the new object replaces the old.
    made->walletInfo()->save();
    auto reopened = zcash(runTask(service.openWallet(QStringLiteral("alice"), QString())));
    EXPECT_EQ(reopened->accountId(), made->accountId());
    EXPECT_EQ(ZcashWallet::walletForAccount(made->accountId()), reopened);
    EXPECT_EQ(reopened->zcashAddresses().address(), book.transparentAddress.get())
        << "the stored receive type comes back";
    runTask(reopened->close(false));
    EXPECT_EQ(ZcashWallet::walletForAccount(made->accountId()), nullptr);
}

TEST_F(ZcashWalletTest, TheDisposableAddressAccountIsMadeOnceAndFoundAgainByItsSeed) {
    auto wallet = zcash(runTask(service.create(created(QStringLiteral("alice"), kPhrase), std::nullopt)));
    ASSERT_TRUE(qv::test::waitUntil([] { return ZcashTaddressRotation::backgroundRefreshes() == 0; }));
    const std::uint32_t main = wallet->accountId();
    const std::optional<std::uint32_t> rot =
        runTask(ZcashTaddressRotation::getRotationAccountForMainAccount(main));
    ASSERT_TRUE(rot);
    EXPECT_NE(*rot, main);

    // Named by the phrase's checksum, with the words and the derived passphrase as its seed.
    const std::vector<qv::zenvik::Account> accounts =
        runTask(qv::zenvik::api::account::listAccounts(ZcashWallet::sharedCoin()));
    const auto companion = std::find_if(accounts.begin(), accounts.end(),
                                        [&](const qv::zenvik::Account& a) { return a.id == *rot; });
    ASSERT_NE(companion, accounts.end());
    EXPECT_EQ(QString::fromStdString(companion->name), QString::number(CRC32::compute(kPhrase)));
    const std::optional<qv::zenvik::Seed> mainSeed =
        runTask(qv::zenvik::api::account::getAccountSeed(main, ZcashWallet::sharedCoin()));
    const std::optional<qv::zenvik::Seed> seed =
        runTask(qv::zenvik::api::account::getAccountSeed(*rot, ZcashWallet::sharedCoin()));
    ASSERT_TRUE(mainSeed && seed);
    const qv::zenvik::Seed derived = ZcashTaddressRotation::seedForOffset(*mainSeed);
    EXPECT_EQ(seed->mnemonic, derived.mnemonic);
    EXPECT_EQ(seed->phrase, derived.phrase);

    // A new process finds it again by its seed instead of making another.
    ZcashTaddressRotation::resetProcessState();
    EXPECT_EQ(runTask(ZcashTaddressRotation::getRotationAccountForMainAccount(main)), rot);
    EXPECT_EQ(runTask(qv::zenvik::api::account::listAccounts(ZcashWallet::sharedCoin())).size(),
              accounts.size());

    // Five unused receive addresses wait; the first is shown, none is the account's own.
    runTask(ZcashTaddressRotation::_ensureLookahead(*rot));
    const QStringList all = runTask(ZcashTaddressRotation::allAddressesForAccount(main));
    EXPECT_GE(all.size(), 5);
    EXPECT_TRUE(runTask(ZcashTaddressRotation::usedAddressesForAccount(main)).isEmpty());
    EXPECT_EQ(runTask(ZcashTaddressRotation::addressForAccount(main)), all.front());
    EXPECT_FALSE(all.contains(wallet->zcashAddresses().transparentAddress.get()));
    for (const QString& address : all)
        EXPECT_TRUE(address.startsWith(QStringLiteral("tm"))) << address.toStdString();
    runTask(wallet->zcashAddresses().setAddressType(ZcashAddressType::transparentRotated));
    runTask(wallet->zcashAddresses().refreshRotationAddresses());
    EXPECT_EQ(wallet->zcashAddresses().address(), all.front());

    // A second wallet of the same phrase shares the companion account.
    const std::uint32_t twin =
        runTask(ZcashWallet::newAccount(1, QStringLiteral("twin"), QString(), kPhrase));
    EXPECT_EQ(runTask(ZcashTaddressRotation::getRotationAccountForMainAccount(twin)), rot);
    // An account the database does not hold: the engine's failure reaches the caller.
    EXPECT_NE(errorOf([] { runTask(ZcashTaddressRotation::getRotationAccountForMainAccount(9999)); }),
              QStringLiteral("no error"));

    // Another network's database numbers its accounts afresh: what was found in the first is forgotten.
    auto other = zcash(runTask(service.create(created(QStringLiteral("t"), kTwelve, 1), std::nullopt)));
    ASSERT_TRUE(qv::test::waitUntil([] { return ZcashTaddressRotation::backgroundRefreshes() == 0; }));
    const std::optional<std::uint32_t> otherRot =
        runTask(ZcashTaddressRotation::getRotationAccountForMainAccount(other->accountId()));
    ASSERT_TRUE(otherRot);
    const std::optional<qv::zenvik::Seed> otherSeed =
        runTask(qv::zenvik::api::account::getAccountSeed(*otherRot, ZcashWallet::sharedCoin()));
    const std::optional<qv::zenvik::Seed> otherMain =
        runTask(qv::zenvik::api::account::getAccountSeed(other->accountId(), ZcashWallet::sharedCoin()));
    ASSERT_TRUE(otherSeed && otherMain);
    EXPECT_EQ(otherSeed->phrase, ZcashTaddressRotation::seedForOffset(*otherMain).phrase);
}

TEST_F(ZcashWalletTest, NewPhrasesHaveTheRequestedLengthAndBirth) {
    struct Case {
        std::optional<int> length;
        int words;
    };
    int n = 0;
    for (const Case& c : {Case{24, 24}, Case{12, 12}, Case{std::nullopt, 12}}) {
        auto request = created(QStringLiteral("w%1").arg(n++));
        request->seedPhraseLength = c.length;
        auto wallet = zcash(runTask(service.create(request, std::nullopt)));
        EXPECT_EQ(wallet->seed().split(QLatin1Char(' ')).size(), c.words);
        EXPECT_EQ(runTask(wallet->getBirthHeight()), std::optional<std::uint32_t>(1))
            << "regtest is born at 1";
    }
    EXPECT_EQ(ZcashWallet::birthHeightForNetwork(ZcashNetwork::testnet), 1u);
    EXPECT_GT(ZcashWallet::birthHeightForNetwork(ZcashNetwork::mainnet), 3000000u);
}

TEST_F(ZcashWalletTest, TheBindingFileWinsOverTheAccountNamesAndMustHoldANumber) {
    runTask(ZcashWallet::initEngine(ZcashNetwork::regtest));
    const std::uint32_t first =
        runTask(ZcashWallet::newAccount(1, QStringLiteral("bob"), QString(), kPhrase));
    const std::uint32_t second =
        runTask(ZcashWallet::newAccount(1, QStringLiteral("carol"), QString(), kTwelve));
    auto info = record(QStringLiteral("bob"));
    info->network = QStringLiteral("regtest");
    // No file: the engine account of that name.
    EXPECT_EQ(runTask(ZcashWallet::getZcashAccountIdForName(QStringLiteral("bob"))), first);
    auto byName = zcash(runTask(ZcashWallet::open(QStringLiteral("bob"), info)));
    EXPECT_EQ(byName->accountId(), first);
    // The file wins even though an account bears the name.
    ZcashWallet::saveAccountId(QStringLiteral("bob"), second);
    EXPECT_EQ(QFile(ZcashWallet::bindingFilePath(QStringLiteral("bob"))).size(),
              QByteArray::number(second).size());
    EXPECT_EQ(runTask(ZcashWallet::open(QStringLiteral("bob"), info))->seed(), kTwelve);
    // A text that is no number.
    {
        QFile f(ZcashWallet::bindingFilePath(QStringLiteral("bob")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("two\n");
    }
    EXPECT_EQ(errorOf([&] { runTask(ZcashWallet::open(QStringLiteral("bob"), info)); }),
              QStringLiteral("accountId is null"));
    // Neither file nor account: the read's own error.
    auto nobody = record(QStringLiteral("nobody"));
    nobody->network = QStringLiteral("regtest");
    EXPECT_NE(errorOf([&] { runTask(ZcashWallet::open(QStringLiteral("nobody"), nobody)); }),
              QStringLiteral("no error"));
}

TEST_F(ZcashWalletTest, AnAccountWhoseKeysCannotBeReadHasNoSeedKeyOrPassphrase) {
    runTask(ZcashWallet::initEngine(ZcashNetwork::regtest));
    runTask(ZcashWallet::newAccount(1, QStringLiteral("bob"), QString(), kPhrase));
    auto info = record(QStringLiteral("bob"));
    info->network = QStringLiteral("regtest");
    // Bound to an account the engine does not hold: both reads fail.
    ZcashWallet::saveAccountId(QStringLiteral("bob"), 4242);
    auto wallet = zcash(runTask(ZcashWallet::open(QStringLiteral("bob"), info)));
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->accountId(), 4242u);
    EXPECT_EQ(wallet->seed(), QString());
    EXPECT_EQ(wallet->walletKeys().value(QStringLiteral("privateViewKey")), QString());
    EXPECT_EQ(wallet->walletKeysData().mnemonic, QString());
    EXPECT_EQ(wallet->walletKeysData().passphrase, QString());
}

TEST_F(ZcashWalletTest, TheKeysAreReadOnceAtOpenAndAgainAtTheStartOnlyWhenThatReadFailed) {
    auto made = zcash(runTask(service.create(created(QStringLiteral("k"), kPhrase, 2), std::nullopt)));
    EXPECT_EQ(made->keyReads(), 1) << "open and the wallet's start both read the seed";
    EXPECT_EQ(made->seed(), kPhrase);
    EXPECT_FALSE(made->walletKeys().value(QStringLiteral("privateViewKey")).isEmpty());

    auto info = record(QStringLiteral("lost"));
    info->network = QStringLiteral("regtest");
    ZcashWallet::saveAccountId(QStringLiteral("lost"), 4242);
    auto lost = zcash(runTask(ZcashWallet::open(QStringLiteral("lost"), info)));
    ASSERT_EQ(lost->keyReads(), 1);
    runTask(lost->init());
    EXPECT_EQ(lost->keyReads(), 2) << "a failed read is tried again at the start";
    EXPECT_EQ(lost->seed(), QString());
}

TEST_F(ZcashWalletTest, AWalletsCloseReturnsOnlyOnceTheBackgroundWorkItStartedHasEnded) {
    auto wallet = zcash(runTask(service.create(created(QStringLiteral("a"), kPhrase), std::nullopt)));
    ASSERT_TRUE(wallet);
    const std::uint32_t account = wallet->accountId();
    const std::weak_ptr<ZcashWallet> watched = wallet;
    // An unconfirmed transaction's history refresh and a disposable address refresh, both waiting on the
    // engine, the second on the first through the engine lock.
    ASSERT_TRUE(ZcashMempoolService::instance().onAccountsChanged);
    ZcashMempoolService::instance().onAccountsChanged({account});
    ZcashTaddressRotation::startUpdateCache(account);
    ASSERT_GE(wallet->backgroundWork(), 2);
    ASSERT_GE(ZcashTaddressRotation::backgroundRefreshes(), 1);
    runTask(wallet->close(false));
    // Ended, not abandoned: nothing is left to hold the wallet once the test lets it go.
    EXPECT_EQ(wallet->backgroundWork(), 0);
    EXPECT_EQ(ZcashTaddressRotation::backgroundRefreshes(), 0);
    EXPECT_FALSE(ZcashWallet::engineLock().isLocked());
    EXPECT_EQ(ZcashWallet::walletForAccount(account), nullptr);
    m_opened.clear();
    wallet.reset();
    EXPECT_TRUE(watched.expired());
    // Once closed, a change names no wallet and starts nothing.
    ZcashMempoolService::instance().onAccountsChanged({account});
    ZcashTaddressRotation::startUpdateCache(account);
    EXPECT_EQ(ZcashTaddressRotation::backgroundRefreshes(), 0);
    EXPECT_TRUE(qv::test::drainPostedEvents());
}

TEST_F(ZcashWalletTest, ThePassphraseOfAPhraseIsItsLastWordOnlyFor13Or25SingleSpacedWords) {
    const QString word = QStringLiteral("abandon");
    struct Case {
        int words;
        QString separator;
        bool carries;
    };
    for (const Case& c : {Case{13, " ", true}, Case{25, " ", true}, Case{24, " ", false},
                          Case{12, " ", false}, Case{14, " ", false}, Case{13, "  ", false}}) {
        QStringList words;
        for (int i = 0; i < c.words; ++i)
            words << word;
        EXPECT_EQ(ZcashWallet::phraseCarriesPassphrase(words.join(c.separator)), c.carries)
            << c.words << " words, separator \"" << c.separator.toStdString() << "\"";
    }
    // The older database's seeds.
    const ZenvikApiSeed from25 = ZenvikApiSeed::fromVantrelSeed(kPhrase + QStringLiteral(" secret"));
    EXPECT_EQ(from25.seed, kPhrase);
    EXPECT_EQ(from25.passphrase, QStringLiteral("secret"));
    const ZenvikApiSeed from13 = ZenvikApiSeed::fromVantrelSeed(kTwelve + QStringLiteral(" pass"));
    EXPECT_EQ(from13.seed, kTwelve);
    EXPECT_EQ(from13.passphrase, QStringLiteral("pass"));
    const ZenvikApiSeed from24 = ZenvikApiSeed::fromVantrelSeed(kPhrase);
    EXPECT_EQ(from24.seed, kPhrase);
    EXPECT_EQ(from24.passphrase, QString());
}

TEST_F(ZcashWalletTest, A25WordSeedKeepsAllWordsAsSeedAndItsLastAsPassphrase) {
    runTask(ZcashWallet::initEngine(ZcashNetwork::regtest));
    const QString phrase = kPhrase + QStringLiteral(" extra");
    // The engine takes 24 words and a passphrase; a wallet whose stored phrase has 25 words reads the
    // 25th as its passphrase.
    const std::uint32_t id =
        runTask(ZcashWallet::newAccount(1, QStringLiteral("dan"), QStringLiteral("extra"), kPhrase));
    ZcashWallet::saveAccountId(QStringLiteral("dan"), id);
    auto info = record(QStringLiteral("dan"));
    info->network = QStringLiteral("regtest");
    auto wallet = zcash(runTask(ZcashWallet::open(QStringLiteral("dan"), info)));
    EXPECT_EQ(wallet->seed(), kPhrase);
    EXPECT_EQ(wallet->passphrase(), QStringLiteral("extra")) << "24 words: the engine's stored passphrase";
    EXPECT_TRUE(ZcashWallet::phraseCarriesPassphrase(phrase));
}

TEST_F(ZcashWalletTest, RestoresRefuseBadSeedsKeysAndHardware) {
    struct SeedCase {
        QString seed;
        QString error;
    };
    for (const SeedCase& c :
         {SeedCase{QString(), QStringLiteral("Seed is missing")},
          SeedCase{QStringLiteral("abandon abandon"), QStringLiteral("Seed is not valid bip39")}}) {
        auto request = credentials<ZcashFromSeedWalletCredentials>(QStringLiteral("s"));
        request->seed = c.seed;
        request->height = 1;
        EXPECT_EQ(errorOf([&] { runTask(service.restoreFromSeed(request, std::nullopt)); }), c.error);
    }
    struct KeyCase {
        QString key;
        QString error;
    };
    const QString format = QStringLiteral("Key is not in secret-extended-key-main1 format");
    for (const KeyCase& c : {KeyCase{QString(), QStringLiteral("Key is required for wallet restoration")},
                             KeyCase{QStringLiteral("secret-extended-key-test1qqqqqqq"), format},
                             KeyCase{QStringLiteral("secret-extended-key-main1qqqAqqq"), format},
                             KeyCase{QStringLiteral(" secret-extended-key-main1qqqqqqq"), format},
                             KeyCase{QStringLiteral("secret-extended-key-main1"), format}}) {
        auto request = credentials<ZcashFromKeysWalletCredentials>(QStringLiteral("k"));
        request->privateKey = c.key;
        request->height = 1;
        EXPECT_EQ(errorOf([&] { runTask(service.restoreFromKeys(request, std::nullopt)); }), c.error)
            << c.key.toStdString();
    }
    EXPECT_EQ(errorOf([&] {
                  runTask(
                      service.restoreFromHardwareWallet(credentials<ZcashFromSeedWalletCredentials>("h")));
              }),
              QStringLiteral("Restoring a Zcash wallet from a hardware wallet is not yet supported!"));
    EXPECT_FALSE(QFileInfo::exists(typeDir() + QStringLiteral("/s")));
    EXPECT_FALSE(QFileInfo::exists(typeDir() + QStringLiteral("/k")));
}

TEST_F(ZcashWalletTest, RenameMovesTheDirectoryAndTheWalletsOwnFilesAndRemoveLeavesTheAccount) {
    auto a = zcash(runTask(service.create(created(QStringLiteral("a"), kPhrase), std::nullopt)));
    const std::uint32_t account = a->accountId();
    a->walletInfo()->save();
    const QString dir = typeDir() + QStringLiteral("/a");
    for (const char* other : {"a", "notes.txt"}) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(other));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("7");
    }
    EXPECT_TRUE(ZcashWalletService::isWalletExit(QStringLiteral("a")));
    // Onto an existing directory: refused, nothing moved.
    QDir().mkpath(typeDir() + QStringLiteral("/taken"));
    EXPECT_EQ(
        errorOf([&] { runTask(service.rename(QStringLiteral("a"), QString(), QStringLiteral("taken"))); }),
        QStringLiteral("Cannot rename wallet: \"taken\" already exists"));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/a.v2")));

    runTask(service.rename(QStringLiteral("a"), QString(), QStringLiteral("b")));
    const QString moved = typeDir() + QStringLiteral("/b");
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(QFileInfo::exists(moved + QStringLiteral("/b")));
    EXPECT_TRUE(QFileInfo::exists(moved + QStringLiteral("/b.v2")));
    EXPECT_TRUE(QFileInfo::exists(moved + QStringLiteral("/notes.txt")));
    EXPECT_EQ(WalletInfo::get(QStringLiteral("a"), WalletType::zcash), nullptr);
    auto renamed = WalletInfo::get(QStringLiteral("b"), WalletType::zcash);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->id, WalletBase::idFor(QStringLiteral("b"), WalletType::zcash));
    EXPECT_EQ(zcash(runTask(service.openWallet(QStringLiteral("b"), QString())))->accountId(), account);
    EXPECT_EQ(errorOf([&] { runTask(service.rename(QStringLiteral("a"), QString(), QStringLiteral("c"))); }),
              QStringLiteral("Wallet not found"));

    runTask(service.remove(QStringLiteral("b")));
    EXPECT_FALSE(QFileInfo::exists(moved));
    EXPECT_EQ(WalletInfo::get(QStringLiteral("b"), WalletType::zcash), nullptr);
    EXPECT_EQ(errorOf([&] { runTask(service.remove(QStringLiteral("b"))); }),
              QStringLiteral("Wallet not found"));
    // A new wallet of the same name is a new account; the old one stays in the engine.
    auto again = zcash(runTask(service.create(created(QStringLiteral("b"), kPhrase), std::nullopt)));
    EXPECT_NE(again->accountId(), account);
    bool oldKept = false;
    for (const auto& found : runTask(qv::zenvik::api::account::listAccounts(ZcashWallet::sharedCoin())))
        oldKept = oldKept || found.id == account;
    EXPECT_TRUE(oldKept);
}

TEST_F(ZcashWalletTest, ARenameCarriesTheBackupCopyAndARemoveChecksTheRecordThenTakesEveryFolder) {
    auto a = zcash(runTask(service.create(created(QStringLiteral("a"), kPhrase), std::nullopt)));
    const std::uint32_t account = a->accountId();
    a->walletInfo()->save();
    runTask(service.saveBackup(QStringLiteral("a")));
    const QString type = typeDir() + QLatin1Char('/');
    ASSERT_TRUE(QFileInfo::exists(type + QStringLiteral("a.backup/a.v2")));

    runTask(service.rename(QStringLiteral("a"), QString(), QStringLiteral("b")));
    // No copy is left under the old name, and the moved one binds the same account under the new.
    EXPECT_FALSE(QFileInfo::exists(type + QStringLiteral("a.backup")));
    EXPECT_FALSE(QFileInfo::exists(type + QStringLiteral("a")));
    EXPECT_FALSE(QFileInfo::exists(type + QStringLiteral("b.backup/a.v2")));
    QFile binding(type + QStringLiteral("b.backup/b.v2"));
    ASSERT_TRUE(binding.open(QIODevice::ReadOnly));
    EXPECT_EQ(binding.readAll().trimmed(), QByteArray::number(account));
    binding.close();
    EXPECT_EQ(zcash(runTask(service.openWallet(QStringLiteral("b"), QString())))->accountId(), account);

    // A name without a record: refused before anything is deleted.
    const QString ghost = type + QStringLiteral("ghost");
    ASSERT_TRUE(QDir().mkpath(ghost));
    {
        QFile f(ghost + QStringLiteral("/ghost.v2"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("3");
    }
    EXPECT_EQ(errorOf([&] { runTask(service.remove(QStringLiteral("ghost"))); }),
              QStringLiteral("Wallet not found"));
    EXPECT_TRUE(QFileInfo::exists(ghost + QStringLiteral("/ghost.v2")));

    // The wallet's own folder already gone: the backup copy goes with the record all the same.
    ASSERT_TRUE(qvfile::removeTree(type + QStringLiteral("b")));
    runTask(service.remove(QStringLiteral("b")));
    EXPECT_FALSE(QFileInfo::exists(type + QStringLiteral("b.backup")));
    EXPECT_EQ(WalletInfo::get(QStringLiteral("b"), WalletType::zcash), nullptr);
}

// Builds the older database as the older version left it.
void writeLegacyDatabase(const QString& path, const QString& seed, const QList<int>& heights) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec("CREATE TABLE accounts (id_account INTEGER PRIMARY KEY, name TEXT NOT NULL, seed TEXT, "
                   "aindex INTEGER NOT NULL, sk TEXT, ivk TEXT NOT NULL, address TEXT NOT NULL)"));
        ASSERT_TRUE(q.exec("CREATE TABLE transactions (id_tx INTEGER PRIMARY KEY, account INTEGER NOT NULL, "
                           "txid BLOB, height INTEGER NOT NULL)"));
        ASSERT_TRUE(q.prepare("INSERT INTO accounts VALUES (?, ?, ?, 0, 'sk', 'ivk', 'zs1')"));
        for (const auto& [id, name, phrase] : {std::tuple{1, QStringLiteral("other"), kTwelve},
                                               std::tuple{7, QStringLiteral("Old Zcash"), seed}}) {
            q.addBindValue(id);
            q.addBindValue(name);
            q.addBindValue(phrase);
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(q.prepare("INSERT INTO transactions (account, height) VALUES (?, ?)"));
        for (int height : heights) {
            q.addBindValue(7);
            q.addBindValue(height);
            ASSERT_TRUE(q.exec());
        }
        q.addBindValue(1); // another account's older transaction does not count
        q.addBindValue(5);
        ASSERT_TRUE(q.exec());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

TEST_F(ZcashWalletTest, OpeningAWalletOfTheOlderDatabaseMigratesItsAccountOnce) {
    const QString legacy = typeDir() + QStringLiteral("/zec.db");
    writeLegacyDatabase(legacy, kPhrase + QStringLiteral(" extra"), {3200000, 2900123});
    auto info = record(QStringLiteral("old"));
    info->save();
    QDir().mkpath(typeDir() + QStringLiteral("/old"));
    {
        QFile f(typeDir() + QStringLiteral("/old/old"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("7\n");
    }
    EXPECT_EQ(ZcashWalletService::legacyBirthHeight(legacy, 7), 2900123u);
    EXPECT_EQ(ZcashWalletService::legacyBirthHeight(legacy, 99),
              std::uint32_t(ZcashHeight::getBlockHeightByTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)))));
    const QByteArray before = qvfile::readWholeFile(legacy);

    auto wallet = zcash(runTask(service.openWallet(QStringLiteral("old"), QString())));
    EXPECT_TRUE(QFileInfo::exists(ZcashWallet::bindingFilePath(QStringLiteral("old"))));
    EXPECT_EQ(wallet->seed(), kPhrase);
    EXPECT_EQ(wallet->passphrase(), QStringLiteral("extra"));
    EXPECT_EQ(runTask(wallet->getBirthHeight()), std::optional<std::uint32_t>(2900123));
    EXPECT_EQ(qvfile::readWholeFile(legacy), before) << "the older database is only read";

    // Once bound, the older database is not read again.
    ASSERT_TRUE(QFile::remove(legacy));
    EXPECT_EQ(zcash(runTask(service.openWallet(QStringLiteral("old"), QString())))->accountId(),
              wallet->accountId());

    // A wallet whose older account is not in the database.
    writeLegacyDatabase(legacy, kPhrase, {});
    record(QStringLiteral("lost"))->save();
    QDir().mkpath(typeDir() + QStringLiteral("/lost"));
    {
        QFile f(typeDir() + QStringLiteral("/lost/lost"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("42");
    }
    EXPECT_EQ(errorOf([&] { runTask(service.openWallet(QStringLiteral("lost"), QString())); }),
              QStringLiteral("migration not finished (wallet name: lost not found)"));
}

TEST_F(ZcashWalletTest, AMigrationWhoseBindingWasNotStoredReusesItsAccountAndReadsOnlyItsOwnRow) {
    const QString legacy = typeDir() + QStringLiteral("/zec.db");
    writeLegacyDatabase(legacy, kPhrase + QStringLiteral(" extra"), {2900123});
    {
        // Another account's row that this wallet's migration has no need to read.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("broken"));
        db.setDatabaseName(legacy);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE accounts SET seed = NULL WHERE id_account = 1")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("broken"));
    record(QStringLiteral("old"))->save();
    QDir().mkpath(typeDir() + QStringLiteral("/old"));
    {
        QFile f(typeDir() + QStringLiteral("/old/old"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("7");
    }
    auto first = zcash(runTask(service.openWallet(QStringLiteral("old"), QString())));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->passphrase(), QStringLiteral("extra"));
    const std::uint32_t account = first->accountId();
    // The account was made but its binding never reached the disk: the next open migrates again.
    ASSERT_TRUE(QFile::remove(ZcashWallet::bindingFilePath(QStringLiteral("old"))));
    auto second = zcash(runTask(service.openWallet(QStringLiteral("old"), QString())));
    EXPECT_EQ(second->accountId(), account);
    EXPECT_EQ(QString::fromUtf8(qvfile::readWholeFile(ZcashWallet::bindingFilePath(QStringLiteral("old")))),
              QString::number(account));
    int named = 0;
    for (const auto& a : runTask(qv::zenvik::api::account::listAccounts(ZcashWallet::sharedCoin())))
        named += a.name == "old";
    EXPECT_EQ(named, 1) << "one engine account for the migrated wallet";
}

TEST_F(ZcashWalletTest, OpeningAnotherNetworkStopsTheWalletsOfTheFirst) {
    auto regtest = zcash(runTask(service.create(created(QStringLiteral("r"), kPhrase, 2), std::nullopt)));
    regtest->syncLoopActive = true;
    auto other = zcash(runTask(service.create(created(QStringLiteral("r2"), kTwelve, 2), std::nullopt)));
    EXPECT_EQ(ZcashWallet::openNetwork(), ZcashNetwork::regtest);

    auto testnet = zcash(runTask(service.create(created(QStringLiteral("t"), kPhrase, 1), std::nullopt)));
    EXPECT_EQ(ZcashWallet::openNetwork(), ZcashNetwork::testnet);
    EXPECT_TRUE(QFileInfo::exists(typeDir() + QStringLiteral("/zec.testnet.v2.db")));
    EXPECT_FALSE(regtest->syncLoopActive);
    EXPECT_TRUE(isSyncStatus<NotConnectedSyncStatus>(regtest->syncStatus.get()));
    EXPECT_FALSE(regtest->attachedToEngine());
    EXPECT_FALSE(other->attachedToEngine());
    EXPECT_TRUE(testnet->attachedToEngine());
    EXPECT_EQ(ZcashWallet::walletForAccount(testnet->accountId()), testnet);
    EXPECT_EQ(errorOf([&] { runTask(regtest->getBirthHeight()); }),
              QStringLiteral("The Zcash regtest database is not open: open the wallet again"));
    EXPECT_TRUE(testnet->zcashAddresses().transparentAddress.get().startsWith(QStringLiteral("tm")));
}

TEST_F(ZcashWalletTest, ASectionWaitingForTheLockWhileAnotherNetworkOpensFailsInsteadOfReadingIt) {
    auto regtest = zcash(runTask(service.create(created(QStringLiteral("r"), kPhrase, 2), std::nullopt)));
    // The lock is busy, so the regtest wallet's read waits; meanwhile the testnet database opens.
    std::optional<AsyncMutex::Lock> busy;
    runTask([&]() -> QCoro::Task<void> { busy.emplace(co_await ZcashWallet::engineLock().lock()); }());
    QString outcome;
    bool done = false;
    auto waiting = [](ZcashWallet* wallet, QString* outcome, bool* done) -> QCoro::Task<void> {
        try {
            const auto birth = co_await wallet->getBirthHeight();
            *outcome = birth ? QStringLiteral("birth %1").arg(*birth) : QStringLiteral("no account");
        } catch (const std::exception& e) {
            *outcome = QString::fromUtf8(e.what());
        }
        *done = true;
    }(regtest.get(), &outcome, &done);
    EXPECT_FALSE(done);
    runTask(ZcashWallet::initEngine(ZcashNetwork::testnet));
    ASSERT_EQ(ZcashWallet::openNetwork(), ZcashNetwork::testnet);
    busy.reset();
    ASSERT_TRUE(qv::test::waitUntil([&] { return done; }, 60000));
    EXPECT_EQ(outcome, QStringLiteral("The Zcash regtest database is not open: open the wallet again"));
    EXPECT_FALSE(ZcashWallet::engineLock().isLocked());
    // Back on its own network the wallet reads its own account again.
    runTask(ZcashWallet::initEngine(ZcashNetwork::regtest));
    EXPECT_EQ(runTask(regtest->getBirthHeight()), std::optional<std::uint32_t>(1));
}

TEST_F(ZcashWalletTest, EngineSectionsOpenEachNetworksDatabaseOnceAndAgainOnlyAfterASwitch) {
    const int before = ZcashWallet::databaseOpens();
    auto wallet = zcash(runTask(service.create(created(QStringLiteral("once"), kPhrase, 2), std::nullopt)));
    // The start and the first section.
    EXPECT_EQ(ZcashWallet::databaseOpens(), before + 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runTask(wallet->getBirthHeight()), std::optional<std::uint32_t>(1));
    runTask(wallet->updateTransactions());
    EXPECT_EQ(ZcashWallet::databaseOpens(), before + 2) << "a section opened the database again";

    // Another network's database, then back: each opens once more for the start and once for a section.
    auto testnet = zcash(runTask(service.create(created(QStringLiteral("t"), kTwelve, 1), std::nullopt)));
    EXPECT_EQ(ZcashWallet::databaseOpens(), before + 4);
    EXPECT_EQ(runTask(testnet->getBirthHeight()), std::optional<std::uint32_t>(1));
    runTask(ZcashWallet::initEngine(ZcashNetwork::regtest));
    EXPECT_EQ(runTask(wallet->getBirthHeight()), std::optional<std::uint32_t>(1));
    EXPECT_EQ(runTask(wallet->getBirthHeight()), std::optional<std::uint32_t>(1));
    EXPECT_EQ(ZcashWallet::databaseOpens(), before + 6);
}

TEST_F(ZcashWalletTest, AnotherInstallationOrPasswordInTheSameProcessOpensItsOwnDatabase) {
    auto first = zcash(runTask(service.create(created(QStringLiteral("a"), kPhrase, 2), std::nullopt)));
    const QString firstDatabase = ZcashWallet::getDbDataPath(ZcashNetwork::regtest);
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    closeAppDatabase();
    ASSERT_TRUE(qv::test::useAppDirectory(other.filePath(QStringLiteral("app"))));
    initDb();
    auto second = zcash(runTask(service.create(created(QStringLiteral("b"), kTwelve, 2), std::nullopt)));
    const QString secondDatabase = ZcashWallet::getDbDataPath(ZcashNetwork::regtest);
    ASSERT_NE(secondDatabase, firstDatabase);
    EXPECT_EQ(QString::fromStdString(ZcashWallet::sharedCoin().dbFilepath), secondDatabase);
    EXPECT_TRUE(QFileInfo::exists(secondDatabase));
    std::vector<std::string> names;
    for (const auto& account : runTask(qv::zenvik::api::account::listAccounts(ZcashWallet::sharedCoin())))
        names.push_back(account.name);
    // "b" and the companion account of its disposable addresses, named by its phrase's checksum.
    const std::vector<std::string> expected{"b", std::to_string(CRC32::compute(kTwelve))};
    EXPECT_EQ(names, expected) << "the first installation's database was written";
    EXPECT_FALSE(first->attachedToEngine());
    EXPECT_TRUE(second->attachedToEngine());
    EXPECT_EQ(runTask(second->getBirthHeight()), std::optional<std::uint32_t>(1));

    // A database opened with one password is not used on with another: the other one is tried.
    ZcashWallet::setPassword(QStringLiteral("another-password-of-32-characters"));
    EXPECT_NE(errorOf([&] { runTask(ZcashWallet::initEngine(ZcashNetwork::regtest)); }),
              QStringLiteral("no error"));
    ZcashWallet::setPassword(kPassword);
    runTask(ZcashWallet::initEngine(ZcashNetwork::regtest));
    EXPECT_EQ(runTask(second->getBirthHeight()), std::optional<std::uint32_t>(1));
}

TEST_F(ZcashWalletTest, AFailureInsideTheEngineLockReleasesItAndTheLockServesInOrder) {
    auto wallet = zcash(runTask(service.create(created(QStringLiteral("l"), kPhrase), std::nullopt)));
    // The new wallet's rotation refresh runs in the background until its scan finds no server.
    ASSERT_TRUE(qv::test::waitUntil([] { return ZcashTaddressRotation::backgroundRefreshes() == 0; }));
    EXPECT_FALSE(ZcashWallet::engineLock().isLocked());
    EXPECT_EQ(errorOf([&] {
                  runTask(wallet->runWithOwnCoin<int>([](Coin) -> QCoro::Task<int> {
                      throw std::runtime_error("inside");
                      co_return 0;
                  }));
              }),
              QStringLiteral("inside"));
    EXPECT_FALSE(ZcashWallet::engineLock().isLocked());
    const std::uint32_t account = wallet->accountId();
    EXPECT_EQ(runTask(wallet->runWithOwnCoin<std::uint32_t>(
                  [](Coin coin) -> QCoro::Task<std::uint32_t> { co_return coin.account; })),
              account);
    // Three sections asked for at once run one after the other in the order asked.
    std::vector<int> order;
    auto section = [&](int n) -> QCoro::Task<void> {
        co_await ZcashWallet::withSharedCoinLock<int>([&, n]() -> QCoro::Task<int> {
            order.push_back(n);
            (void)co_await qv::zenvik::api::account::listAccounts(ZcashWallet::sharedCoin());
            order.push_back(n);
            co_return n;
        });
    };
    runTask([&]() -> QCoro::Task<void> {
        auto a = section(1);
        auto b = section(2);
        auto c = section(3);
        co_await a;
        co_await b;
        co_await c;
    }());
    EXPECT_EQ(order, (std::vector<int>{1, 1, 2, 2, 3, 3}));
}

TEST(ZcashReceiveOptions, TextsOrderAndStoredNames) {
    const QString icons = QStringLiteral("assets/new-ui/address-type-picker-icons/zec/");
    struct Row {
        ZcashAddressType type;
        QString value, icon, description;
        bool common;
    };
    const QList<Row> rows{
        {ZcashAddressType::shieldedOrchard, "Shielded", "shielded.svg", "Default (Orchard)", true},
        {ZcashAddressType::shieldedSapling, "Legacy Shielded", "sapling.svg", "Sapling", false},
        {ZcashAddressType::unifiedType, "Unified", "unified.svg", "Compatible Shielded", true},
        {ZcashAddressType::transparentRotated, "Transparent", "transparent.svg", "Disposable", true},
        {ZcashAddressType::transparent, "Public", "public.svg", "Static & Transparent", false},
    };
    const QList<ZcashReceivePageOption> options = ZcashReceivePageOption::allOptionsFor(false);
    ASSERT_EQ(options.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(options[i].type, rows[i].type);
        EXPECT_EQ(options[i].value, rows[i].value);
        EXPECT_EQ(options[i].iconPath, icons + rows[i].icon);
        EXPECT_EQ(options[i].description, rows[i].description);
        EXPECT_EQ(options[i].isCommon, rows[i].common);
        EXPECT_FALSE(options[i].appendsAddressSuffix);
        EXPECT_EQ(ZcashReceivePageOption::typeFromString(ZcashReceivePageOption::typeToString(rows[i].type)),
                  rows[i].type);
        EXPECT_EQ(ZcashReceivePageOption::typeOfOption(options[i]), rows[i].type);
    }
    EXPECT_EQ(ZcashReceivePageOption::allOptionsFor(true).front().description,
              QStringLiteral("Default (Ironwood)"));
    EXPECT_EQ(ZcashReceivePageOption::fromType(ZcashAddressType::shieldedOrchard).description,
              QStringLiteral("Default (Orchard)"));
    EXPECT_EQ(ZcashReceivePageOption::typeToString(ZcashAddressType::transparentRotated),
              QStringLiteral("ZcashAddressType.transparentRotated"));
    for (const char* unknown : {"", "ZcashAddressType.ironwood", "transparent"})
        EXPECT_EQ(ZcashReceivePageOption::typeFromString(QString::fromLatin1(unknown)),
                  ZcashAddressType::shieldedOrchard);
    for (const char* placeholder : {"", "unknown addr.saddr", "unknown orchardAddress"})
        EXPECT_TRUE(ZcashWalletAddresses::isPlaceholderAddress(QString::fromLatin1(placeholder)));
    EXPECT_TRUE(ZcashWalletAddresses::isPlaceholderAddress(std::nullopt));
    EXPECT_FALSE(ZcashWalletAddresses::isPlaceholderAddress(QStringLiteral("unknownish")));
}

TEST_F(ZcashWalletTest, AddressesRetryEveryTwoSecondsUntilTheEngineAnswers) {
    auto wallet = zcash(runTask(service.create(created(QStringLiteral("x"), kPhrase, 2), std::nullopt)));
    const QString orchard = wallet->zcashAddresses().orchardAddress.get();
    (void)zcash(runTask(service.create(created(QStringLiteral("y"), kPhrase, 1), std::nullopt)));
    // The regtest database is no longer open: a fresh book of the regtest wallet cannot read.
    reactive::ManualScheduler clock;
    auto info = record(QStringLiteral("x"));
    ZcashWalletAddresses book(*wallet, info, &clock);
    runTask([]() -> QCoro::Task<void> { co_return; }());
    EXPECT_EQ(book.initFailures(), 1);
    EXPECT_EQ(book.orchardAddress.get(), QString()) << "nothing from the engine yet";
    EXPECT_EQ(book.address(), QStringLiteral("unknown orchardAddress"));
    runTask(book.setAddressType(ZcashAddressType::shieldedSapling));
    EXPECT_EQ(book.address(), QStringLiteral("unknown saplingAddress"));
    EXPECT_TRUE(ZcashWalletAddresses::isPlaceholderAddress(info->address)) << "a placeholder is never stored";
    const int failed = book.initFailures();
    clock.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(book.initFailures(), failed);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_GT(book.initFailures(), failed);
    // Back on the regtest database, the next retry succeeds.
    runTask(ZcashWallet::initEngine(ZcashNetwork::regtest));
    clock.advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(qv::test::waitUntil([&] { return !book.saplingAddress.get().isEmpty(); }, 60000));
    EXPECT_TRUE(book.saplingAddress.get().startsWith(QStringLiteral("zregtestsapling1")));
    EXPECT_EQ(book.orchardAddress.get(), orchard);
    const int settled = book.initFailures();
    clock.advance(std::chrono::milliseconds(10000));
    EXPECT_EQ(book.initFailures(), settled) << "no retry after a success";
}

TEST_F(ZcashWalletTest, AnAddressBookKeepsOneRetryLoopHoweverOftenItsReadIsAskedFor) {
    auto wallet = zcash(runTask(service.create(created(QStringLiteral("x"), kPhrase, 2), std::nullopt)));
    (void)zcash(runTask(service.create(created(QStringLiteral("y"), kPhrase, 1), std::nullopt)));
    reactive::ManualScheduler clock;
    ZcashWalletAddresses book(*wallet, record(QStringLiteral("x")), &clock);
    runTask([]() -> QCoro::Task<void> { co_return; }());
    ASSERT_EQ(book.initFailures(), 1);
    // The wallet's start and two changes of type ask again while the first read waits to retry.
    bool started = false;
    auto starting = [](ZcashWalletAddresses* b, bool* done) -> QCoro::Task<void> {
        co_await b->init();
        *done = true;
    }(&book, &started);
    runTask(book.setAddressType(ZcashAddressType::shieldedSapling));
    runTask(book.setAddressType(ZcashAddressType::unifiedType));
    EXPECT_EQ(book.initFailures(), 1) << "no read of its own for a later ask";
    EXPECT_FALSE(started);
    for (int turn = 2; turn <= 4; ++turn) {
        clock.advance(ZcashWalletAddresses::kInitRetry);
        EXPECT_EQ(book.initFailures(), turn) << "one retry every two seconds";
    }
    runTask(ZcashWallet::initEngine(ZcashNetwork::regtest));
    clock.advance(ZcashWalletAddresses::kInitRetry);
    ASSERT_TRUE(qv::test::waitUntil([&] { return started; }, 60000))
        << "the waiting start ends with the read";
    EXPECT_TRUE(book.unifiedAddress.get().startsWith(QStringLiteral("uregtest1")));
    EXPECT_EQ(book.address(), book.unifiedAddress.get());
    const int settled = book.initFailures();
    clock.advance(std::chrono::milliseconds(10000));
    EXPECT_EQ(book.initFailures(), settled);
}

// A second installation restored from the same phrase, in a process of its own.
TEST_F(ZcashWalletTest, DISABLED_RestoreInASecondInstallation) {
    auto request = credentials<ZcashFromSeedWalletCredentials>(QStringLiteral("again"));
    request->seed = kPhrase;
    request->height = 1;
    request->zcashNetwork = 2;
    auto wallet = zcash(runTask(service.restoreFromSeed(request, std::nullopt)));
    ZcashWalletAddresses& book = wallet->zcashAddresses();
    QFile out(qEnvironmentVariable("QV_ZCASH_ADDRESSES_OUT"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringList{book.transparentAddress.get(), book.saplingAddress.get(), book.orchardAddress.get(),
                          book.unifiedAddress.get()}
                  .join('\n')
                  .toUtf8());
}

TEST_F(ZcashWalletTest, ASecondInstallationRestoredFromThePhraseShowsTheSameAddresses) {
    auto wallet = zcash(runTask(service.create(created(QStringLiteral("first"), kPhrase, 2), std::nullopt)));
    ZcashWalletAddresses& book = wallet->zcashAddresses();
    QTemporaryDir second;
    ASSERT_TRUE(second.isValid());
    const QString out = second.filePath(QStringLiteral("addresses.txt"));
    ASSERT_TRUE(
        qv::test::runChildTest(QStringLiteral("ZcashWalletTest.DISABLED_RestoreInASecondInstallation"),
                               {{"QV_ZCASH_CHILD_APP", second.filePath(QStringLiteral("app"))},
                                {"HOME", second.path()},
                                {"QV_ZCASH_ADDRESSES_OUT", out}}));
    EXPECT_EQ(QString::fromUtf8(qvfile::readWholeFile(out)),
              QStringList({book.transparentAddress.get(), book.saplingAddress.get(),
                           book.orchardAddress.get(), book.unifiedAddress.get()})
                  .join('\n'));
    EXPECT_FALSE(QFileInfo::exists(typeDir() + QStringLiteral("/again")))
        << "the child wrote into its own installation only";
}

} // namespace
