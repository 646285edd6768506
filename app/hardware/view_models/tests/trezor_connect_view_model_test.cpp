// The Trezor view model over the scripted Bluetooth central with the fake Safe 7 behind it: pairing by
// the shown code and keeping the pairing file, a restart reconnecting without a code, a closed sheet
// ending the attempt, and an unreadable pairing file replaced.

#include "hardware/view_models/trezor_connect_view_model.h"

#include "hardware/trezor_host/tests/ble_test_support.h"

#include "core_services/hardware/trezor_connect.h"
#include "core_services/xchacha20_file_utils.h"
#include "secrets/secure_storage_key.h"

#include "core/qova_exception.h"
#include "proxy_doubles.h"
#include "stub_wallet.h"

#include "fake_ble_trezor.h"
#include "fake_trezor_device.h"

#include <securestore/memory_secure_store.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using bletest::Started;
using Kind = TrezorParingState::Kind;

struct ClockInstalled {
    explicit ClockInstalled(reactive::Scheduler* clock) : previous(reactive::setDefaultScheduler(clock)) {}
    ~ClockInstalled() { reactive::setDefaultScheduler(previous); }
    reactive::Scheduler* previous;
};

const qvtrezor::TrezorDevice kSafe7{"C0:FF:EE", "Trezor Safe 7", qvtrezor::ConnectionType::ble,
                                    qvtrezor::TrezorDeviceType::safe7};

class UnaskedTrezorConnect final : public TrezorConnect {
public:
    QCoro::Task<std::optional<QJsonValue>> request(QString method, QJsonObject) override {
        ADD_FAILURE() << "Trezor Connect was asked for " << method.toStdString();
        co_return std::nullopt;
    }
};

// One run of the application: a view model over its own central, sharing the directory, the secure
// store and the device with the other runs.
struct AppRun {
    AppRun(qvfaketrezor::FakeTrezorThpDevice& trezor, const QString& dir, std::shared_ptr<qvsecure::MemorySecureStore> store)
        : trezor(trezor) {
        central->add(qvfakeble::safe7Peripheral(kSafe7.deviceId, &trezor));
        TrezorConnectViewModel::Options options;
        options.secureStorage = store;
        options.central = central;
        options.scheduler = &clock;
        options.appDir = [dir] { return QDir(dir); };
        options.presentSheet = [this](std::shared_ptr<HardwareWalletDevice>, WalletType) { ++sheetsShown; };
        options.trezorConnect = trezorConnect;
        options.bitcoin = &bitcoinProxy;
        options.monero = &moneroProxy;
        vm = std::make_unique<TrezorConnectViewModel>(std::move(options));
        Started<void> ble(vm->updateBleState());
        waitUntil([&] { return ble.done(); });
        kinds = reactive::autorun([this] { seen.push_back(vm->paringState.get()->kind()); });
    }

    bool waitUntil(const std::function<bool()>& condition) {
        for (int step = 0; step < 20'000 && !condition(); ++step) {
            bletest::settle();
            if (!condition())
                clock.advance(std::chrono::milliseconds(1));
        }
        return condition();
    }
    bool reached(Kind kind) {
        return waitUntil([&] { return vm->paringState.get()->kind() == kind; });
    }

    std::unique_ptr<Started<bool>> connect() {
        return std::make_unique<Started<bool>>(
            vm->connectDevice(std::make_shared<TrezorHardwareWalletDevice>(kSafe7), WalletType::bitcoin));
    }
    // Pairs by the code the device shows (when asked) and answers the settings screen.
    bool connectAnswering(TrezorDeviceSettings settings) {
        auto attempt = connect();
        waitUntil([&] {
            const Kind k = vm->paringState.get()->kind();
            return attempt->done() || k == Kind::enterPin || k == Kind::awaitingSettings;
        });
        if (vm->paringState.get()->kind() == Kind::enterPin) {
            vm->setParingPin(QString::fromStdString(trezor.shownCode().value_or("")));
            reached(Kind::awaitingSettings);
        }
        if (vm->paringState.get()->kind() == Kind::awaitingSettings) {
            offeredAutoconnect = vm->paringState.get()->canAutoconnect();
            vm->setDeviceSettings(settings);
        }
        EXPECT_TRUE(waitUntil([&] { return attempt->done(); }));
        EXPECT_EQ(attempt->error(), nullptr) << bletest::errorText(attempt->error());
        return attempt->done() && !attempt->error() && attempt->value();
    }
    bool saw(Kind kind) const { return std::find(seen.begin(), seen.end(), kind) != seen.end(); }

