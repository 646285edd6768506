// A Trezor paired by the code it shows, in one run of the application, is reconnected in the next run
// (a new process over the same folder) by autoconnect: no code, no new credential; that run restores a
// Bitcoin wallet from the device's first account, which is funded on litecoind (seen through the Electrum
// fake), pays the node with the device signing (litecoind's wallet holds the device's seed) and the node
// mines it. Each run is a child process of this test over the scripted Bluetooth central with the fake
// Safe 7 behind it; the device is made again in each run with the secrets a device keeps across
// restarts, and the key store is kept in a file of the test's folder as the platform's keychain keeps it.
#include "hardware/view_models/trezor_connect_view_model.h"
#include "hardware/view_models/wallet_hardware_restore_view_model.h"

#include "core/transaction_priority.h"
#include "proxies/proxy_globals.h"
#include "hardware/trezor_host/tests/ble_test_support.h"
#include "wallets/bitcoin/engine/electrum_wallet.h"
#include "wallets/bitcoin/spend/bitcoin_transaction_credentials.h"

#include "child_process.h"
#include "child_test.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_suite.h"
#include "real_wallets_test.h"

#include "fake_ble_trezor.h"
#include "fake_trezor_bitcoin.h"
#include "fake_trezor_device.h"

#include <qvcommon/bip32.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>

#include <QJsonArray>

#include <securestore/secure_store.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using bletest::Started;
using Kind = TrezorParingState::Kind;

constexpr const char* kFolderVariable = "QV_TREZOR_RESTART_DIR";

const qvtrezor::TrezorDevice kSafe7{"C0:FF:EE", "Trezor Safe 7", qvtrezor::ConnectionType::ble,
                                    qvtrezor::TrezorDeviceType::safe7};

