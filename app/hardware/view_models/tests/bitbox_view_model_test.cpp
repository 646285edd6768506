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

class FamilyService final : public HardwareWalletService {
public:
    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int) override { co_return {}; }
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
    // Without the Bitcoin family's BitBox services the Bitcoin rows fail; with them each row gets its own.
    EXPECT_THROW(vm->getHardwareWalletService(WalletType::bitcoin), std::logic_error);
    std::vector<std::pair<WalletType, std::shared_ptr<bixlet::BitboxManager>>> asked;
    BitboxViewModel::Options options;
    options.scheduler = &clock;
    options.bitcoinFamilyService = [&asked](WalletType type, std::shared_ptr<bixlet::BitboxManager> manager) {
        asked.emplace_back(type, manager);
        return std::make_shared<FamilyService>();
    };
    BitboxViewModel withFamily(std::move(options));
    for (WalletType type : {WalletType::bitcoin, WalletType::litecoin})
        EXPECT_TRUE(withFamily.getHardwareWalletService(type));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, WalletType::bitcoin);
    EXPECT_EQ(asked[1].first, WalletType::litecoin);
    EXPECT_TRUE(asked[0].second && asked[0].second == asked[1].second) << "the one manager of the view model";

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