    reactive::ManualScheduler clock;
    ClockInstalled installed{&clock};
    test::BitcoinProxyDouble bitcoinProxy;
    test::MoneroProxyDouble moneroProxy;
    // Litecoin and EVM wallets reach a Trezor through Trezor Connect; nothing here asks it anything.
    std::shared_ptr<TrezorConnect> trezorConnect = std::make_shared<UnaskedTrezorConnect>();
    qvfaketrezor::FakeTrezorThpDevice& trezor;
    std::shared_ptr<qvfakeble::FakeBleCentral> central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    std::unique_ptr<TrezorConnectViewModel> vm;
    std::vector<Kind> seen;
    std::optional<bool> offeredAutoconnect;
    int sheetsShown = 0;
    reactive::Disposer kinds;
};

struct TrezorConnectViewModelTest : ::testing::Test {
    QString readPairingFile() {
        const auto key = QCoro::waitFor(store->read(SecureStorageKey::trezorThpStateKey));
        EXPECT_TRUE(key.has_value());
        return encryptionFileUtilsFor(true)->readNow(dir.path() + QStringLiteral("/thp_state.json.enc"), key.value_or(""));
    }
    QTemporaryDir dir;
    std::shared_ptr<qvsecure::MemorySecureStore> store = std::make_shared<qvsecure::MemorySecureStore>();
    qvfaketrezor::FakeTrezorThpDevice trezor;
};

TEST_F(TrezorConnectViewModelTest, PairsByTheShownCodeKeepsThePairingAndARestartReconnectsWithoutACode) {
    testing::internal::CaptureStdout();
    QString firstKey;
    {
        AppRun first(trezor, dir.path(), store);
        ASSERT_TRUE(first.connectAnswering(TrezorDeviceSettings{std::nullopt, false, true}));
        EXPECT_TRUE(first.saw(Kind::enterPin));
        EXPECT_EQ(first.offeredAutoconnect, std::optional<bool>(true));
        EXPECT_EQ(first.vm->paringState.get(), TrezorParingState::success());
        EXPECT_FALSE(first.vm->isConnecting.get());
        EXPECT_TRUE(first.vm->isConnected(WalletType::bitcoin));
        // The autoconnect credential is in the file, which only opens with the stored key.
        EXPECT_TRUE(readPairingFile().contains(QStringLiteral("autoconnect")));
        firstKey = QCoro::waitFor(store->read(SecureStorageKey::trezorThpStateKey)).value_or("");
        Started<void> dropping(first.vm->dropSession());
        first.waitUntil([&] { return dropping.done(); });
        EXPECT_FALSE(first.vm->isConnected(WalletType::bitcoin));
    }
    AppRun restarted(trezor, dir.path(), store);
    ASSERT_TRUE(restarted.connectAnswering(TrezorDeviceSettings{}));
    EXPECT_FALSE(restarted.saw(Kind::enterPin));
    EXPECT_EQ(restarted.offeredAutoconnect, std::optional<bool>(false));
    EXPECT_EQ(trezor.lastPairingState(), std::optional<std::uint8_t>(2));
    // The saved credential already autoconnects: nothing new was requested or saved.
    EXPECT_EQ(QCoro::waitFor(store->read(SecureStorageKey::trezorThpStateKey)).value_or(""), firstKey);

    // Nothing of the pairing reaches the log: neither the file's key nor the stored credential.
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Trezor Device State Changed"), std::string::npos);
    EXPECT_EQ(log.find(firstKey.toStdString()), std::string::npos);
    ASSERT_EQ(restarted.vm->thpState()->credentials.size(), 1u);
    for (const auto& c : restarted.vm->thpState()->credentials) {
        EXPECT_EQ(log.find(c.credential), std::string::npos);
        EXPECT_EQ(log.find(c.hostStaticKey), std::string::npos);
    }
}

