// The USB channel contract against a scripted handler of "trezor_usb_transport": the device maps and
// their defaults, each call's method and arguments, the defaults of empty replies, and the handler's
// absence reaching the caller unchanged.

#include "usb_scripted_handler.h"

#include "core_services/native_utils.h"
#include "hardware/trezor_usb_transport/trezor_usb_platform.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv::trezor_usb {
namespace {

using qv::test::runTask;
using qvcommon::Bytes;

QVariantMap fullMap() {
    return {{QStringLiteral("identifier"), QStringLiteral("/dev/bus/usb/001/007")},
            {QStringLiteral("vendorId"), qint64(0x1234)},
            {QStringLiteral("productId"), 2},
            {QStringLiteral("productName"), QStringLiteral("Test device")},
            {QStringLiteral("deviceId"), qint64(1007)},
            {QStringLiteral("deviceName"), QStringLiteral("usb-1-7")},
            {QStringLiteral("manufacturerName"), QStringLiteral("Test Maker")}};
}

TEST(UsbDeviceMap, ReadsEveryFieldAndWritesTheSameMapBack) {
    const UsbDevice device = UsbDevice::fromMap(fullMap());
    EXPECT_EQ(device.identifier, QStringLiteral("/dev/bus/usb/001/007"));
    EXPECT_EQ(device.vendorId, 0x1234);
    EXPECT_EQ(device.productId, 2);
    EXPECT_EQ(device.productName, QStringLiteral("Test device"));
    EXPECT_EQ(device.deviceId, 1007);
    EXPECT_EQ(device.deviceName, QStringLiteral("usb-1-7"));
    EXPECT_EQ(device.manufacturerName, QStringLiteral("Test Maker"));
    EXPECT_EQ(device.toMap(),
              (QVariantMap{{QStringLiteral("identifier"), QStringLiteral("/dev/bus/usb/001/007")},
                           {QStringLiteral("vendorId"), qint64(0x1234)},
                           {QStringLiteral("productId"), qint64(2)},
                           {QStringLiteral("productName"), QStringLiteral("Test device")},
                           {QStringLiteral("deviceId"), qint64(1007)},
                           {QStringLiteral("deviceName"), QStringLiteral("usb-1-7")},
                           {QStringLiteral("manufacturerName"), QStringLiteral("Test Maker")}}));
    EXPECT_EQ(device.toString(),
              QStringLiteral("{identifier: /dev/bus/usb/001/007, vendorId: 4660, productId: 2, "
                             "productName: Test device, deviceId: 1007, deviceName: usb-1-7, "
                             "manufacturerName: Test Maker}"));
}

TEST(UsbDeviceMap, OptionalFieldsDefaultAndRequiredOnesMustHaveTheirTypes) {
    QVariantMap bare = fullMap();
    bare.remove(QStringLiteral("productName"));
    bare.remove(QStringLiteral("deviceId"));
    bare.remove(QStringLiteral("manufacturerName"));
    const UsbDevice device = UsbDevice::fromMap(bare);
    EXPECT_EQ(device.productName, QString());
    EXPECT_EQ(device.deviceId, 0);
    EXPECT_EQ(device.manufacturerName, QString());

    const struct {
        const char* key;
        QVariant value; // an invalid QVariant removes the key
    } wrong[] = {
        {"identifier", {}},         {"identifier", 7},
        {"vendorId", {}},           {"vendorId", QStringLiteral("4660")},
        {"productId", {}},          {"productId", 2.5},
        {"deviceName", {}},         {"deviceName", 3},
        {"productName", 1},         {"deviceId", QStringLiteral("1")},
        {"manufacturerName", true},
    };
    for (const auto& row : wrong) {
        QVariantMap map = fullMap();
        if (row.value.isValid())
            map.insert(QString::fromLatin1(row.key), row.value);
        else
            map.remove(QString::fromLatin1(row.key));
        EXPECT_THROW(UsbDevice::fromMap(map), UsbTypeError) << row.key << " " << row.value.typeName();
    }
}

TEST(UsbDeviceMap, FromIdentifierHasOnlyTheIdentifier) {
    const UsbDevice device = UsbDevice::fromIdentifier(QStringLiteral("usb-9"));
    EXPECT_EQ(device, (UsbDevice{QStringLiteral("usb-9"), 0, 0, {}, 0, {}, {}}));
}

class UsbChannelTest : public ::testing::Test {
protected:
    channels::LocalMessenger messenger;
    qvtrezor::usbtest::ScriptedUsbTrezors handler{messenger};
    MethodChannelTrezorUsb platform{&messenger};
};

// One platform call, its result as text so that every row compares alike.
struct CallRow {
    const char* method;
    std::function<QCoro::Task<QString>(TrezorUsbPlatform&)> run;
    QVariant arguments;
    QString whenNull;
};

QCoro::Task<QString> truthText(QCoro::Task<bool> task) {
    co_return (co_await std::move(task)) ? QStringLiteral("true") : QStringLiteral("false");
}

QCoro::Task<QString> devicesText(QCoro::Task<std::vector<UsbDevice>> task) {
    QString text;
    for (const UsbDevice& device : co_await std::move(task))
        text += device.toString();
    co_return QStringLiteral("devices:") + text;
}

QCoro::Task<QString> reportText(QCoro::Task<std::optional<Bytes>> task) {
    const std::optional<Bytes> report = co_await std::move(task);
    co_return report ? QStringLiteral("bytes:%1").arg(report->size()) : QStringLiteral("nothing");
}

QCoro::Task<QString> countText(QCoro::Task<std::int64_t> task) {
    co_return QString::number(co_await std::move(task));
}

std::vector<CallRow> callRows() {
    const UsbDevice device = UsbDevice::fromIdentifier(QStringLiteral("usb-1"));
    const Bytes data{1, 2, 3};
    return {
        {"getDevices",
         [](TrezorUsbPlatform& p) { return devicesText(p.getDevices()); },
         {},
         QStringLiteral("devices:")},
        {"requestPermission",
         [device](TrezorUsbPlatform& p) { return truthText(p.requestPermission(device)); }, device.toMap(),
         QStringLiteral("false")},
        {"open", [device](TrezorUsbPlatform& p) { return truthText(p.open(device)); }, device.toMap(),
         QStringLiteral("false")},
        {"close", [](TrezorUsbPlatform& p) { return truthText(p.close()); }, {}, QStringLiteral("false")},
        {"transferIn", [](TrezorUsbPlatform& p) { return reportText(p.transferIn()); },
         QVariantMap{{QStringLiteral("length"), 64}, {QStringLiteral("timeout"), 2000}},
         QStringLiteral("nothing")},
        {"transferOut", [data](TrezorUsbPlatform& p) { return countText(p.transferOut(data)); },
         QVariantMap{{QStringLiteral("data"), QByteArray("\x01\x02\x03", 3)},
                     {QStringLiteral("timeout"), 2000}},
         QStringLiteral("-2")},
    };
}

TEST_F(UsbChannelTest, EachCallSendsItsMethodAndArguments) {
    for (const CallRow& row : callRows()) {
        handler.calls.clear();
        handler.replies[QString::fromLatin1(row.method)] = QVariant();
        runTask(row.run(platform));
        ASSERT_EQ(handler.calls.size(), 1u) << row.method;
        EXPECT_EQ(handler.calls[0].method, QString::fromLatin1(row.method));
        EXPECT_EQ(handler.calls[0].arguments, row.arguments) << row.method;
    }
}

TEST_F(UsbChannelTest, AReplyOfNothingGivesTheCallsDefault) {
    for (const CallRow& row : callRows()) {
        handler.replies[QString::fromLatin1(row.method)] = QVariant();
        EXPECT_EQ(runTask(row.run(platform)), row.whenNull) << row.method;
    }
}

TEST_F(UsbChannelTest, RepliesOfTheWrongTypeAreRefused) {
    handler.replies[QStringLiteral("open")] = QStringLiteral("yes");
    handler.replies[QStringLiteral("transferIn")] = 5;
    handler.replies[QStringLiteral("transferOut")] = QStringLiteral("3");
    handler.replies[QStringLiteral("getDevices")] = QVariantList{QStringLiteral("usb-1")};
    for (const CallRow& row : callRows()) {
        if (handler.replies.count(QString::fromLatin1(row.method))) {
            EXPECT_THROW(runTask(row.run(platform)), UsbTypeError) << row.method;
        }
    }
}

TEST_F(UsbChannelTest, HandlerErrorsArePlatformErrors) {
    handler.errors[QStringLiteral("open")] = {QStringLiteral("12"), QStringLiteral("denied")};
    try {
        runTask(platform.open(UsbDevice::fromIdentifier(QStringLiteral("usb-1"))));
        FAIL() << "no error";
    } catch (const channels::PlatformException& error) {
        EXPECT_EQ(error.code, QStringLiteral("12"));
        EXPECT_EQ(error.message, QStringLiteral("denied"));
    }
}

TEST_F(UsbChannelTest, TheSharedInstanceReachesTheApplicationsMessenger) {
    setAppMessenger(&messenger);
    TrezorUsbPlatform::setInstance(nullptr);
    handler.attached.push_back(
        {qvtrezor::usbtest::usbDeviceMap(QStringLiteral("usb-1"), QStringLiteral("A")), {}, "T2T1"});
    const std::vector<UsbDevice> devices = runTask(TrezorUsbTransport().listDevices());
    setAppMessenger(nullptr);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].identifier, QStringLiteral("usb-1"));
}

TEST(UsbChannelWithoutHandler, EveryCallFailsWithTheMissingImplementationError) {
    channels::LocalMessenger messenger;
    MethodChannelTrezorUsb unanswered(&messenger);
    // The shared instance reaches the application's messenger, which a test binary does not have.
    setAppMessenger(nullptr);
    TrezorUsbPlatform::setInstance(nullptr);
    for (const CallRow& row : callRows()) {
        EXPECT_THROW(runTask(row.run(unanswered)), channels::MissingPluginException) << row.method;
        EXPECT_THROW(runTask(row.run(*TrezorUsbPlatform::instance())), channels::MissingPluginException)
            << row.method;
    }
}

} // namespace
} // namespace qv::trezor_usb
