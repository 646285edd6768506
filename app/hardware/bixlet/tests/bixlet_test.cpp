// The BitBox02 bridge against a scripted native side of "bitbox_usb": the calls and their arguments,
// the defaults of empty answers, the key path, the device maps, and errors passed on unchanged.

#include "hardware/bixlet/bitbox_key_path.h"
#include "hardware/bixlet/bitbox_manager.h"
#include "scripted_bitbox.h"

#include "core_services/native_utils.h"
#include "psbt/bip_path.h"
#include "qvcommon/encoding.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv::bixlet {
namespace {

using qvcommon::Bytes;
using test::runTask;

// The BIP-39 seed of "abandon" × 11 + "about" without a passphrase.
const Bytes kSeed = qvcommon::fromHex("5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc1"
                                      "9a5ac40b389cd370d086206dec8aa6c43daea6690f20ad3d8d48b2d2ce9e38e4");

QString hexText(const Bytes& bytes) {
    return QString::fromStdString(qvcommon::toHex(bytes));
}

QVariantMap deviceMap() {
    return {{QStringLiteral("identifier"), QStringLiteral("/dev/bus/usb/001/004")},
            {QStringLiteral("vendorId"), qint64(0x03eb)},
            {QStringLiteral("productId"), qint64(0x2403)},
            {QStringLiteral("productName"), QStringLiteral("BitBox02")},
            {QStringLiteral("deviceId"), qint64(1004)},
            {QStringLiteral("deviceName"), QStringLiteral("usb-1-4")},
            {QStringLiteral("manufacturerName"), QStringLiteral("Shift Crypto")},
            {QStringLiteral("configurationCount"), qint64(1)}};
}

class BitboxBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { BitboxUsbPlatform::setInstance(std::make_shared<MethodChannelBitboxUsb>(&messenger)); }
    void TearDown() override { BitboxUsbPlatform::setInstance(nullptr); }

    channels::LocalMessenger messenger;
    test::ScriptedBitbox device{messenger, kSeed};
    BitboxManager manager;
};

// One operation of the manager, its result as text so that every row compares alike.
struct Row {
    const char* name;
    std::function<QCoro::Task<QString>(BitboxManager&)> run;
    QStringList methods;
    QVariantMap arguments; // of the last call
    QString whenEmpty;
};

QCoro::Task<QString> asText(QCoro::Task<bool> task) {
    co_return (co_await std::move(task)) ? QStringLiteral("true") : QStringLiteral("false");
}
QCoro::Task<QString> asText(QCoro::Task<std::string> task) {
    co_return QString::fromStdString(co_await std::move(task));
}
QCoro::Task<QString> asText(QCoro::Task<Bytes> task) {
    co_return QStringLiteral("bytes:") + hexText(co_await std::move(task));
}
QCoro::Task<QString> asText(QCoro::Task<std::vector<BitboxDevice>> task) {
    co_return QStringLiteral("devices:") + QString::number((co_await std::move(task)).size());
}
QCoro::Task<QString> connectText(BitboxManager& m, BitboxDevice d) {
    co_await m.connect(std::move(d));
    co_return QStringLiteral("done");
}