TEST_F(TrezorConnectViewModelTest, ClosingTheSheetMidPairingEndsTheAttemptAndALaterOneSucceeds) {
    AppRun run(trezor, dir.path(), store);
    auto attempt = run.connect();
    ASSERT_TRUE(run.reached(Kind::enterPin));
    run.vm->closeParingSheet();
    ASSERT_TRUE(run.waitUntil([&] { return attempt->done(); }));
    EXPECT_EQ(attempt->error(), nullptr);
    EXPECT_FALSE(attempt->value());
    EXPECT_EQ(run.vm->paringState.get()->kind(), Kind::fail);
    EXPECT_FALSE(run.vm->isConnecting.get());
    EXPECT_EQ(run.vm->client(), nullptr);
    EXPECT_EQ(run.vm->thpState(), nullptr);
    // The ended wait takes no late code.
    EXPECT_THROW(run.vm->setParingPin(QStringLiteral("123456")), std::logic_error);

    ASSERT_TRUE(run.connectAnswering(TrezorDeviceSettings{}));
    EXPECT_EQ(run.vm->paringState.get(), TrezorParingState::success());
}

// Also what a save stopped after storing its new key leaves: the old file under a key that does not
// open it.
TEST_F(TrezorConnectViewModelTest, AnUnreadablePairingFileIsReplacedUnderANewKey) {
    struct Case {
        const char* name;
        const char* content; // null: a container of an empty state under another key
        const char* key;     // null: no key stored
    };
    const std::vector<Case> cases{
        {"a damaged file", "not a container", "old key"},
        {"a file under another key", nullptr, "old key"},
        {"a file without its key", "not a container", nullptr},
        {"a container of something else", "{", "old key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir here;
        auto own = std::make_shared<qvsecure::MemorySecureStore>();
        const QString path = here.path() + QStringLiteral("/thp_state.json.enc");
        if (!c.content) {
            encryptionFileUtilsFor(true)->writeNow(path, QStringLiteral("the key before"), QStringLiteral("{}"));
        } else if (std::string(c.content) == "{") {
            encryptionFileUtilsFor(true)->writeNow(path, QStringLiteral("old key"), QStringLiteral("[1, 2"));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        if (c.key)
            QCoro::waitFor(own->write(SecureStorageKey::trezorThpStateKey, QString::fromUtf8(c.key)));
        qvfaketrezor::FakeTrezorThpDevice device;
        AppRun run(device, here.path(), own);
        ASSERT_TRUE(run.connectAnswering(TrezorDeviceSettings{}));
        EXPECT_TRUE(run.saw(Kind::enterPin));
        const auto key = QCoro::waitFor(own->read(SecureStorageKey::trezorThpStateKey));
        ASSERT_TRUE(key.has_value());
        EXPECT_NE(*key, QStringLiteral("old key"));
        EXPECT_NO_THROW(qvtrezor::ThpState::fromJson(encryptionFileUtilsFor(true)->readNow(path, *key).toStdString()));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));
    }
}

TEST_F(TrezorConnectViewModelTest, EachAnswerIsTakenOnceAndOnlyTrezorRecordsConnect) {
    AppRun run(trezor, dir.path(), store);
    Started<bool> ledger(run.vm->connectDevice(
        std::make_shared<LedgerHardwareWalletDevice>(LedgerDevice{"x", "Nano X", LedgerConnectionType::ble}),
        WalletType::bitcoin));
    ASSERT_TRUE(ledger.done());
    EXPECT_FALSE(ledger.value());
    EXPECT_TRUE(run.seen.size() == 1 && run.seen[0] == Kind::initial);

    auto attempt = run.connect();
    ASSERT_TRUE(run.reached(Kind::enterPin));
    Started<bool> second(run.vm->connectDevice(std::make_shared<TrezorHardwareWalletDevice>(kSafe7), WalletType::bitcoin));
    ASSERT_TRUE(second.done());
    EXPECT_FALSE(second.value());
    run.vm->setParingPin(QString::fromStdString(trezor.shownCode().value_or("")));
    EXPECT_THROW(run.vm->setParingPin(QStringLiteral("000000")), std::logic_error);
    ASSERT_TRUE(run.reached(Kind::awaitingSettings));
    EXPECT_TRUE(run.vm->paringState.get()->canAutoconnect());
    run.vm->setDeviceSettings(TrezorDeviceSettings{});
    EXPECT_THROW(run.vm->setDeviceSettings(TrezorDeviceSettings{}), std::logic_error);
    ASSERT_TRUE(run.waitUntil([&] { return attempt->done(); }));
    EXPECT_TRUE(attempt->value());
}

