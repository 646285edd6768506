// The Monero wallet service over the built library: creating, opening (with its retries), restoring,
// removing, renaming and reading seeds, with monero-wallet-rpc as the independent reader of the seeds and
// keys we show.

#include "monero_engine_fixture.h"

#include "core/derivation_info.h"
#include "core/monero_keys_credentials.h"
#include "core_services/block_heights.h"
#include "core_services/monero_wallet_files.h"
#include "monero_regtest.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "scripted_trezor_monero.h"
#include "wait_until.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_ledger.h"
#include "wallets/monero/monero_wallet_keys.h"
#include "wallets/monero/monero_wallet_manager.h"
#include "wallets/monero/monero_wallet_service.h"

#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvcommon/monero_mnemonic.h>
#include <qvreactive/scheduler.h>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include <map>

using namespace qv;
using namespace qv::monero;

namespace {

// The first seed of the published polyseed vectors, and its birthday's Unix time.
constexpr const char* kPolyseed =
    "raven tail swear infant grief assist regular lamp duck valid someone little harsh "
    "puppy airport language";
constexpr const char* kBip39 = "legal winner thank year wave sausage worth useful legal winner thank yellow";
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1760000000, Qt::UTC);

std::map<QString, QByteArray> filesUnder(const QString& dir) {
    std::map<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files[QDir(dir).relativeFilePath(path)] = file.readAll();
    }
    return files;
}

QStringList namesUnder(const QString& dir) {
    QStringList names;
    for (const auto& [name, bytes] : filesUnder(dir))
        names << name;
    return names;
}

QString primaryAddress(void* wallet) {
    return takeText(DRAZMEL(MONERO_Wallet_address)(wallet, 0, 0));
}

// The main-network address of two public keys: prefix 18, the keys, four bytes of their Keccak-256, in
// Monero's Base58 of 8-byte blocks (11 characters each, 7 for the last 5 bytes).
QString mainAddress(const QString& publicSpend, const QString& publicView) {
    qvcommon::Bytes data{0x12};
    for (const QString& key : {publicSpend, publicView}) {
        const qvcommon::Bytes bytes = qvcommon::fromHex(key.toStdString());
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    const auto hash = qvcommon::keccak256(data);
    data.insert(data.end(), hash.begin(), hash.begin() + 4);
    static const char* kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += 8) {
        const std::size_t size = std::min<std::size_t>(8, data.size() - at);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = value << 8 | data[at + i];
        const std::size_t width = size == 8 ? 11 : 7; // only the 5-byte tail is short here
        std::string block(width, kAlphabet[0]);
        for (std::size_t i = width; i-- > 0 && value > 0; value /= 58)
            block[i] = kAlphabet[static_cast<int>(value % 58)];
        out += block;
    }
    return QString::fromStdString(out);
}

// A Ledger connection no command reaches in these tests.
class IdleLedger : public LedgerConnection {
protected:
    QCoro::Task<qvcommon::Bytes> exchange(qvcommon::Bytes) override {
        throw std::runtime_error("no command was expected");
        co_return qvcommon::Bytes{};
    }
    void close() override {}
};

class MoneroServiceTest : public monero_engine_test::MoneroEngineTest {
protected:
    void SetUp() override {
        MoneroEngineTest::SetUp();
        MoneroWalletService::Options options;
        options.clock = [] { return kNow; };
        options.engine.scheduler = &m_scheduler;
        m_service = std::make_unique<MoneroWalletService>(nullptr, options);
    }
    void TearDown() override {
        m_engines.clear();
        m_service.reset();
        MoneroEngineTest::TearDown();
    }

