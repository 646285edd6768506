// The Trezor view model over a version-1 Trezor on USB (a scripted "trezor_usb_transport" handler): the
// settings screen never offers autoconnect, and settings asking for it anyway connect without asking
// the device for a credential or writing one to the pairing file.
#include "hardware/view_models/trezor_connect_view_model.h"

#include "hardware/trezor_host/ble/trezor_interface.h"
#include "hardware/trezor_usb_transport/trezor_usb_platform.h"

#include "usb_scripted_handler.h"

#include <securestore/memory_secure_store.h>

#include "wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace qv {
namespace {

using Kind = TrezorParingState::Kind;
using qv::trezor_usb::MethodChannelTrezorUsb;
using qv::trezor_usb::TrezorUsbPlatform;
using qvtrezor::usbtest::ScriptedUsbTrezors;

// The result of a task started now, once it has ended.
template <class T> QCoro::Task<> into(QCoro::Task<T> task, std::optional<T>* result, std::string* error) {
    try {
        *result = co_await std::move(task);
    } catch (const std::exception& e) {
        *error = e.what();
    }
}

class TrezorVersionOneTest : public ::testing::Test {
protected:
    void SetUp() override { TrezorUsbPlatform::setInstance(std::make_shared<MethodChannelTrezorUsb>(&messenger)); }
    void TearDown() override { TrezorUsbPlatform::setInstance(nullptr); }

    qv::channels::LocalMessenger messenger;
    ScriptedUsbTrezors handler{messenger};
};

TEST_F(TrezorVersionOneTest, AVersionOneTrezorNeverOffersAutoconnect) {
    handler.attached.push_back({qvtrezor::usbtest::usbDeviceMap(QStringLiteral("usb-1"), QStringLiteral("Trezor Model T")),
                                ScriptedUsbTrezors::Kind::versionOne, "T2T1"});
    QTemporaryDir dir;
    const auto store = std::make_shared<qvsecure::MemorySecureStore>();
    const auto usb = std::make_shared<qvtrezor::TrezorUsbInterface>();
    TrezorConnectViewModel::Options options;
    options.secureStorage = store;
    options.usb = usb;
    options.appDir = [path = dir.path()] { return QDir(path); };
    TrezorConnectViewModel vm(std::move(options));

    std::vector<qvtrezor::TrezorDevice> found;
    bool listed = false;
    const auto scan = usb->scan([&](const qvtrezor::TrezorDevice& device) { found.push_back(device); },
                                [&](std::exception_ptr) { listed = true; });
    ASSERT_TRUE(test::waitUntil([&] { return !found.empty() || listed; }));
    ASSERT_EQ(found.size(), 1u);
    ASSERT_FALSE(qvtrezor::usesThp(found[0].deviceType));

    std::vector<std::shared_ptr<const TrezorParingState>> seen;
    const reactive::Disposer watching = reactive::autorun([&] { seen.push_back(vm.paringState.get()); });
    std::optional<bool> connected;
    std::string error;
    QCoro::Task<> attempt =
        into(vm.connectDevice(std::make_shared<TrezorHardwareWalletDevice>(found[0]), WalletType::bitcoin), &connected,
             &error);
    ASSERT_TRUE(test::waitUntil([&] { return vm.paringState.get()->kind() == Kind::awaitingSettings || !error.empty(); }))
        << int(vm.paringState.get()->kind());
    ASSERT_EQ(error, "");
    EXPECT_FALSE(vm.paringState.get()->canAutoconnect());
    vm.setDeviceSettings(TrezorDeviceSettings{std::nullopt, false, true});
    ASSERT_TRUE(test::waitUntil([&] { return connected.has_value() || !error.empty(); }));
    ASSERT_EQ(error, "");
    EXPECT_TRUE(*connected);
    EXPECT_EQ(vm.paringState.get(), TrezorParingState::success());
    EXPECT_TRUE(vm.isConnected(WalletType::bitcoin));
    EXPECT_FALSE(std::any_of(seen.begin(), seen.end(), [](const auto& state) { return state->kind() == Kind::enterPin; }));
    // Only version-1 messages reached the device, and no credential was kept.
    EXPECT_FALSE(std::any_of(handler.record.begin(), handler.record.end(),
                             [](const std::string& entry) { return entry.rfind("write ", 0) == 0; }));
    if (vm.thpState()) {
        EXPECT_TRUE(vm.thpState()->credentials.empty());
    }
}

} // namespace
} // namespace qv
