// The device step before a hardware wallet pays, on a navigator that records the connect page: a
// connected device is handed the wallet, a missing one is connected on the pushed page and handed the
// wallet from its callback, a page closed without a device ends the payment. With a Trezor (the fake
// Safe 7 over the scripted Bluetooth central): a Trezor bound to another wallet is dropped first and
// reconnected for this one, and a reconnection given up leaves no wallet waiting for the next one.
#include "ui/new/send/send_device_gate.h"

#include "core_services/hardware/connect_device_params.h"
#include "hardware/trezor_host/tests/ble_test_support.h"
#include "hardware/view_models/trezor_connect_view_model.h"
#include "ui/classic/routing/navigator.h"

#include "send_test_doubles.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include "fake_ble_trezor.h"
#include "fake_trezor_device.h"

#include <securestore/memory_secure_store.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace qv::test {
namespace {

using bletest::Started;
using Kind = TrezorParingState::Kind;

const qvtrezor::TrezorDevice kSafe7{"C0:FF:EE", "Trezor Safe 7", qvtrezor::ConnectionType::ble,
                                    qvtrezor::TrezorDeviceType::safe7};

std::shared_ptr<WalletBase> walletOn(const char* name, HardwareWalletType device) {
    return std::make_shared<StubWallet>(walletInfoFor(QString::fromUtf8(name), WalletType::bitcoin), nullptr,
                                        WalletType::bitcoin, device);
}

// A device view model whose connection the test sets; it records the wallets it is handed.
class DeviceDouble : public HardwareWalletViewModel {
public:
    bool connected = false;
    std::vector<std::shared_ptr<WalletBase>> handed;
    HardwareWalletType hardwareWalletType() const override { return HardwareWalletType::ledger; }
    bool isConnected(WalletType) const override { return connected; }
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase> wallet) override {
        handed.push_back(std::move(wallet));
        co_return;
    }
};

struct ClockInstalled {
    explicit ClockInstalled(reactive::Scheduler* clock) : previous(reactive::setDefaultScheduler(clock)) {}
    ~ClockInstalled() { reactive::setDefaultScheduler(previous); }
    reactive::Scheduler* previous;
};

class SendDeviceGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerSendDoubles();
        *bitcoinDouble() = BitcoinProxyDouble();
        navigator = new Navigator(
            [this](const RouteSettings& settings) {
                const QString name = settings.name.value_or(QString());
                if (name == QStringLiteral("/device/connect"))
                    pushed.push_back(std::any_cast<ConnectDevicePageParams>(settings.arguments));
                return handleRouteWithPlatformAwareness(
                    [name](QWidget* parent) { return new QLabel(name, parent); }, false, settings);
            },
            &window);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(navigator);
        navigator->pushNamed(QStringLiteral("/"));
        page = navigator->currentPage();
        window.resize(300, 300);
    }

    // Runs the event loop and the fake clock until the condition holds.
    bool waitUntil(const std::function<bool()>& condition) {
        for (int step = 0; step < 20'000 && !condition(); ++step) {
            bletest::settle();
            if (!condition())
                clock.advance(std::chrono::milliseconds(1));
        }
        return condition();
    }
    // The connect page, once it is on top.
    QWidget* connectPage() {
        const bool shown = waitUntil([&] {
            auto* label = qobject_cast<QLabel*>(navigator->currentPage());
            return label && label->text() == QStringLiteral("/device/connect");
        });
        return shown ? navigator->currentPage() : nullptr;
    }
    bool backOnTheSendPage() {
        return waitUntil([&] { return navigator->currentPage() == page; });
    }

    reactive::ManualScheduler clock;
    ClockInstalled installed{&clock};
    QWidget window;
    Navigator* navigator = nullptr;
    QWidget* page = nullptr;
    std::vector<ConnectDevicePageParams> pushed;
};