    template <class C> std::shared_ptr<C> credentials(const QString& name, const QString& password = "pw") {
        auto c = std::make_shared<C>();
        c->name = name;
        c->password = password;
        c->walletInfo = info(name);
        c->walletInfo->save();
        return c;
    }
    std::shared_ptr<WalletBase> keep(std::shared_ptr<WalletBase> engine) {
        m_engines.push_back(engine);
        return engine;
    }
    std::shared_ptr<WalletBase> createNew(const QString& name, SeedType type,
                                          const QString& passphrase = {}) {
        auto c = credentials<MoneroNewWalletCredentials>(name);
        c->seedType = type;
        if (!passphrase.isEmpty())
            c->passphrase = passphrase;
        return keep(test::runTask(m_service->create(c, std::nullopt)));
    }
    std::shared_ptr<WalletBase> restoreSeed(const QString& name, const QString& mnemonic,
                                            const QString& passphrase = {}, std::optional<int> height = 1) {
        auto c = credentials<MoneroRestoreWalletFromSeedCredentials>(name);
        c->mnemonic = mnemonic;
        c->height = height;
        if (!passphrase.isEmpty())
            c->passphrase = passphrase;
        return keep(test::runTask(m_service->restoreFromSeed(c, std::nullopt)));
    }
    // As after a restart: every native wallet closed with its files stored, none current.
    void closeEverything() {
        m_engines.clear();
        qv::test::waitUntil([] { return !coinsMutex().isLocked() && !txHistoryMutex().isLocked(); });
        for (auto& [path, wallet] : openedWalletsByPath())
            DRAZMEL(MONERO_WalletManager_closeWallet)(walletManager(), wallet, true);
        openedWalletsByPath().clear();
        setCurrentWallet(nullptr);
    }
    QString dirOf(const QString& name) { return pathForWalletDir(name, WalletType::monero); }
    // Without making the directory, as pathForWallet would.
    QString pathOf(const QString& name) {
        return pathForWalletTypeDir(WalletType::monero) + "/" + name + "/" + name;
    }

    reactive::ManualScheduler m_scheduler;
    std::unique_ptr<MoneroWalletService> m_service;
    std::vector<std::shared_ptr<WalletBase>> m_engines;
};

TEST_F(MoneroServiceTest, EachSeedTypeCreatesItsWalletAndShowsItsSeed) {
    createNew("legacy", SeedType::legacy);
    void* legacy = currentWallet();
    EXPECT_EQ(openedWalletsByPath().at(pathOf("legacy")), legacy);
    const QString legacySeed = getSeed();
    EXPECT_EQ(legacySeed.split(' ').size(), 25);
    EXPECT_TRUE(qvcommon::monero_mnemonic::isValid(legacySeed.toStdString()));

    createNew("poly", SeedType::polyseed);
    void* poly = currentWallet();
    EXPECT_NE(poly, legacy);
    EXPECT_EQ(getSeed().split(' ').size(), 16);
    // Made 48 hours before now, as far as the chain can tell.
    EXPECT_EQ(DRAZMEL(MONERO_Wallet_getRefreshFromBlockHeight)(poly),
              static_cast<uint64_t>(getMoneroHeigthByDate(kNow.addSecs(-48 * 3600))));

    createNew("bip", SeedType::bip39);
    void* bip = currentWallet();
    const QString mnemonic = getCacheAttribute(bip, kBip39SeedAttribute);
    EXPECT_EQ(mnemonic.split(' ').size(), 12);
    EXPECT_EQ(getSeed(), mnemonic);
    // Its legacy words are the reduction of the BIP-39 key.
    const auto expected = qvcommon::monero_mnemonic::legacySeedFromBip39(mnemonic.toStdString());
    EXPECT_EQ(getSeedLegacy(), QString::fromUtf8(expected.data(), static_cast<qsizetype>(expected.size())));
}

TEST_F(MoneroServiceTest, APolyseedLanguageOfNoListFailsTheCreation) {
    auto c = credentials<MoneroNewWalletCredentials>("x");
    c->seedType = SeedType::polyseed;
    c->language = "Klingon";
    EXPECT_THROW(test::runTask(m_service->create(c, std::nullopt)), WalletCreationException);
    EXPECT_EQ(currentWallet(), nullptr);
}

TEST_F(MoneroServiceTest, OpeningACachedWalletMakesItCurrentWithoutTouchingAnyFile) {
    createNew("a", SeedType::legacy);
    void* a = currentWallet();
    createNew("b", SeedType::legacy);
    void* b = currentWallet();
    const auto before = filesUnder(dirOf("b"));
    keep(test::runTask(m_service->openWallet("a", "pw")));
    EXPECT_EQ(currentWallet(), a);
    EXPECT_EQ(openedWalletsByPath().size(), 2u);
    EXPECT_EQ(openedWalletsByPath().at(pathOf("b")), b);
    // The previous wallet was not stored in the background.
    EXPECT_EQ(filesUnder(dirOf("b")), before);
}