std::vector<Row> rows() {
    const Bytes message{'h', 'i'};
    const QString p84 = QStringLiteral("800000548000000080000000");
    const QString p44 = QStringLiteral("8000002c8000003c800000000000000000000000");
    const QByteArray messageBytes("hi");
    return {
        {"devices", [](BitboxManager& m) { return asText(m.devices()); }, {"getDevices"}, {}, "devices:0"},
        {"connect",
         [](BitboxManager& m) { return connectText(m, BitboxDevice::fromMap(deviceMap())); },
         {"requestPermission", "open"},
         deviceMap(),
         "done"},
        {"initBitBox", [](BitboxManager& m) { return asText(m.initBitBox()); }, {"initBitBox"}, {}, "false"},
        {"channelHashVerify",
         [](BitboxManager& m) { return asText(m.channelHashVerify()); },
         {"channelHashVerify"},
         {},
         "false"},
        {"getMasterFingerprint",
         [](BitboxManager& m) { return asText(m.getMasterFingerprint()); },
         {"getMasterFingerprint"},
         {},
         "bytes:"},
        {"getBTCXPub",
         [](BitboxManager& m) { return asText(m.getBTCXPub(2, "m/84'/0'/0'")); },
         {"getBTCXPub"},
         {{"coinType", 2}, {"keypath", p84}, {"addressType", 1}, {"display", false}},
         ""},
        {"signBTCPsbt",
         [](BitboxManager& m) { return asText(m.signBTCPsbt(0, "cHNidP8=")); },
         {"signBTCPsbt"},
         {{"coinType", 0}, {"psbt", "cHNidP8="}},
         ""},
        {"signBTCMessage",
         [message](BitboxManager& m) { return asText(m.signBTCMessage(0, "m/84'/0'/0'", message)); },
         {"signBTCMessage"},
         {{"coinType", 0}, {"keypath", p84}, {"message", messageBytes}},
         "bytes:"},
        {"getETHAddress",
         [](BitboxManager& m) { return asText(m.getETHAddress("m/44'/60'/0'/0/0")); },
         {"getETHAddress"},
         {{"chainId", 1}, {"keypath", p44}, {"outputType", 0}, {"display", false}},
         ""},
        {"signETHMessage",
         [message](BitboxManager& m) { return asText(m.signETHMessage("m/44'/60'/0'/0/0", message)); },
         {"signETHMessage"},
         {{"chainId", 1}, {"keypath", p44}, {"message", messageBytes}},
         "bytes:"},
        {"signETHRLPTransaction",
         [](BitboxManager& m) { return asText(m.signETHRLPTransaction(137, "m/44'/60'/0'/0/0", "c0", true)); },
         {"signETHRLPTransaction"},
         {{"chainId", 137}, {"keypath", p44}, {"txData", "c0"}, {"isEIP1559", true}},
         "bytes:"},
    };
}

// Integers travel as 64-bit values; compare them as such.
QVariantMap normalized(const QVariantMap& map) {
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), it.value().typeId() == QMetaType::Int ? QVariant(it.value().toLongLong()) : it.value());
    return out;
}

TEST_F(BitboxBridgeTest, EveryCallNamesItsMethodAndArgumentsAndAnEmptyAnswerGivesItsDefault) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        device.calls.clear();
        device.replies.clear();
        for (const QString& method : row.methods)
            device.replies[method] = QVariant();
        EXPECT_EQ(runTask(row.run(manager)), row.whenEmpty);
        ASSERT_EQ(device.calls.size(), std::size_t(row.methods.size()));
        for (std::size_t i = 0; i < device.calls.size(); ++i)
            EXPECT_EQ(device.calls[i].method, row.methods[qsizetype(i)]);
        const QVariant& arguments = device.calls.back().arguments;
        if (row.arguments.isEmpty())
            EXPECT_TRUE(arguments.isNull());
        else
            EXPECT_EQ(normalized(arguments.toMap()), normalized(row.arguments));
    }
}

TEST_F(BitboxBridgeTest, TheDeviceAnswersReachTheCallerAsTheyCame) {
    device.devices = {deviceMap()};
    const std::vector<BitboxDevice> found = runTask(manager.devices());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], BitboxDevice::fromMap(deviceMap()));
    EXPECT_TRUE(runTask(manager.initBitBox()));
    EXPECT_TRUE(runTask(manager.channelHashVerify()));

    const std::vector<std::uint32_t> account{0x80000054, 0x80000002, 0x80000000};
    EXPECT_EQ(runTask(manager.getBTCXPub(2, "m/84'/2'/0'")),
              device.keyAt(account).neutered().toXpub(0x019DA462u));
    const std::uint32_t fingerprint = qvcommon::bip32::ExtendedKey::fromSeed(kSeed).fingerprint();
    EXPECT_EQ(runTask(manager.getMasterFingerprint()),
              (Bytes{std::uint8_t(fingerprint >> 24), std::uint8_t(fingerprint >> 16), std::uint8_t(fingerprint >> 8),
                     std::uint8_t(fingerprint)}));
    EXPECT_EQ(runTask(manager.getETHAddress("m/44'/60'/0'/0/3")),
              device.ethAddressAt({0x8000002c, 0x8000003c, 0x80000000, 0, 3}));
}

TEST(BitboxKeyPath, IsEachLevelBigEndianWithNoCount) {
    const std::pair<const char*, const char*> cases[] = {
        {"m/84'/0'/0'", "800000548000000080000000"},
        {"m/44'/60'/0'/0/3", "8000002c8000003c800000000000000000000003"},
        {"m/0", "00000000"},
    };
    for (const auto& [path, hex] : cases)
        EXPECT_EQ(qvcommon::toHex(bitboxKeyPath(path)), hex) << path;
}

TEST_F(BitboxBridgeTest, ABadPathFailsBeforeAnythingIsSent) {
    EXPECT_THROW(runTask(manager.getETHAddress("m/44'/x/0")), qvcommon::BIPPathError);
    EXPECT_THROW(runTask(manager.getBTCXPub(0, "m/2147483648")), qvcommon::BIPPathError);
    EXPECT_TRUE(device.calls.empty());
}

