// The desktop backend has no Bluetooth: it says so and never reports a device.

#include "ble/desktop_ble_central.h"
#include "run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace qv::ble {
namespace {

using qv::test::runTask;

TEST(DesktopBleCentral, ReportsNoAdapterFindsNothingAndConnectsNothing) {
    DesktopBleCentral central;
    int reported = 0;
    central.addScanResultCallback([&](const ScanResult&) { ++reported; });
    EXPECT_EQ(runTask(central.adapterState()), AdapterState::unsupported);
    runTask(central.startScan({"8c000001-a59b-4d58-a9ad-073df69fa1b1"}));
    QCoreApplication::processEvents();
    runTask(central.stopScan());
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(runTask(central.linkState("any")), LinkState::disconnected);
    try {
        runTask(central.connect("any"));
        ADD_FAILURE() << "connected without Bluetooth";
    } catch (const BleError& error) {
        EXPECT_STREQ(error.what(), "Bluetooth LE is not available in this build");
    }
    EXPECT_THROW(runTask(central.discoverServices("any")), BleError);
    EXPECT_THROW(runTask(central.writeWithResponse("any", "s", "c", {1})), BleError);
}

TEST(BleCentral, TheProcessCentralIsTheDesktopOneUntilAnotherIsInstalled) {
    EXPECT_NE(dynamic_cast<DesktopBleCentral*>(central().get()), nullptr);
    auto other = std::make_shared<DesktopBleCentral>();
    auto previous = installCentral(other);
    EXPECT_EQ(central(), other);
    installCentral(previous);
    EXPECT_EQ(central(), previous);
}

} // namespace
} // namespace qv::ble