TEST_F(MoneroServiceTest, AWrongPasswordFailsAndChangesNoByteOfAnyFile) {
    createNew("w", SeedType::polyseed);
    test::runTask(backupWalletFiles("w"));
    closeEverything();
    const auto before = filesUnder(dirOf("w"));
    ASSERT_TRUE(before.count("#_w.keys"));
    EXPECT_THROW(test::runTask(m_service->openWallet("w", "wrong")), WalletOpeningException);
    EXPECT_EQ(filesUnder(dirOf("w")), before);
    EXPECT_EQ(currentWallet(), nullptr);
    EXPECT_TRUE(openedWalletsByPath().empty());

    // The right password opens them as they were, with the polyseed the wallet was made from.
    keep(test::runTask(m_service->openWallet("w", "pw")));
    EXPECT_EQ(getSeed().split(' ').size(), 16);
}

TEST_F(MoneroServiceTest, AFailedOpenSetsTheFilesAsideThenRetriesFromTheCopiesAndWithoutTheCache) {
#if defined(__SANITIZE_ADDRESS__)
    // The library's archive reader sizes a buffer from the damaged bytes (0x7878...): a normal build
    // throws bad_alloc, which the library handles, but the sanitizer's allocator ends the process.
    GTEST_SKIP() << "the damaged cache makes the library ask for exabytes, fatal under AddressSanitizer";
#endif
    createNew("w", SeedType::legacy);
    const QString address = primaryAddress(currentWallet());
    // The copies of the files this library writes, the cache and the keys, are all a retry needs.
    test::runTask(backupWalletFiles("w"));
    ASSERT_FALSE(QFileInfo::exists(pathOf("w") + ".address.txt"));
    closeEverything();

    // A cache that does not load: the copies are put back, the damaged cache kept aside.
    const QString cache = pathOf("w");
    const auto writeGarbage = [](const QString& file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, 'x'));
    };
    writeGarbage(cache);
    keep(test::runTask(m_service->openWallet("w", "pw")));
    EXPECT_EQ(primaryAddress(currentWallet()), address);
    const QStringList setAside =
        QDir(dirOf("w")).entryList({QStringLiteral("w.failed-open-restored-*")}, QDir::Files);
    ASSERT_EQ(setAside.size(), 1) << setAside.join(", ").toStdString();
    QFile kept(dirOf("w") + "/" + setAside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(4096, 'x'));
    closeEverything();

    // The copy is damaged too: the second try fails, the cache is set aside and the keys alone open it.
    writeGarbage(cache);
    writeGarbage(backupFileName(cache));
    keep(test::runTask(m_service->openWallet("w", "pw")));
    EXPECT_EQ(primaryAddress(currentWallet()), address);
    EXPECT_FALSE(
        QDir(dirOf("w")).entryList({QStringLiteral("w.failed-open-cache-*")}, QDir::Files).isEmpty());
}

TEST_F(MoneroServiceTest, AnOpenWithoutARecordFailsAsWalletNotFound) {
    createNew("w", SeedType::legacy);
    closeEverything();
    WalletInfo::delete_(*WalletInfo::get("w", WalletType::monero));
    EXPECT_THROW(test::runTask(m_service->openWallet("w", "pw")), WalletNotFoundException);
    // The wallet it opened on the way is closed again: neither kept nor current.
    EXPECT_TRUE(openedWalletsByPath().empty());
    EXPECT_EQ(currentWallet(), nullptr);
}