// Stand-in for the platform keychain: the entries in a JSON file, read and written at each call.
class FileSecureStore final : public qvsecure::SecureStore {
public:
    explicit FileSecureStore(QString path) : m_path(std::move(path)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override {
        const QJsonObject entries = load();
        if (!entries.contains(key))
            co_return std::nullopt;
        co_return entries.value(key).toString();
    }
    QCoro::Task<> write(QString key, QString value) override {
        QJsonObject entries = load();
        entries.insert(key, value);
        save(entries);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        QJsonObject entries = load();
        entries.remove(key);
        save(entries);
        co_return;
    }
    QCoro::Task<QMap<QString, QString>> readAll() override {
        QMap<QString, QString> all;
        const QJsonObject entries = load();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            all.insert(it.key(), it.value().toString());
        co_return all;
    }
    QCoro::Task<> removeAll() override {
        save(QJsonObject());
        co_return;
    }

private:
    QJsonObject load() const {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    void save(const QJsonObject& entries) const {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw qvsecure::SecureStoreError(qvsecure::SecureStoreError::Kind::failed, QStringLiteral("not writable"));
        file.write(QJsonDocument(entries).toJson());
    }
    QString m_path;
};

// The same device in every run: its static key and credential key, as it keeps them.
qvfaketrezor::ThpDeviceOptions sameDevice() {
    const QByteArray secrets = QCryptographicHash::hash("the test's Trezor", QCryptographicHash::Sha512);
    qvfaketrezor::ThpDeviceOptions options;
    options.identity = qvfaketrezor::Bytes(secrets.begin(), secrets.end());
    return options;
}

struct ClockInstalled {
    explicit ClockInstalled(reactive::Scheduler* clock) : previous(reactive::setDefaultScheduler(clock)) {}
    ~ClockInstalled() { reactive::setDefaultScheduler(previous); }
    reactive::Scheduler* previous;
};

// One run of the application over the folder the parent names.
struct AppRun {
    explicit AppRun(Bitcoin* bitcoinProxy = nullptr) {
        const QString folder = qEnvironmentVariable(kFolderVariable);
        central->add(qvfakeble::safe7Peripheral(kSafe7.deviceId, &trezor));
        TrezorConnectViewModel::Options options;
        options.secureStorage = std::make_shared<FileSecureStore>(folder + QStringLiteral("/keychain.json"));
        options.central = central;
        options.scheduler = &clock;
        options.appDir = [folder] { return QDir(folder); };
        options.bitcoin = bitcoinProxy;
        vm = std::make_shared<TrezorConnectViewModel>(std::move(options));
        Started<void> ble(vm->updateBleState());
        waitUntil([&] { return ble.done(); });
        watching = reactive::autorun([this] { seen.push_back(vm->paringState.get()->kind()); });
    }

    bool waitUntil(const std::function<bool()>& condition, int steps = 20'000) {
        for (int step = 0; step < steps && !condition(); ++step) {
            bletest::settle();
            if (!condition())
                clock.advance(std::chrono::milliseconds(1));
        }
        return condition();
    }
    // Connects, entering the code the device shows when asked and answering the settings screen.
    bool connect(const TrezorDeviceSettings& settings) {
        Started<bool> attempt(
            vm->connectDevice(std::make_shared<TrezorHardwareWalletDevice>(kSafe7), WalletType::bitcoin));
        const auto at = [&](Kind kind) { return vm->paringState.get()->kind() == kind; };
        waitUntil([&] { return attempt.done() || at(Kind::enterPin) || at(Kind::awaitingSettings); });
        if (at(Kind::enterPin)) {
            vm->setParingPin(QString::fromStdString(trezor.shownCode().value_or("")));
            waitUntil([&] { return attempt.done() || at(Kind::awaitingSettings); });
        }
        if (at(Kind::awaitingSettings)) {
            offeredAutoconnect = vm->paringState.get()->canAutoconnect();
            vm->setDeviceSettings(settings);
        }
        EXPECT_TRUE(waitUntil([&] { return attempt.done(); }));
        EXPECT_EQ(attempt.error(), nullptr) << bletest::errorText(attempt.error());
        return attempt.done() && !attempt.error() && attempt.value();
    }
    bool saw(Kind kind) const { return std::find(seen.begin(), seen.end(), kind) != seen.end(); }
    // Runs a task to its end on this run's clock.
    template <class T> T finish(QCoro::Task<T> task) {
        Started<T> started(std::move(task));
        if (!waitUntil([&] { return started.done(); }, 200'000))
            throw std::runtime_error("the task did not end");
        if (started.error())
            std::rethrow_exception(started.error());
        if constexpr (!std::is_void_v<T>)
            return started.value();
    }

    reactive::ManualScheduler clock;
    ClockInstalled installed{&clock};
    qvfaketrezor::FakeTrezorThpDevice trezor{sameDevice()};
    std::shared_ptr<qvfakeble::FakeBleCentral> central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    std::shared_ptr<TrezorConnectViewModel> vm;
    std::vector<Kind> seen;
    std::optional<bool> offeredAutoconnect;
    reactive::Disposer watching;
};

TEST(TrezorRestartTest, APairedTrezorReconnectsByAutoconnectWhenTheAppIsStartedAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const test::ScopedHome home(dir.path());
    const test::ChildEnvironment folder{{kFolderVariable, dir.path()}};
    ASSERT_TRUE(test::runChildTest(QStringLiteral("TrezorRestartTest.DISABLED_FirstRunPairsByTheShownCode"), folder));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("thp_state.json.enc"))));
    ASSERT_TRUE(test::runChildTest(
        QStringLiteral("TrezorNextRunTest.DISABLED_NextRunReconnectsWithoutACodeRestoresABitcoinWalletAndPays"), folder));
}

TEST(TrezorRestartTest, DISABLED_FirstRunPairsByTheShownCode) {
    ASSERT_TRUE(test::hasChildFolder(kFolderVariable));
    AppRun run;
    ASSERT_TRUE(run.connect(TrezorDeviceSettings{std::nullopt, false, true}));
    EXPECT_TRUE(run.saw(Kind::enterPin));
    EXPECT_EQ(run.offeredAutoconnect, std::optional<bool>(true));
    ASSERT_FALSE(run.trezor.credentialRequests().empty());
    EXPECT_EQ(run.trezor.credentialRequests().back().autoconnect, std::optional<bool>(true));
    EXPECT_TRUE(run.trezor.credentialRequests().back().issued);
}

// The run after the pairing, with the real Bitcoin engine and a litecoind chain of its own.
class TrezorNextRunTest : public test::RealWalletsTest {
protected:
    static constexpr std::uint32_t kH = 0x80000000u;
    static constexpr std::uint32_t kTprvVersion = 0x04358394;

    static void SetUpTestSuite() {
        RealWalletsTest::SetUpTestSuite();
        test::startSuiteNode(node);
    }
    static void TearDownTestSuite() { test::stopSuiteNode(node); }

