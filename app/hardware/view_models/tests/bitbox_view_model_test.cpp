// The BitBox view model over the real bridge with a scripted platform side: connecting (its log
// lines, a refused channel hash), the still-connected check on a fake clock (by device identifier,
// so unplugging one of two BitBox02s is noticed), and the services per wallet type.

#include "hardware/view_models/bitbox_view_model.h"

#include "core/qova_exception.h"
#include "hardware/bixlet/bitbox_manager.h"
#include "hardware/bixlet/bitbox_usb_platform.h"
#include "core_services/hardware/hardware_wallet_service.h"
#include "wallets/evm/hardware/evm_chain_hardware_services.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include <proxy_doubles.h>
#include <qvreactive/scheduler.h>
#include <qstring_printer.h>
#include <run_task.h>
#include <stub_wallet.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using bixlet::BitboxDevice;
using qvcommon::Bytes;
using test::runTask;

// The EVM proxy must be there before anything reads the proxy globals.
const bool kEvmProxy = (registerEvmProxy(), true);

// Stands in for the native "bitbox_usb" handler: the attached devices and the pairing answers.
class ScriptedPlatform final : public bixlet::BitboxUsbPlatform {
public:
    std::vector<BitboxDevice> attached;
    bool channelHash = true;
    std::vector<std::string> calls;

    QCoro::Task<std::vector<BitboxDevice>> getDevices() override {
        calls.push_back("getDevices");
        co_return std::vector<BitboxDevice>(attached); // a copy: co_return of a member moves it
    }
    QCoro::Task<bool> requestPermission(BitboxDevice) override { co_return record("requestPermission"); }
    QCoro::Task<bool> open(BitboxDevice) override { co_return record("open"); }
    QCoro::Task<bool> initBitBox() override { co_return record("initBitBox"); }
    QCoro::Task<bool> channelHashVerify() override {
        calls.push_back("channelHashVerify");
        co_return channelHash;
    }
    QCoro::Task<Bytes> getMasterFingerprint() override { co_return Bytes{}; }
    QCoro::Task<std::string> getBTCXPub(int, Bytes) override { co_return std::string(); }
    QCoro::Task<std::string> signBTCPsbt(int, std::string) override { co_return std::string(); }
    QCoro::Task<Bytes> signBTCMessage(int, Bytes, Bytes) override { co_return Bytes{}; }
    QCoro::Task<std::string> getETHAddress(Bytes) override { co_return std::string(); }
    QCoro::Task<Bytes> signETHMessage(Bytes, Bytes) override { co_return Bytes{}; }
    QCoro::Task<Bytes> signETHRPLTransaction(std::int64_t, Bytes, std::string, bool) override { co_return Bytes{}; }

private:
    bool record(const char* call) {
        calls.push_back(call);
        return true;
    }
};

BitboxDevice bitbox02(const char* identifier, const char* productName = "BitBox02") {
    BitboxDevice device;
    device.identifier = QString::fromUtf8(identifier);
    device.vendorId = 0x03eb;
    device.productId = 0x2403;
    device.productName = QString::fromUtf8(productName);
    return device;
}

class BitboxViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        bixlet::BitboxUsbPlatform::setInstance(platform);
        BitboxViewModel::Options options;
        options.scheduler = &clock;
        options.appDir = [this] { return QDir(dir.path()); };
        vm = std::make_unique<BitboxViewModel>(std::move(options));
    }
    void TearDown() override { bixlet::BitboxUsbPlatform::setInstance(nullptr); }

    std::shared_ptr<HardwareWalletDevice> listed(std::size_t index) {
        return runTask(vm->getAllUsbDevices()).at(index);
    }
    QString log() const {
        QFile file(dir.filePath(QStringLiteral("error.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    reactive::ManualScheduler clock;
    std::shared_ptr<ScriptedPlatform> platform = std::make_shared<ScriptedPlatform>();
    std::unique_ptr<BitboxViewModel> vm;
};

TEST_F(BitboxViewModelTest, ConnectingPairsTheDeviceAndLogsEachStep) {
    platform->attached = {bitbox02("/dev/bus/usb/001/004")};
    ASSERT_TRUE(runTask(vm->connectDevice(listed(0), WalletType::bitcoin)));
    EXPECT_TRUE(vm->isConnected(WalletType::monero));
    EXPECT_FALSE(vm->isConnecting.get());
    EXPECT_TRUE(vm->checkTimerRunning());
    EXPECT_EQ(platform->calls, (std::vector<std::string>{"getDevices", "requestPermission", "open", "initBitBox",
                                                         "channelHashVerify"}));
    const QString text = log();
    const qsizetype got = text.indexOf(QStringLiteral("Got Connection"));
    const qsizetype init = text.indexOf(QStringLiteral("Bitbox initialized!"));
    const qsizetype verified = text.indexOf(QStringLiteral("Bitbox channel-hash verified!"));
    EXPECT_TRUE(got >= 0 && got < init && init < verified) << text.toStdString();
}

TEST_F(BitboxViewModelTest, ARefusedChannelHashLeavesNoDeviceAndNoTimer) {
    platform->attached = {bitbox02("/dev/bus/usb/001/004")};
    platform->channelHash = false;
    EXPECT_FALSE(runTask(vm->connectDevice(listed(0), WalletType::ethereum)));
    EXPECT_FALSE(vm->isConnected(WalletType::ethereum));
    EXPECT_FALSE(vm->connectedDevice());
    EXPECT_FALSE(vm->checkTimerRunning());
    EXPECT_FALSE(vm->isConnecting.get());
    EXPECT_FALSE(log().contains(QStringLiteral("verified")));
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(platform->calls.back(), "channelHashVerify") << "no check runs without a device";
}

TEST_F(BitboxViewModelTest, ConnectingIsRefusedForOtherDevicesAndWhileAnAttemptRuns) {
    platform->attached = {bitbox02("/dev/bus/usb/001/004")};
    EXPECT_FALSE(runTask(vm->connectDevice(std::make_shared<LedgerHardwareWalletDevice>(
                                               LedgerDevice{"usb-1", "Nano S", LedgerConnectionType::usb}),
                                           WalletType::bitcoin)));
    vm->isConnecting.set(true);
    EXPECT_FALSE(runTask(vm->connectDevice(listed(0), WalletType::bitcoin)));
    EXPECT_TRUE(vm->isConnecting.get());
    EXPECT_FALSE(vm->connectedDevice());
    EXPECT_EQ(platform->calls.back(), "getDevices");
}

TEST_F(BitboxViewModelTest, UnpluggingTheConnectedOneOfTwoBitBoxesIsNoticedWithinASecond) {
    const BitboxDevice mine = bitbox02("/dev/bus/usb/001/004");
    const BitboxDevice other = bitbox02("/dev/bus/usb/001/005");
    platform->attached = {mine, other};
    ASSERT_TRUE(runTask(vm->connectDevice(listed(0), WalletType::bitcoin)));

    clock.advance(std::chrono::seconds(2));
    EXPECT_TRUE(vm->isConnected(WalletType::bitcoin));
    platform->attached = {other};
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_TRUE(vm->isConnected(WalletType::bitcoin)) << "checked before its second was over";
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(vm->isConnected(WalletType::bitcoin));
    EXPECT_FALSE(vm->checkTimerRunning());

    const std::size_t calls = platform->calls.size();
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(platform->calls.size(), calls) << "the timer was dropped";
}

TEST_F(BitboxViewModelTest, EachWalletTypeGetsItsService) {
    for (WalletType type : {WalletType::ethereum, WalletType::polygon})
        EXPECT_TRUE(std::dynamic_pointer_cast<evmchain::EVMChainBitboxService>(vm->getHardwareWalletService(type)))
            << enumToString(type).toStdString();
    for (WalletType type : {WalletType::base, WalletType::arbitrum, WalletType::bsc})
        EXPECT_THROW(vm->getHardwareWalletService(type), UnimplementedError) << enumToString(type).toStdString();
    // Without the Bitcoin proxy the Bitcoin rows fail; with it each row gets its own service over the
    // one manager of the view model, and a wallet of that row is given it.
    EXPECT_THROW(vm->getHardwareWalletService(WalletType::bitcoin), std::logic_error);
    test::BitcoinProxyDouble bitcoinProxy;
    BitboxViewModel::Options options;
    options.scheduler = &clock;
    options.bitcoin = &bitcoinProxy;
    BitboxViewModel withFamily(std::move(options));
    const std::pair<WalletType, QString> rows[] = {
        {WalletType::bitcoin, QStringLiteral("getBitcoinBitboxHardwareWalletService")},
        {WalletType::litecoin, QStringLiteral("getLitecoinBitboxHardwareWalletService")},
    };
    std::shared_ptr<const void> manager;
    for (const auto& [type, madeBy] : rows) {
        SCOPED_TRACE(enumToString(type).toStdString());
        auto service = std::dynamic_pointer_cast<test::DeviceServiceDouble>(withFamily.getHardwareWalletService(type));
        ASSERT_TRUE(service);
        EXPECT_EQ(service->madeBy, madeBy);
        ASSERT_TRUE(service->device);
        EXPECT_EQ(service->device, manager ? manager : (manager = service->device));
        auto wallet = std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("b"), type), nullptr,
                                                         type, HardwareWalletType::bitbox);
        runTask(withFamily.initWallet(wallet));
        ASSERT_FALSE(bitcoinProxy.installedServices.empty());
        EXPECT_EQ(bitcoinProxy.installedServices.back().wallet, wallet.get());
        auto installed = std::dynamic_pointer_cast<test::DeviceServiceDouble>(bitcoinProxy.installedServices.back().service);
        ASSERT_TRUE(installed);
        EXPECT_EQ(installed->madeBy, madeBy);
    }

    auto monero = std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("m"), WalletType::monero),
                                                     nullptr, WalletType::monero, HardwareWalletType::bitbox);
    try {
        runTask(vm->initWallet(monero));
        ADD_FAILURE() << "a Monero wallet was given the BitBox";
    } catch (const BadWalletTypeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unexpected wallet type: WalletType.monero for bitbox"));
    }
}

} // namespace
} // namespace qv