TEST_F(MoneroServiceTest, KeysRestoresMakeTheWalletOfTheKeysAndAMismatchedViewKeyLeavesOnlyTheFinalFiles) {
    // Two wallets' keys: the spend key of one and the view key of the other belong to no single seed.
    createNew("a", SeedType::legacy);
    void* a = currentWallet();
    const QString spendA = takeText(DRAZMEL(MONERO_Wallet_secretSpendKey)(a));
    const QString viewA = takeText(DRAZMEL(MONERO_Wallet_secretViewKey)(a));
    const QString addressA = primaryAddress(a);
    const QString publicSpendA = takeText(DRAZMEL(MONERO_Wallet_publicSpendKey)(a));
    createNew("b", SeedType::legacy);
    const QString viewB = takeText(DRAZMEL(MONERO_Wallet_secretViewKey)(currentWallet()));
    ASSERT_EQ(mainAddress(publicSpendA, takeText(DRAZMEL(MONERO_Wallet_publicViewKey)(a))), addressA);
    const QString mixedAddress =
        mainAddress(publicSpendA, takeText(DRAZMEL(MONERO_Wallet_publicViewKey)(currentWallet())));

    struct Case {
        const char* name;
        QString spend;
        QString view;
        bool viewOnly;
    };
    for (const Case& c : std::vector<Case>{{"matching", spendA, viewA, false},
                                           {"viewonly", QString(), viewA, true},
                                           {"mismatched", spendA, viewB, false}}) {
        const bool mixed = std::string(c.name) == "mismatched";
        auto creds = credentials<MoneroRestoreWalletFromKeysCredentials>(c.name);
        creds->spendKey = c.spend;
        creds->viewKey = c.view;
        creds->address = mixed ? mixedAddress : addressA;
        creds->height = 1;
        keep(test::runTask(m_service->restoreFromKeys(creds, std::nullopt)));
        void* w = currentWallet();
        EXPECT_EQ(openedWalletsByPath().at(pathOf(c.name)), w) << c.name;
        EXPECT_EQ(takeText(DRAZMEL(MONERO_Wallet_secretViewKey)(w)), c.view) << c.name;
        EXPECT_EQ(isViewOnlyBySpendKey(w), c.viewOnly) << c.name;
        // A view-only wallet gets no background sync set up.
        if (c.viewOnly) {
            EXPECT_EQ(DRAZMEL(MONERO_Wallet_getBackgroundSyncType)(w), 0);
        }
        EXPECT_EQ(DRAZMEL(MONERO_Wallet_getRefreshFromBlockHeight)(w), 1u) << c.name;
        EXPECT_EQ(primaryAddress(w), mixed ? mixedAddress : addressA) << c.name;
    }
    // Only the wallet made from all three keys has files; the deterministic one left none behind.
    const QStringList names = namesUnder(dirOf("mismatched"));
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith("mismatched")) << name.toStdString();
    EXPECT_TRUE(names.contains("mismatched.keys"));
    EXPECT_EQ(takeText(DRAZMEL(MONERO_Wallet_secretSpendKey)(currentWallet())), spendA);
}

