// A Monero wallet restored from a Trezor's watch key, on a regtest monerod whose pre-mined chain pays the
// device's seed, learns its spends through the device: the Trezor view model pairs with the fake Safe 7
// behind the scripted Bluetooth central, the hardware restore view model makes the view-only wallet through
// the real Monero proxy, and `syncKeyImages` has the device seal the key images of a full wallet of the same
// seed (monero-wallet-rpc), which the wallet imports: its balance becomes the full wallet's.
#include "hardware/view_models/trezor_connect_view_model.h"
#include "hardware/view_models/wallet_hardware_restore_view_model.h"

#include "core/node.h"
#include "core/sync_status.h"
#include "core/unspent_coins_info.h"
#include "core/wallet_info.h"
#include "hardware/trezor_host/tests/ble_test_support.h"
#include "proxies/proxy_globals.h"
#include "proxies/wallet_service_table.h"
#include "wallets/monero/proxy/monero_proxy_registration.h"

#include "engine_boxes.h"
#include "installation_test.h"
#include "monero_regtest.h"
#include "run_task.h"
#include "trezor_monero_engine_reads.h"
#include "wait_until.h"

#include "fake_ble_trezor.h"
#include "fake_trezor_device.h"
#include "fake_trezor_monero.h"

#include <qvcommon/encoding.h>
#include <securestore/memory_secure_store.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sodium.h>

namespace qv {
namespace {

using bletest::Started;
using Kind = TrezorParingState::Kind;
using nlohmann::json;

// The wallet the pre-mined chain pays, and its view key.
constexpr const char* kWords =
    "unusual itches wipeout tsunami lipstick layout february smelting attire mops woken educated upon "
    "adhesive edgy alley code eccentric syringe already bovine directed rejoices runway itches";
constexpr const char* kViewKey = "8a94b2cde27a05859995f4a3ca0c784eec5fc43a51b9adcb222206d926fd250d";

const qvtrezor::TrezorDevice kSafe7{"C0:FF:EE", "Trezor Safe 7", qvtrezor::ConnectionType::ble,
                                    qvtrezor::TrezorDeviceType::safe7};

// The device's Monero application: the watch-key and key-image requests, each answered with its reply type.
class MoneroKeysApp : public qvfaketrezor::FakeTrezorApp {
public:
    explicit MoneroKeysApp(qvfaketrezor::FakeTrezorMoneroKeys keys) : m_keys(std::move(keys)) {}

    std::optional<qvfaketrezor::Reply> answer(std::uint16_t type, const qvfaketrezor::Bytes& body) override {
        // GetWatchKey, KeyImageExportInit, KeyImageSyncStep, KeyImageSyncFinal: their acks follow them.
        if (type != 542 && type != 530 && type != 532 && type != 534)
            return std::nullopt;
        ++requests;
        return qvfaketrezor::Reply{static_cast<std::uint16_t>(type + 1), m_keys.answer(type, body)};
    }
    int requests = 0;

private:
    qvfaketrezor::FakeTrezorMoneroKeys m_keys;
};

struct ClockInstalled {
    explicit ClockInstalled(reactive::Scheduler* clock) : previous(reactive::setDefaultScheduler(clock)) {}
    ~ClockInstalled() { reactive::setDefaultScheduler(previous); }
    reactive::Scheduler* previous;
};

qvfaketrezor::Bytes hexBytes(const json& hex) {
    return qvcommon::fromHex(hex.get<std::string>());
}

class TrezorMoneroKeyImagesTest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() {
        setMoneroLibraryDirectory(QStringLiteral(QV_DRAZMEL_DIR));
        registerMoneroProxy();
    }

    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        ASSERT_NO_FATAL_FAILURE(test::InstallationTest::SetUp());
        // The library keeps its own files below HOME: inside this test's folder.
        qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        m_node = std::make_unique<test::MoneroRegtest>(m_nodeDir.path(), true);
        ASSERT_TRUE(m_node->started()) << m_node->error();
        m_full = std::make_unique<test::MoneroWalletRpc>(m_nodeDir.path() + "/full", m_node->rpcAddress());
        ASSERT_TRUE(m_full->started()) << m_full->error();
        m_full->rpc("restore_deterministic_wallet",
                    {{"filename", "same"}, {"password", ""}, {"seed", kWords}, {"restore_height", 0}});
        m_address = m_full->rpc("get_address", {{"account_index", 0}})["address"];