    void SetUp() override {
        ASSERT_TRUE(test::hasChildFolder(kFolderVariable));
        ASSERT_NO_FATAL_FAILURE(RealWalletsTest::SetUp());
        ASSERT_TRUE(node && node->started());
        chain = std::make_unique<test::LitecoindChainSource>(*node, electrum);
        chain->sync();
        // litecoind's wallet "device" holds the device's receive and change keys, so its signatures
        // are the device's.
        node->rpc(QStringLiteral("createwallet"), {kDeviceWallet, false, true});
        QJsonArray requests;
        for (const char* branch : {"0", "1"}) {
            requests.append(QJsonObject{{QStringLiteral("desc"), described("/84'/0'/0'/" + std::string(branch) + "/*")},
                                        {QStringLiteral("range"), QJsonArray{0, 20}},
                                        {QStringLiteral("timestamp"), QStringLiteral("now")},
                                        {QStringLiteral("keypool"), false}});
        }
        QJsonArray params;
        params.append(requests);
        for (const QJsonValue& result : node->rpc(QStringLiteral("importmulti"), params, kDeviceWallet).toArray())
            ASSERT_TRUE(result[QStringLiteral("success")].toBool()) << "the device's keys were not imported";
    }
    void TearDown() override {
        RealWalletsTest::TearDown();
        chain.reset();
    }

    static qvcommon::bip32::ExtendedKey root() { return qvcommon::bip32::ExtendedKey::fromSeed(kSeed); }
    static std::string pathText(const std::vector<std::uint32_t>& levels) {
        std::string out;
        for (std::uint32_t level : levels)
            out += "/" + std::to_string(level & ~kH) + ((level & kH) ? "'" : "");
        return out;
    }
    QString described(const std::string& path) const {
        const std::string descriptor = "wpkh(" + std::string(root().toXprv(kTprvVersion).c_str()) + path + ")";
        const QJsonObject info =
            node->rpc(QStringLiteral("getdescriptorinfo"), {QString::fromStdString(descriptor)}).toObject();
        return QString::fromStdString(descriptor) + QStringLiteral("#") + info[QStringLiteral("checksum")].toString();
    }
    qvfaketrezor::Bytes scriptOf(const std::vector<std::uint32_t>& path) const {
        const QString address = node->rpc(QStringLiteral("deriveaddresses"), {described(pathText(path))}).toArray().at(0).toString();
        const QJsonObject info = node->rpc(QStringLiteral("validateaddress"), {address}).toObject();
        return qvcommon::fromHex(info[QStringLiteral("scriptPubKey")].toString().toStdString());
    }
    qvfaketrezor::Bytes signWithNode(const qvfaketrezor::Bytes& psbt) const {
        const QString base64 = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(psbt.data()), static_cast<qsizetype>(psbt.size())).toBase64());
        const QJsonObject processed = node->rpc(QStringLiteral("walletprocesspsbt"), {base64}, kDeviceWallet).toObject();
        const QJsonObject final =
            node->rpc(QStringLiteral("finalizepsbt"), {processed[QStringLiteral("psbt")].toString()}).toObject();
        if (!final[QStringLiteral("complete")].toBool())
            throw std::runtime_error("the node's wallet could not sign every input");
        return qvcommon::fromHex(final[QStringLiteral("hex")].toString().toStdString());
    }
    static qvfaketrezor::FakePublicNode publicNodeOf(const std::vector<std::uint32_t>& path) {
        const auto master = root();
        const auto key = master.derivePath(std::span<const std::uint32_t>(path)).neutered();
        const auto rootHash = qvcommon::hash160(master.publicKey());
        qvfaketrezor::FakePublicNode node;
        node.depth = std::uint32_t(path.size());
        node.childNumber = path.empty() ? 0 : path.back();
        node.chainCode = qvfaketrezor::Bytes(key.chainCode().begin(), key.chainCode().end());
        node.publicKey = qvfaketrezor::Bytes(key.publicKey().begin(), key.publicKey().end());
        node.xpub = key.toXpub();
        node.rootFingerprint = (std::uint32_t(rootHash[0]) << 24) | (std::uint32_t(rootHash[1]) << 16) |
                               (std::uint32_t(rootHash[2]) << 8) | std::uint32_t(rootHash[3]);
        return node;
    }
    // A segwit address of the node's chain written as the wallet's network writes it.
    static QString onWallet(const QString& nodeAddress) {
        const auto decoded = qvcommon::segwitAddressDecode("rltc", nodeAddress.toStdString());
        return QString::fromStdString(qvcommon::segwitAddressEncode("bc", decoded.witnessVersion, decoded.program));
    }

    inline static const qvfaketrezor::Bytes kSeed =
        qvcommon::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    inline static const QString kDeviceWallet = QStringLiteral("device");
    static test::LitecoindRegtest* node;
    std::unique_ptr<test::LitecoindChainSource> chain;
};

test::LitecoindRegtest* TrezorNextRunTest::node = nullptr;