TEST_F(MoneroServiceTest, KeysRestoredHereAndInMoneroWalletRpcAreTheSameWalletWithTheSameBalance) {
    // The keys of the premined chain's wallet, read from its seed's wallet.
    restoreSeed("seed", monero_engine_test::kWords);
    const QString spend = takeText(DRAZMEL(MONERO_Wallet_secretSpendKey)(currentWallet()));
    const QString view = takeText(DRAZMEL(MONERO_Wallet_secretViewKey)(currentWallet()));

    qv::test::MoneroTempDir nodeDir;
    qv::test::MoneroRegtest node(nodeDir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    qv::test::MoneroWalletRpc rpc(nodeDir.path(), node.rpcAddress());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    const QByteArray daemon = QByteArray::fromStdString(node.rpcAddress());
    const std::uint64_t tip = node.rpc("get_block_count")["count"];

    for (const bool viewOnly : {false, true}) {
        SCOPED_TRACE(viewOnly ? "view-only" : "full");
        const std::string name = viewOnly ? "view" : "full";
        auto creds = credentials<MoneroRestoreWalletFromKeysCredentials>(QString::fromStdString(name));
        creds->spendKey = viewOnly ? QString() : spend;
        creds->viewKey = view;
        creds->address = monero_engine_test::kAddress;
        creds->height = 0;
        keep(test::runTask(m_service->restoreFromKeys(creds, std::nullopt)));
        void* w = currentWallet();
        ASSERT_TRUE(monero_engine_test::synchronise(w, daemon, tip));
        DRAZMEL(MONERO_Wallet_pauseRefresh)(w);

        nlohmann::json keys = {{"filename", name},
                               {"address", monero_engine_test::kAddress},
                               {"viewkey", view.toStdString()},
                               {"password", ""},
                               {"restore_height", 0}};
        if (!viewOnly)
            keys["spendkey"] = spend.toStdString();
        rpc.rpc("generate_from_keys", keys);
        rpc.rpc("refresh", {{"start_height", 0}});
        EXPECT_EQ(primaryAddress(w).toStdString(), rpc.rpc("get_address")["address"].get<std::string>());
        const auto there = rpc.rpc("get_balance");
        EXPECT_EQ(DRAZMEL(MONERO_Wallet_balance)(w, 0), there["balance"].get<std::uint64_t>());
        EXPECT_GT(DRAZMEL(MONERO_Wallet_balance)(w, 0), 0u);
        EXPECT_EQ(isViewOnlyBySpendKey(w), viewOnly);
        rpc.rpc("close_wallet");
    }
}

TEST_F(MoneroServiceTest, SeedRestoresGiveTheWalletsTheIndependentWalletFinds) {
    qv::test::MoneroTempDir rpcDir;
    qv::test::MoneroWalletRpc rpc(rpcDir.path());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    const auto rpcAddress = [&](const std::string& file, const QString& seed,
                                const std::string& offset = {}) {
        rpc.rpc("restore_deterministic_wallet", {{"filename", file},
                                                 {"password", ""},
                                                 {"seed", seed.toStdString()},
                                                 {"seed_offset", offset},
                                                 {"restore_height", 0}});
        const std::string address = rpc.rpc("get_address")["address"];
        rpc.rpc("close_wallet");
        return QString::fromStdString(address);
    };

    // Legacy: the seed of the monero-wallet-rpc fixture wallet.
    restoreSeed("legacy", monero_engine_test::kWords);
    EXPECT_EQ(primaryAddress(currentWallet()), monero_engine_test::kAddress);
    EXPECT_EQ(getSeed(), monero_engine_test::kWords);

    // BIP-39: the words we show for it restore the same wallet elsewhere; another passphrase, another one.
    restoreSeed("bip", kBip39);
    void* bip = currentWallet();
    EXPECT_EQ(getCacheAttribute(bip, kBip39SeedAttribute), kBip39);
    EXPECT_EQ(getSeed(), kBip39);
    EXPECT_EQ(rpcAddress("bip", getSeedLegacy()), primaryAddress(bip));
    const auto derivation = WalletInfo::get("bip", WalletType::monero)->getDerivationInfo();
    EXPECT_EQ(derivation->derivationType, DerivationType::bip39);
    EXPECT_EQ(derivation->derivationPath, QString("m/44'/128'/0'/0/0"));
    restoreSeed("bip-pass", kBip39, "TREZOR");
    EXPECT_NE(primaryAddress(currentWallet()), primaryAddress(bip));
    EXPECT_EQ(getCacheAttribute(currentWallet(), kPassphraseAttribute), "TREZOR");
    // Its legacy words carry the passphrase as their offset.
    EXPECT_EQ(rpcAddress("bip-pass", getSeedLegacy(), "TREZOR"), primaryAddress(currentWallet()));

    // Words out of order do not verify.
    QStringList swapped = QString(monero_engine_test::kWords).split(' ');
    std::swap(swapped[0], swapped[1]);
    try {
        restoreSeed("bad", swapped.join(' '));
        ADD_FAILURE() << "a seed out of order restored";
    } catch (const WalletRestoreFromSeedException& e) {
        EXPECT_EQ(e.message(),
                  "Seed verification failed, please make sure you entered the correct seed with the "
                  "correct words order");
    }
}

TEST_F(MoneroServiceTest, PolyseedRestoresEncryptedOrThroughTheOffset) {
    restoreSeed("plain", kPolyseed);
    void* plain = currentWallet();
    EXPECT_EQ(getSeed(), kPolyseed);

    // The same seed encrypted with a passphrase: restored with it, it is the plain seed's wallet.
    qvcommon::polyseed::Seed seed;
    const qvcommon::polyseed::Language* english = nullptr;
    ASSERT_EQ(qvcommon::polyseed::Seed::decode(kPolyseed, 0, seed, &english), qvcommon::polyseed::Status::Ok);
    ASSERT_TRUE(seed.crypt("pepper"));
    const auto encrypted = seed.encode(*english, 0);
    const QString encryptedPhrase =
        QString::fromUtf8(encrypted.data(), static_cast<qsizetype>(encrypted.size()));
    restoreSeed("encrypted", encryptedPhrase, "pepper");
    EXPECT_EQ(primaryAddress(currentWallet()), primaryAddress(plain));
    // Shown as its owner wrote it down: encrypted with the passphrase.
    EXPECT_EQ(getSeed(), encryptedPhrase);

    // The plain seed with a passphrase: the passphrase is the offset, another wallet.
    restoreSeed("offset", kPolyseed, "pepper");
    EXPECT_NE(primaryAddress(currentWallet()), primaryAddress(plain));
    EXPECT_EQ(getCacheAttribute(currentWallet(), kPassphraseAttribute), "pepper");
}

TEST_F(MoneroServiceTest, ALedgerWalletOpensOnlyWithItsDeviceConnectedAndClosingDisconnectsIt) {
    createNew("w", SeedType::legacy);
    closeEverything();
    const std::shared_ptr<WalletInfo> record = WalletInfo::get("w", WalletType::monero);
    ASSERT_TRUE(record);
    record->hardwareWalletType = HardwareWalletType::ledger;
    record->save();
    const auto before = filesUnder(dirOf("w"));
    EXPECT_THROW(test::runTask(m_service->openWallet("w", "pw")), HardwareWalletNotConnectedException);
    EXPECT_EQ(filesUnder(dirOf("w")), before);
    EXPECT_TRUE(openedWalletsByPath().empty());

    auto connection = std::make_shared<IdleLedger>();
    ledger::enableLedgerExchange(connection);
    auto engine = keep(test::runTask(m_service->openWallet("w", "pw")));
    EXPECT_EQ(ledger::deviceConnection(), connection);
    test::runTask(engine->close(false));
    EXPECT_TRUE(connection->isDisconnected());
    EXPECT_FALSE(ledger::relayRegistered());
    EXPECT_EQ(ledger::deviceConnection(), nullptr);
}

TEST_F(MoneroServiceTest, HardwareRestores) {
    createNew("source", SeedType::legacy);
    void* source = currentWallet();
    MoneroWatchCredentials watch{takeText(DRAZMEL(MONERO_Wallet_secretViewKey)(source)),
                                 primaryAddress(source)};
    auto trezor = std::make_shared<qv::test::ScriptedTrezorMonero>(watch);

    auto c = credentials<MoneroRestoreWalletFromHardwareCredentials>("trezor");
    c->hardwareWalletService = std::make_shared<MoneroTrezorService>(trezor);
    c->passphrase = "device passphrase";
    c->height = 1;
    keep(test::runTask(m_service->restoreFromHardwareWallet(c)));
    EXPECT_EQ(trezor->watchRequests, 1);
    EXPECT_EQ(primaryAddress(currentWallet()), watch.address);
    EXPECT_TRUE(isViewOnlyBySpendKey(currentWallet()));
    EXPECT_EQ(getCacheAttribute(currentWallet(), kPassphraseAttribute), "device passphrase");

    // A Ledger restore fails with the library's own error, passed on; the relay carries the library's
    // commands over the service's connection first.
    void* before = currentWallet();
    auto ledger = credentials<MoneroRestoreWalletFromHardwareCredentials>("ledger");
    auto connection = std::make_shared<IdleLedger>();
    ledger->hardwareWalletService = std::make_shared<MoneroLedgerService>(connection);
    try {
        test::runTask(m_service->restoreFromHardwareWallet(ledger));
        ADD_FAILURE() << "a Ledger wallet was made without a device";
    } catch (const WalletRestoreFromSeedException& e) {
        EXPECT_TRUE(e.message().contains("Ledger")) << e.message().toStdString();
    }
    EXPECT_EQ(currentWallet(), before);
    EXPECT_FALSE(openedWalletsByPath().count(pathOf("ledger")));
    EXPECT_TRUE(ledger::relayRegistered());
    EXPECT_EQ(ledger::deviceConnection(), connection);
    ledger::disableLedgerExchange();

    struct Row {
        std::optional<HardwareWalletType> type;
        bool required;
    };
    for (const Row& row : {Row{HardwareWalletType::ledger, true}, Row{HardwareWalletType::trezor, false},
                           Row{std::nullopt, false}}) {
        auto record = WalletInfo::get("trezor", WalletType::monero);
        record->hardwareWalletType = row.type;
        record->save();
        EXPECT_EQ(m_service->requireHardwareWalletConnection("trezor"), row.required);
    }
    EXPECT_FALSE(m_service->requireHardwareWalletConnection("no such wallet"));
}

TEST_F(MoneroServiceTest, GetSeedsReadsAnotherWalletWithoutChangingTheCurrentOne) {
    // A wallet whose native wallet is closed, as after a restart.
    createNew("other", SeedType::polyseed);
    const QString seed = getSeed();
    closeEverything();

    createNew("current", SeedType::legacy);
    void* current = currentWallet();
    EXPECT_EQ(test::runTask(m_service->getSeeds("other", "pw", WalletType::monero)), seed);
    EXPECT_EQ(currentWallet(), current);
    EXPECT_FALSE(openedWalletsByPath().count(pathOf("other")));
    // Any failure is the empty text, still without changing the current wallet.
    EXPECT_EQ(test::runTask(m_service->getSeeds("other", "wrong", WalletType::monero)), QString());
    EXPECT_EQ(test::runTask(m_service->getSeeds("missing", "pw", WalletType::monero)), QString());
    EXPECT_EQ(currentWallet(), current);
    // A wallet that is open is read where it is.
    EXPECT_EQ(test::runTask(m_service->getSeeds("current", "pw", WalletType::monero)), getSeed());
}

TEST_F(MoneroServiceTest, RemoveClosesTheWalletDeletesItsDirectoryAndItsRecord) {
    createNew("gone", SeedType::polyseed);
    test::runTask(m_service->remove("gone"));
    EXPECT_EQ(currentWallet(), nullptr);
    EXPECT_FALSE(openedWalletsByPath().count(pathOf("gone")));
    EXPECT_FALSE(QFileInfo::exists(pathForWalletTypeDir(WalletType::monero) + "/gone"));
    EXPECT_EQ(WalletInfo::get("gone", WalletType::monero), nullptr);

    // Without a record the directory still goes before "Wallet not found".
    QDir().mkpath(dirOf("orphan"));
    QFile stray(dirOf("orphan") + "/orphan.keys");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    try {
        test::runTask(m_service->remove("orphan"));
        ADD_FAILURE() << "removed a wallet without a record";
    } catch (const WalletNotFoundException& e) {
        EXPECT_EQ(e.message(), "Wallet not found");
    }
    EXPECT_FALSE(QFileInfo::exists(pathForWalletTypeDir(WalletType::monero) + "/orphan"));
}

TEST_F(MoneroServiceTest, RenameMovesTheFilesWithThePolyseedRecordAndTheWalletRecord) {
    // Restored through the offset: the library keeps this polyseed in its record file beside the keys.
    restoreSeed("old", kPolyseed, "pepper");
    const QString address = primaryAddress(currentWallet());
    ASSERT_TRUE(QFileInfo::exists(pathOf("old") + ".polyseed"));
    test::runTask(m_service->rename("old", "pw", "new"));
    EXPECT_FALSE(QFileInfo::exists(pathForWalletTypeDir(WalletType::monero) + "/old"));
    EXPECT_TRUE(QFileInfo::exists(pathOf("new") + ".polyseed"));
    EXPECT_TRUE(QFileInfo::exists(backupFileName(pathOf("new") + ".polyseed")));
    EXPECT_EQ(WalletInfo::get("old", WalletType::monero), nullptr);
    const auto record = WalletInfo::get("new", WalletType::monero);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->id, WalletBase::idFor("new", WalletType::monero));

    closeEverything();
    keep(test::runTask(m_service->openWallet("new", "pw")));
    EXPECT_EQ(primaryAddress(currentWallet()), address);
    EXPECT_EQ(getSeed(), kPolyseed);
    EXPECT_THROW(test::runTask(m_service->rename("missing", "pw", "other")), WalletNotFoundException);
}

TEST_F(MoneroServiceTest, TheBuiltLibraryPassesTheChecksumCheck) {
    EXPECT_NO_THROW(checkIfMoneroCApiIsFine());
}

} // namespace