TEST_F(TrezorConnectViewModelTest, ALostLinkForgetsTheClientUnlessTheAdapterStillHoldsIt) {
    for (const bool stillConnected : {false, true}) {
        SCOPED_TRACE(stillConnected ? "still connected" : "lost");
        QTemporaryDir here;
        qvfaketrezor::FakeTrezorThpDevice device;
        AppRun run(device, here.path(), std::make_shared<qvsecure::MemorySecureStore>());
        ASSERT_TRUE(run.connectAnswering(TrezorDeviceSettings{}));
        EXPECT_EQ(run.sheetsShown, 1);
        const auto state = run.vm->thpState();
        run.central->dropLink(kSafe7.deviceId);
        if (stillConnected)
            run.central->peripheral(kSafe7.deviceId).linkState = ble::LinkState::connected;
        bletest::settle();
        EXPECT_EQ(run.vm->isConnected(WalletType::bitcoin), stillConnected);
        EXPECT_EQ(run.vm->client() != nullptr, stillConnected);
        EXPECT_EQ(run.vm->thpState(), state);
    }
}

TEST_F(TrezorConnectViewModelTest, ARetryFromTheSheetDoesNotShowItAgain) {
    AppRun run(trezor, dir.path(), store);
    Started<bool> retry(run.vm->connectDevice(std::make_shared<TrezorHardwareWalletDevice>(kSafe7), WalletType::bitcoin,
                                              true));
    ASSERT_TRUE(run.reached(Kind::enterPin));
    EXPECT_EQ(run.sheetsShown, 0);
    run.vm->closeParingSheet();
    ASSERT_TRUE(run.waitUntil([&] { return retry.done(); }));
    EXPECT_FALSE(retry.value());
}

std::shared_ptr<WalletBase> walletOf(const char* name, WalletType type) {
    return std::make_shared<test::StubWallet>(test::walletInfoFor(QString::fromUtf8(name), type), nullptr, type,
                                              std::nullopt);
}

TEST_F(TrezorConnectViewModelTest, AWalletReconnectsWithItsFiledSettingsAndLosesThemWhenThatFails) {
    AppRun run(trezor, dir.path(), store);
    auto mine = walletOf("mine", WalletType::bitcoin);
    auto other = walletOf("other", WalletType::bitcoin);
    const TrezorDeviceSettings typed{QStringLiteral("typed"), false, false};
    ASSERT_TRUE(run.connectAnswering(typed));
    EXPECT_TRUE(run.vm->isSessionFor(*other)); // a first connection belongs to no wallet yet
    run.vm->bindSessionToWallet(*mine);
    EXPECT_EQ(run.vm->settingsFor(mine->walletInfo()->id), std::optional<TrezorDeviceSettings>(typed));
    EXPECT_FALSE(run.vm->isSessionFor(*other));

    Started<void> dropping(run.vm->dropSession());
    run.waitUntil([&] { return dropping.done(); });
    bletest::settle(); // the link's own disconnection event arrives before the next link is made
    EXPECT_FALSE(run.vm->isConnected(WalletType::bitcoin));
    EXPECT_TRUE(run.vm->isConnected(WalletType::ethereum));
    EXPECT_NE(run.vm->thpState(), nullptr);

    run.seen.clear();
    run.vm->prepareReconnect(*mine);
    auto again = run.connect();
    ASSERT_TRUE(run.waitUntil([&] { return again->done(); }));
    EXPECT_TRUE(again->value());
    EXPECT_FALSE(run.saw(Kind::awaitingSettings));
    EXPECT_FALSE(run.saw(Kind::enterPin));
    EXPECT_EQ(trezor.sessions().back().passphrase, std::optional<std::string>("typed"));
    EXPECT_FALSE(run.vm->isSessionFor(*other));

    // The next reconnection is ended by closing the sheet before the link is up.
    Started<void> droppingAgain(run.vm->dropSession());
    run.waitUntil([&] { return droppingAgain.done(); });
    bletest::settle();
    run.vm->prepareReconnect(*mine);
    auto failing = run.connect();
    run.vm->closeParingSheet();
    ASSERT_TRUE(run.waitUntil([&] { return failing->done(); }));
    EXPECT_FALSE(failing->value());
    EXPECT_EQ(run.vm->paringState.get()->kind(), Kind::fail);
    EXPECT_FALSE(run.vm->settingsFor(mine->walletInfo()->id).has_value());
    EXPECT_FALSE(run.vm->isConnecting.get());
}

