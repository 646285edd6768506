// The version-1 client over the USB manager and a scripted "trezor_usb_transport" handler: a listed
// Trezor is connected, answers `GetFeatures` through `call`, and is closed by the connection's end.

#include "usb_scripted_handler.h"

#include "hardware/trezor_host/client/trezor_client_v1.h"
#include "hardware/trezor_host/usb/trezor_usb_manager.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace qvtrezor {
namespace {

using qv::test::runTask;
using qv::trezor_usb::MethodChannelTrezorUsb;
using qv::trezor_usb::TrezorUsbPlatform;
using usbtest::ScriptedUsbTrezors;

class UsbClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        TrezorUsbPlatform::setInstance(std::make_shared<MethodChannelTrezorUsb>(&messenger));
    }
    void TearDown() override { TrezorUsbPlatform::setInstance(nullptr); }

    qv::channels::LocalMessenger messenger;
    ScriptedUsbTrezors handler{messenger};
};

TEST_F(UsbClientTest, TheVersionOneClientReadsTheFeaturesOfAListedDevice) {
    handler.attached.push_back({usbtest::usbDeviceMap(QStringLiteral("usb-1"), QStringLiteral("Device A")),
                                ScriptedUsbTrezors::Kind::thpOnly});
    handler.attached.push_back({usbtest::usbDeviceMap(QStringLiteral("usb-2"), QStringLiteral("Device B")),
                                ScriptedUsbTrezors::Kind::versionOne, "T2T1"});
    auto manager = std::make_shared<TrezorUsbManager>();
    const std::vector<TrezorDevice> devices = runTask(manager->listDevices());
    ASSERT_EQ(devices.size(), 2u);
    ASSERT_FALSE(usesThp(devices[1].deviceType));

    handler.record.clear();
    runTask(manager->connect(devices[1]));
    auto connection = std::make_shared<TrezorConnection>(manager, devices[1]);
    TrezorClientV1 client(connection);
    const TrezorResponse response =
        runTask(client.call(GetFeatures{}.toBuffer(), TrezorMessageType::getFeatures));

    EXPECT_EQ(response.messageType, rawValue(TrezorMessageType::features));
    EXPECT_EQ(Features::fromBuffer(response.payload).internalModel, std::optional<std::string>("T2T1"));
    runTask(connection->disconnect());
    EXPECT_EQ(handler.record, (std::vector<std::string>{"requestPermission usb-2", "open usb-2",
                                                        "request usb-2 55", "closed usb-2"}));
}

} // namespace
} // namespace qvtrezor