        boxes = test::openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
        inputs.unspentCoinsInfo = boxes->openBox(UnspentCoinsInfo::boxName);
        Node::Params params;
        params.uri = QString::fromStdString(m_node->rpcAddress());
        params.type = WalletType::monero;
        // Key images are imported only through a trusted daemon.
        params.trusted = true;
        node = std::make_shared<Node>(params);
        settings->saveCurrentNode(*node, WalletType::monero);
    }
    void TearDown() override {
        if (wallet)
            runOnClock(wallet->close(true));
        wallet.reset();
        test::waitUntil([] { return test::moneroWorkersIdle(); });
        vm.reset();
        boxes.reset();
        test::InstallationTest::TearDown();
        m_full.reset();
        m_node.reset();
    }
    WalletServiceFactory services() override {
        return [this](WalletType type) { return createWalletServiceFor(type, inputs); };
    }

    bool settleUntil(const std::function<bool()>& condition, int steps = 20'000) {
        for (int step = 0; step < steps && !condition(); ++step) {
            bletest::settle();
            if (!condition())
                clock.advance(std::chrono::milliseconds(1));
        }
        return condition();
    }
    template <class T> T runOnClock(QCoro::Task<T> task) {
        Started<T> started(std::move(task));
        if (!settleUntil([&] { return started.done(); }, 200'000))
            throw std::runtime_error("the task did not end");
        if (started.error())
            std::rethrow_exception(started.error());
        if constexpr (!std::is_void_v<T>)
            return started.value();
    }

    // Pairs by the code the device shows and answers the settings screen.
    bool connect() {
        Started<bool> attempt(
            vm->connectDevice(std::make_shared<TrezorHardwareWalletDevice>(kSafe7), WalletType::monero));
        const auto at = [&](Kind kind) { return vm->paringState.get()->kind() == kind; };
        settleUntil([&] { return attempt.done() || at(Kind::enterPin) || at(Kind::awaitingSettings); });
        if (at(Kind::enterPin)) {
            vm->setParingPin(QString::fromStdString(trezor.shownCode().value_or("")));
            settleUntil([&] { return attempt.done() || at(Kind::awaitingSettings); });
        }
        if (at(Kind::awaitingSettings))
            vm->setDeviceSettings(TrezorDeviceSettings{});
        EXPECT_TRUE(settleUntil([&] { return attempt.done(); }));
        EXPECT_EQ(attempt.error(), nullptr) << bletest::errorText(attempt.error());
        return attempt.done() && !attempt.error() && attempt.value();
    }

    // The full wallet's signed key images, by the output key each belongs to.
    std::vector<qvfaketrezor::FakeTrezorMoneroKeys::SignedKeyImage> fullWalletsImages() const {
        const json owned = m_full->rpc("incoming_transfers", {{"transfer_type", "all"}})["transfers"];
        const json exported = m_full->rpc("export_key_images", {{"all", true}})["signed_key_images"];
        std::vector<qvfaketrezor::FakeTrezorMoneroKeys::SignedKeyImage> images;
        for (const json& transfer : owned)
            for (const json& image : exported)
                if (image["key_image"] == transfer["key_image"])
                    images.push_back({hexBytes(transfer["pubkey"]), hexBytes(image["key_image"]),
                                      hexBytes(image["signature"])});
        EXPECT_EQ(images.size(), owned.size());
        return images;
    }

    // The library's scan is at the node's tip and the engine says synced; real time runs, and the clock.
    bool synced() {
        const std::uint64_t tip = m_node->rpc("get_block_count")["count"];
        return test::waitUntil(
            [&] {
                clock.advance(std::chrono::milliseconds(300));
                QCoreApplication::processEvents();
                return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()) &&
                       test::moneroLibraryHeight() >= tip;
            },
            180000);
    }

    reactive::ManualScheduler clock;
    ClockInstalled installed{&clock};
    qvfaketrezor::FakeTrezorThpDevice trezor;
    std::shared_ptr<qvfakeble::FakeBleCentral> central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    std::shared_ptr<TrezorConnectViewModel> vm;
    test::MoneroTempDir m_nodeDir;
    std::unique_ptr<test::MoneroRegtest> m_node;
    std::unique_ptr<test::MoneroWalletRpc> m_full;
    std::string m_address;
    std::unique_ptr<qvbox::BoxStore> boxes;
    WalletServiceInputs inputs;
    std::shared_ptr<Node> node;
    std::shared_ptr<WalletBase> wallet;
};

TEST_F(TrezorMoneroKeyImagesTest, AWalletRestoredFromTheWatchKeyLearnsItsSpendsFromTheDevicesKeyImages) {
    // A spend of the seed's outputs elsewhere, mined: the watch key alone cannot see it.
    m_full->rpc("refresh", {{"start_height", 0}});
    const std::uint64_t spendable = m_full->rpc("get_balance", {{"account_index", 0}})["unlocked_balance"];
    ASSERT_GT(spendable, 0u);
    const std::string spend = m_full->rpc(
        "transfer", {{"destinations", {{{"amount", spendable / 3}, {"address", m_address}}}}})["tx_hash"];
    ASSERT_TRUE(m_node->mineTransaction(spend, m_address));
    m_full->rpc("refresh");
    const std::uint64_t fullBalance = m_full->rpc("get_balance", {{"account_index", 0}})["balance"];

    auto app = std::make_shared<MoneroKeysApp>(
        qvfaketrezor::FakeTrezorMoneroKeys(fullWalletsImages(), qvcommon::fromHex(kViewKey), m_address,
                                           {0x8000002Cu, 0x80000080u, 0x80000000u}));
    trezor.setApp(app);
    central->add(qvfakeble::safe7Peripheral(kSafe7.deviceId, &trezor));
    TrezorConnectViewModel::Options options;
    options.secureStorage = std::make_shared<qvsecure::MemorySecureStore>();
    options.central = central;
    options.scheduler = &clock;
    options.appDir = [this] { return QDir(dir.path()); };
    options.monero = monero();
    vm = std::make_shared<TrezorConnectViewModel>(std::move(options));
    runOnClock(vm->updateBleState());
    ASSERT_TRUE(connect());
    EXPECT_TRUE(vm->isConnected(WalletType::monero));

    const auto restore = std::make_shared<WalletHardwareRestoreViewModel>(
        WalletType::monero, vm, appStore, creationService(WalletType::monero), seedSettings());
    reactive::runInAction([&] { restore->name.set(QStringLiteral("On the Trezor")); });
    runOnClock(restore->create());
    ASSERT_EQ(restore->state.get(), ExecutionState::success()) << restore->state.get().text.toStdString();
    wallet = appStore->wallet.get();
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->walletInfo()->hardwareWalletType, HardwareWalletType::trezor);
    EXPECT_EQ(wallet->walletAddresses().address().toStdString(), m_address) << "the device's watch address";

    runOnClock(vm->initWallet(wallet));
    runOnClock(wallet->connectToNode(node));
    runOnClock(wallet->startSync());
    ASSERT_TRUE(synced()) << wallet->syncStatus.get()->toString().toStdString();
    EXPECT_TRUE(test::moneroHasUnknownKeyImages(*wallet));
    EXPECT_GT(test::moneroLibraryBalance(), fullBalance) << "the spent outputs still count";

    const int before = app->requests;
    EXPECT_TRUE(runOnClock(vm->syncKeyImages(wallet)));
    EXPECT_EQ(app->requests - before, 3) << "one export: its start, its step and its end";
    EXPECT_FALSE(test::moneroHasUnknownKeyImages(*wallet));
    EXPECT_EQ(test::moneroLibraryBalance(), fullBalance);
}

} // namespace
} // namespace qv