TEST(BitboxDeviceMap, NamesDefaultAndRequiredValuesMustBeThere) {
    QVariantMap bare = deviceMap();
    bare.remove(QStringLiteral("productName"));
    bare.remove(QStringLiteral("manufacturerName"));
    bare.remove(QStringLiteral("configurationCount"));
    const BitboxDevice device = BitboxDevice::fromMap(bare);
    EXPECT_EQ(device.productName, QString());
    EXPECT_EQ(device.manufacturerName, QString());
    EXPECT_EQ(device.configurationCount, 0);
    EXPECT_EQ(device.deviceName, QStringLiteral("usb-1-4"));

    for (const char* key : {"identifier", "vendorId", "productId", "deviceId", "deviceName"}) {
        QVariantMap missing = deviceMap();
        missing.remove(QString::fromLatin1(key));
        EXPECT_THROW(BitboxDevice::fromMap(missing), BitboxTypeError) << key;
        QVariantMap wrongKind = deviceMap();
        wrongKind[QString::fromLatin1(key)] = QVariantList{};
        EXPECT_THROW(BitboxDevice::fromMap(wrongKind), BitboxTypeError) << key;
    }

    const BitboxDevice full = BitboxDevice::fromMap(deviceMap());
    EXPECT_EQ(full.toMap(), deviceMap());
    EXPECT_EQ(full.toString(), QStringLiteral("{identifier: /dev/bus/usb/001/004, vendorId: 1003, productId: 9219, "
                                              "productName: BitBox02, deviceId: 1004, deviceName: usb-1-4, "
                                              "manufacturerName: Shift Crypto, configurationCount: 1}"));
}

TEST_F(BitboxBridgeTest, ADeviceMapWithoutARequiredValueFailsTheWholeListing) {
    QVariantMap broken = deviceMap();
    broken.remove(QStringLiteral("vendorId"));
    device.devices = {deviceMap(), broken};
    EXPECT_THROW(runTask(manager.devices()), BitboxTypeError);
}

TEST_F(BitboxBridgeTest, ConnectAsksPermissionThenOpensAndTheConsoleShowsOpenAndInit) {
    device.replies[QStringLiteral("open")] = QVariant();
    testing::internal::CaptureStdout();
    runTask(manager.connect(BitboxDevice::fromMap(deviceMap())));
    runTask(manager.initBitBox());
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_EQ(device.calls.size(), 3u);
    EXPECT_EQ(device.calls[0].method, QStringLiteral("requestPermission"));
    EXPECT_EQ(device.calls[1].method, QStringLiteral("open"));
    EXPECT_EQ(device.calls[0].arguments, device.calls[1].arguments);

    const std::string lines[] = {"[bixlet] open BitBox02\n", "[bixlet] open null\n", "[bixlet] initBitBox\n",
                                 "[bixlet] initBitBox true\n"};
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const std::size_t at = console.find(line, from);
        ASSERT_NE(at, std::string::npos) << line << " in " << console;
        from = at + line.size();
    }
}

TEST_F(BitboxBridgeTest, HandlerErrorsAndAMissingHandlerReachTheCallerUnchanged) {
    device.errors[QStringLiteral("getETHAddress")] = {QStringLiteral("locked"), QStringLiteral("Device is locked")};
    try {
        runTask(manager.getETHAddress("m/44'/60'/0'/0/0"));
        ADD_FAILURE() << "no error";
    } catch (const channels::PlatformException& e) {
        EXPECT_EQ(e.code, QStringLiteral("locked"));
        EXPECT_EQ(e.message, QStringLiteral("Device is locked"));
    }
    // The scripted device has no PSBT signer: it answers not-implemented, as a missing handler does.
    EXPECT_THROW(runTask(manager.signBTCPsbt(0, "cHNidP8=")), channels::MissingPluginException);

    // Nothing answers the channel on this platform.
    channels::LocalMessenger empty;
    BitboxUsbPlatform::setInstance(std::make_shared<MethodChannelBitboxUsb>(&empty));
    EXPECT_THROW(runTask(manager.devices()), channels::MissingPluginException);
    // Nor without any messenger at all.
    setAppMessenger(nullptr);
    BitboxUsbPlatform::setInstance(nullptr);
    EXPECT_THROW(runTask(manager.initBitBox()), channels::MissingPluginException);
}

} // namespace
} // namespace qv::bixlet