TEST_F(TrezorConnectViewModelTest, KeyImagesOfANonMoneroWalletAreInSyncAndOtherCoinsAreRefused) {
    AppRun run(trezor, dir.path(), store);
    Started<bool> sync(run.vm->syncKeyImages(walletOf("btc", WalletType::bitcoin)));
    ASSERT_TRUE(sync.done());
    EXPECT_TRUE(sync.value());
    Started<void> solana(run.vm->initWallet(walletOf("sol", WalletType::solana)));
    ASSERT_TRUE(solana.done());
    EXPECT_EQ(bletest::errorText(solana.error()), "Unexpected wallet type: WalletType.solana for trezor");
    EXPECT_THROW(run.vm->getHardwareWalletService(WalletType::solana), std::logic_error);
    EXPECT_EQ(trezor.messageTypes().size(), 0u);
}

// Each coin's service comes from its proxy over the live client (Litecoin over Trezor Connect), the
// wallet is given it, and a Monero wallet's key images sync through the Monero proxy.
TEST_F(TrezorConnectViewModelTest, EachCoinGetsItsServiceFromItsProxyAndMoneroSyncsThroughIt) {
    AppRun run(trezor, dir.path(), store);
    EXPECT_THROW(run.vm->getHardwareWalletService(WalletType::bitcoin), std::logic_error) << "no client yet";
    ASSERT_TRUE(run.connectAnswering(TrezorDeviceSettings{}));
    struct Row {
        WalletType type;
        const char* madeBy;
        bool overConnect;
        std::vector<test::InstalledService>* installed;
    };
    const Row rows[] = {
        {WalletType::bitcoin, "getBitcoinTrezorHardwareWalletService", false, &run.bitcoinProxy.installedServices},
        {WalletType::litecoin, "getLitecoinTrezorHardwareWalletService", true, &run.bitcoinProxy.installedServices},
        {WalletType::monero, "getTrezorHardwareWalletService", false, &run.moneroProxy.installedServices},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(enumToString(row.type).toStdString());
        auto service = std::dynamic_pointer_cast<test::DeviceServiceDouble>(run.vm->getHardwareWalletService(row.type));
        ASSERT_TRUE(service);
        EXPECT_EQ(service->madeBy, QString::fromLatin1(row.madeBy));
        ASSERT_TRUE(service->device);
        if (row.overConnect) {
            EXPECT_EQ(service->device, run.trezorConnect);
        }
        auto wallet = walletOf("w", row.type);
        Started<void> init(run.vm->initWallet(wallet));
        ASSERT_TRUE(init.done());
        EXPECT_EQ(init.error(), nullptr) << bletest::errorText(init.error());
        ASSERT_FALSE(row.installed->empty());
        EXPECT_EQ(row.installed->back().wallet, wallet.get());
        auto installed = std::dynamic_pointer_cast<test::DeviceServiceDouble>(row.installed->back().service);
        ASSERT_TRUE(installed);
        EXPECT_EQ(installed->madeBy, QString::fromLatin1(row.madeBy));
    }

    auto monero = walletOf("xmr", WalletType::monero);
    Started<bool> synced(run.vm->syncKeyImages(monero));
    ASSERT_TRUE(synced.done());
    EXPECT_TRUE(synced.value());
    EXPECT_EQ(run.moneroProxy.trezorSyncs, 1);
    run.moneroProxy.trezorSyncError = QStringLiteral("device refused");
    Started<bool> refused(run.vm->syncKeyImages(monero));
    ASSERT_TRUE(refused.done());
    EXPECT_FALSE(refused.value());
}

} // namespace
} // namespace qv