TEST_F(SendDeviceGateTest, ADeviceIsHandedTheWalletWhenConnectedOrOnceTheConnectPageConnectsIt) {
    enum class OnPage { nothing, connects, closes };
    struct Case {
        const char* name;
        bool connected;
        bool onNavigator;
        OnPage onPage;
        bool ready;
        std::size_t pages;
    };
    const std::vector<Case> cases{
        {"already connected", true, true, OnPage::nothing, true, 0},
        {"connected on the page", false, true, OnPage::connects, true, 1},
        {"page closed without a device", false, true, OnPage::closes, false, 1},
        {"no navigator to show the page", false, false, OnPage::nothing, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pushed.clear();
        auto device = std::make_shared<DeviceDouble>();
        device->connected = c.connected;
        const auto wallet = walletOn("cold", HardwareWalletType::ledger);
        QLabel alone;
        Started<bool> ready(newui::sendDeviceReady(QPointer<QWidget>(c.onNavigator ? page : &alone), device, wallet));
        if (c.onPage != OnPage::nothing) {
            QWidget* shown = connectPage();
            ASSERT_NE(shown, nullptr);
            EXPECT_FALSE(ready.done()) << "the payment waits for the page";
            if (c.onPage == OnPage::connects) {
                device->connected = true;
                pushed.back().onConnectDevice(shown, std::any());
            } else {
                navigator->pop();
            }
            EXPECT_TRUE(backOnTheSendPage());
        }
        ASSERT_TRUE(waitUntil([&] { return ready.done(); }));
        ASSERT_EQ(ready.error(), nullptr) << bletest::errorText(ready.error());
        EXPECT_EQ(ready.value(), c.ready);
        EXPECT_EQ(device->handed.size(), c.ready ? 1u : 0u);
        if (!device->handed.empty()) {
            EXPECT_EQ(device->handed.front(), wallet);
        }
        ASSERT_EQ(pushed.size(), c.pages);
        for (const ConnectDevicePageParams& params : pushed) {
            EXPECT_EQ(params.walletType, WalletType::bitcoin);
            EXPECT_EQ(params.hardwareWalletType, HardwareWalletType::ledger);
            EXPECT_FALSE(params.allowChangeWallet);
            EXPECT_FALSE(params.isReconnect);
        }
    }
}

TEST_F(SendDeviceGateTest, ATrezorBoundToAnotherWalletIsDroppedAndReconnectedForThisOne) {
    QTemporaryDir dir;
    qvfaketrezor::FakeTrezorThpDevice trezor;
    auto central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    central->add(qvfakeble::safe7Peripheral(kSafe7.deviceId, &trezor));
    TrezorConnectViewModel::Options options;
    options.secureStorage = std::make_shared<qvsecure::MemorySecureStore>();
    options.central = central;
    options.scheduler = &clock;
    options.appDir = [path = dir.path()] { return QDir(path); };
    options.bitcoin = bitcoin();
    const auto vm = std::make_shared<TrezorConnectViewModel>(std::move(options));
    Started<void> ble(vm->updateBleState());
    ASSERT_TRUE(waitUntil([&] { return ble.done(); }));
    const TrezorDeviceSettings settings{std::nullopt, false, false};
    // The user connects the Trezor: pairing by the shown code when asked, then the settings screen.
    const auto connectTrezor = [&] {
        Started<bool> attempt(vm->connectDevice(std::make_shared<TrezorHardwareWalletDevice>(kSafe7), WalletType::bitcoin));
        waitUntil([&] {
            const Kind k = vm->paringState.get()->kind();
            return attempt.done() || k == Kind::enterPin || k == Kind::awaitingSettings;
        });
        if (vm->paringState.get()->kind() == Kind::enterPin) {
            vm->setParingPin(QString::fromStdString(trezor.shownCode().value_or("")));
            waitUntil([&] { return attempt.done() || vm->paringState.get()->kind() == Kind::awaitingSettings; });
        }
        if (vm->paringState.get()->kind() == Kind::awaitingSettings)
            vm->setDeviceSettings(settings);
        EXPECT_TRUE(waitUntil([&] { return attempt.done(); }));
        return attempt.done() && !attempt.error() && attempt.value();
    };
    const auto other = walletOn("other", HardwareWalletType::trezor);
    const auto mine = walletOn("mine", HardwareWalletType::trezor);
    ASSERT_TRUE(connectTrezor());
    vm->bindSessionToWallet(*other);
    const auto firstClient = vm->client();

    // Paying from `mine`: the session of `other` is dropped, and the page reconnects for `mine`.
    std::optional<bool> connectedAtThePage;
    Started<bool> ready(newui::sendDeviceReady(QPointer<QWidget>(page), vm, mine));
    QWidget* shown = connectPage();
    ASSERT_NE(shown, nullptr);
    connectedAtThePage = vm->isConnected(WalletType::bitcoin);
    bletest::settle(); // the dropped link's own disconnection arrives before the next link is made
    ASSERT_TRUE(connectTrezor());
    pushed.back().onConnectDevice(shown, std::any(std::static_pointer_cast<HardwareWalletViewModel>(vm)));
    ASSERT_TRUE(waitUntil([&] { return ready.done(); }));
    ASSERT_EQ(ready.error(), nullptr) << bletest::errorText(ready.error());
    EXPECT_TRUE(ready.value());
    EXPECT_TRUE(backOnTheSendPage());
    EXPECT_EQ(connectedAtThePage, std::optional<bool>(false));
    EXPECT_NE(vm->client(), firstClient);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].hardwareWalletType, HardwareWalletType::trezor);
    // The new session is `mine`'s, which filed its settings when it was handed the device.
    EXPECT_TRUE(vm->isSessionFor(*mine));
    EXPECT_FALSE(vm->isSessionFor(*other));
    EXPECT_EQ(vm->settingsFor(mine->walletInfo()->id), std::optional<TrezorDeviceSettings>(settings));
    ASSERT_FALSE(bitcoinDouble()->installedServices.empty());
    EXPECT_EQ(bitcoinDouble()->installedServices.back().wallet, mine.get());

    // Paying from `mine` again: the device is its own and is handed over without a page.
    const std::size_t installed = bitcoinDouble()->installedServices.size();
    Started<bool> again(newui::sendDeviceReady(QPointer<QWidget>(page), vm, mine));
    ASSERT_TRUE(waitUntil([&] { return again.done(); }));
    EXPECT_TRUE(again.value());
    EXPECT_EQ(pushed.size(), 1u);
    EXPECT_EQ(bitcoinDouble()->installedServices.size(), installed + 1);

    // Paying from `other`, giving up on the page: nothing is paid, and the next connection (from
    // elsewhere) belongs to no wallet, since the reconnection for `other` was withdrawn.
    Started<bool> givenUp(newui::sendDeviceReady(QPointer<QWidget>(page), vm, other));
    ASSERT_NE(connectPage(), nullptr);
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return givenUp.done(); }));
    EXPECT_FALSE(givenUp.value());
    EXPECT_FALSE(vm->isConnected(WalletType::bitcoin));
    bletest::settle();
    ASSERT_TRUE(connectTrezor());
    EXPECT_TRUE(vm->isSessionFor(*mine));
    EXPECT_TRUE(vm->isSessionFor(*other));
}

} // namespace
} // namespace qv::test