TEST_F(TrezorNextRunTest, DISABLED_NextRunReconnectsWithoutACodeRestoresABitcoinWalletAndPays) {
    AppRun run(bitcoin());
    auto app = std::make_shared<qvfaketrezor::FakeTrezorBitcoin>(qvfaketrezor::FakeBitcoinKeys{
        [this](const std::vector<std::uint32_t>& path) { return scriptOf(path); },
        [this](const qvfaketrezor::Bytes& psbt) { return signWithNode(psbt); }});
    app->setPublicNodes(&publicNodeOf);
    run.trezor.setApp(app);
    ASSERT_TRUE(run.connect(TrezorDeviceSettings{}));
    EXPECT_FALSE(run.saw(Kind::enterPin));
    EXPECT_EQ(run.trezor.lastPairingState(), std::optional<std::uint8_t>(2)) << "the host is known for autoconnect";
    // The saved credential already autoconnects: the settings screen offers nothing new and the device
    // is asked for no new credential.
    EXPECT_EQ(run.offeredAutoconnect, std::optional<bool>(false));
    EXPECT_TRUE(run.trezor.credentialRequests().empty());
    EXPECT_TRUE(run.vm->isConnected(WalletType::bitcoin));

    // The device's first account becomes a wallet bound to the session.
    const auto restore = std::make_shared<WalletHardwareRestoreViewModel>(WalletType::bitcoin, run.vm, appStore,
                                                                          creationService(WalletType::bitcoin), seedSettings());
    reactive::runInAction([&] { restore->isLoadingMoreAccounts.set(true); });
    run.finish(restore->getNextAvailableAccounts());
    ASSERT_FALSE(restore->availableAccounts.empty()) << restore->error.get().value_or(QString()).toStdString();
    const HardwareAccountData chosen = restore->availableAccounts.at(0);
    EXPECT_EQ(chosen.derivationPath, "m/84'/0'/0'");
    const qvfaketrezor::Bytes firstScript = scriptOf({84 | kH, kH, kH, 0, 0});
    EXPECT_EQ(chosen.address,
              qvcommon::segwitAddressEncode("bc", 0, qvfaketrezor::Bytes(firstScript.begin() + 2, firstScript.end())));
    node->rpc(QStringLiteral("sendtoaddress"),
              QJsonArray{QString::fromStdString(qvcommon::segwitAddressEncode(
                             "rltc", 0, qvfaketrezor::Bytes(firstScript.begin() + 2, firstScript.end()))),
                         0.5},
              QStringLiteral("fixture"));
    node->mine(1);
    reactive::runInAction([&] {
        restore->name.set(QStringLiteral("On the Trezor"));
        restore->selectedAccount.set(chosen);
    });
    run.finish(restore->create());
    ASSERT_EQ(restore->state.get(), ExecutionState::success()) << restore->state.get().text.toStdString();
    const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->walletInfo()->hardwareWalletType, HardwareWalletType::trezor);
    EXPECT_TRUE(run.vm->isSessionFor(*wallet));

    // Handed the device, the wallet pays the node and the device signs.
    run.finish(run.vm->initWallet(wallet));
    run.finish(wallet->connectToNode(std::make_shared<Node>(test::loopbackNode(electrum.port(), WalletType::bitcoin))));
    auto* electrumWallet = dynamic_cast<ElectrumWalletBase*>(wallet.get());
    ASSERT_TRUE(electrumWallet);
    chain->sync();
    ASSERT_TRUE(run.waitUntil(
        [&] {
            run.finish(wallet->startSync());
            return electrumWallet->currentBalance().confirmed().amount().convert_to<qint64>() == 50000000;
        },
        2'000));
    const QString payee = node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("bech32")},
                                    QStringLiteral("fixture"))
                              .toString();
    auto credentials = std::make_shared<BitcoinTransactionCredentials>();
    credentials->outputs = {OutputInfo{Money(20000000, wallet->currency()), onWallet(payee), {}, false, false, {}, {}}};
    credentials->priority = &BitcoinTransactionPriority::custom();
    credentials->feeRate = 3;
    std::shared_ptr<PendingTransaction> pending;
    try {
        pending = run.finish(wallet->createTransaction(credentials));
    } catch (const std::exception& e) {
        FAIL() << e.what() << " the device: " << app->refusal();
    }
    ASSERT_TRUE(pending);
    run.finish(pending->commit());
    EXPECT_EQ(app->refusal(), "");
    ASSERT_TRUE(node->rpc(QStringLiteral("getrawmempool")).toArray().contains(pending->id()));
    node->mine(1);
    EXPECT_EQ(node->rpc(QStringLiteral("getrawtransaction"), QJsonArray{pending->id(), true})
                  .toObject()
                  .value(QStringLiteral("confirmations"))
                  .toInt(),
              1);
    EXPECT_DOUBLE_EQ(
        node->rpc(QStringLiteral("getreceivedbyaddress"), QJsonArray{payee, 1}, QStringLiteral("fixture")).toDouble(), 0.2);
}

} // namespace
} // namespace qv
