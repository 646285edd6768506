#include "hardware/view_models/bitbox_view_model.h"

#include "hardware/bixlet/bitbox_manager.h"

#include "core/app_directory.h"
#include "core/qova_exception.h"
#include "core/wallet_base.h"
#include "core_services/hardware/hardware_wallet_service.h"
#include "core_services/print_v.h"
#include "proxies/offered_wallet_types.h"
#include "proxies/proxy_globals.h"

#include <chrono>
#include <stdexcept>

namespace qv {
namespace {

constexpr std::chrono::seconds kCheckInterval{1};

// The error of a row whose proxy is not in this build.
[[noreturn]] void missingProxy(const char* which) {
    throw std::logic_error(std::string("null value: ") + which + " is not there");
}

QString unexpectedType(WalletType type) {
    return QStringLiteral("Unexpected wallet type: ") + enumToString(type) + QStringLiteral(" for bitbox");
}

QString text(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

BitboxViewModel::BitboxViewModel() : BitboxViewModel(Options()) {}

BitboxViewModel::BitboxViewModel(Options options)
    : m_manager(std::move(options.manager)), m_bitcoin(options.bitcoin),
      m_scheduler(options.scheduler), m_appDir(std::move(options.appDir)) {
    if (!m_manager && !isMoneroOnly())
        m_manager = std::make_shared<bixlet::BitboxManager>();
    if (!m_appDir)
        m_appDir = [] { return getAppDir(); };
}

BitboxViewModel::~BitboxViewModel() {
    *m_alive = false;
}

std::shared_ptr<bixlet::BitboxManager> BitboxViewModel::manager() const {
    if (!m_manager)
        missingProxy("bitboxManager");
    return m_manager;
}

QCoro::Task<std::vector<std::shared_ptr<HardwareWalletDevice>>> BitboxViewModel::getAllUsbDevices() {
    auto listing = manager()->devices();
    const std::vector<bixlet::BitboxDevice> devices = co_await std::move(listing);
    std::vector<std::shared_ptr<HardwareWalletDevice>> wrapped;
    wrapped.reserve(devices.size());
    for (const auto& device : devices)
        wrapped.push_back(std::make_shared<BitboxHardwareWalletDevice>(device));
    co_return wrapped;
}

QCoro::Task<bool> BitboxViewModel::connectDevice(std::shared_ptr<HardwareWalletDevice> device, WalletType) {
    auto bitbox = std::dynamic_pointer_cast<BitboxHardwareWalletDevice>(device);
    if (!bitbox || isConnecting.get())
        co_return false;
    auto run = reactive::runInAction(reactive::Name("BitboxViewModelBase.connectDevice"), [&] {
        isConnecting.set(true);
        return runConnect(std::move(bitbox));
    });
    const bool connected = co_await std::move(run);
    co_return connected;
}

QCoro::Task<bool> BitboxViewModel::runConnect(std::shared_ptr<BitboxHardwareWalletDevice> device) {
    const auto alive = m_alive;
    try {
        const QString logFile = m_appDir().absolutePath() + QStringLiteral("/error.txt");
        auto bitbox = manager();
        auto connecting = bitbox->connect(device->device());
        co_await std::move(connecting);
        printV(text("Got Connection"), logFile);
        auto init = bitbox->initBitBox();
        co_await std::move(init);
        printV(text("Bitbox initialized!"), logFile);
        auto verify = bitbox->channelHashVerify();
        if (!(co_await std::move(verify)))
            throw std::runtime_error("Bitbox channel-hash verification was refused");
        printV(text("Bitbox channel-hash verified!"), logFile);
        if (!*alive)
            co_return false;
        m_connectedDevice = device;
        startCheckTimer();
        isConnecting.set(false);
        co_return true;
    } catch (const std::exception& e) {
        printV(e);
    }
    if (*alive) {
        isConnecting.set(false);
        m_connectedDevice.reset();
        stopCheckTimer();
    }
    co_return false;
}

void BitboxViewModel::startCheckTimer() {
    stopCheckTimer();
    m_timerToken = std::make_shared<int>(0);
    scheduleCheck(m_timerToken);
}

void BitboxViewModel::stopCheckTimer() {
    m_timerToken.reset();
}

void BitboxViewModel::scheduleCheck(std::weak_ptr<int> token) {
    reactive::Scheduler* scheduler = m_scheduler ? m_scheduler : reactive::defaultScheduler();
    if (!scheduler)
        throw std::logic_error("no scheduler for the BitBox connection check");
    scheduler->schedule(kCheckInterval, [this, token, alive = std::weak_ptr<bool>(m_alive)] {
        const auto isAlive = alive.lock();
        if (!isAlive || !*isAlive || token.expired())
            return;
        // Periodic: the next tick does not wait for this check's device list.
        scheduleCheck(token);
        checkStillConnected();
    });
}

QCoro::Task<> BitboxViewModel::checkStillConnected() {
    const auto alive = m_alive;
    auto listing = manager()->devices();
    const std::vector<bixlet::BitboxDevice> devices = co_await std::move(listing);
    if (!*alive || !m_connectedDevice)
        co_return;
    // By identifier: two attached BitBox02s share their product name.
    const QString identifier = m_connectedDevice->device().identifier;
    for (const auto& device : devices)
        if (device.identifier == identifier)
            co_return;
    m_connectedDevice.reset();
    stopCheckTimer();
}

bool BitboxViewModel::isConnected(WalletType) const {
    return m_connectedDevice != nullptr;
}

std::shared_ptr<HardwareWalletService> BitboxViewModel::getHardwareWalletService(WalletType walletType) {
    switch (walletType) {
    case WalletType::bitcoin:
    case WalletType::litecoin:
        if (!m_bitcoin)
            missingProxy("bitcoin");
        return walletType == WalletType::bitcoin ? m_bitcoin->getBitcoinBitboxHardwareWalletService(manager())
                                                 : m_bitcoin->getLitecoinBitboxHardwareWalletService(manager());
    case WalletType::ethereum:
    case WalletType::polygon:
        if (!evm())
            missingProxy("evm");
        return evm()->getBitboxHardwareWalletService(manager());
    default:
        throw UnimplementedError(QStringLiteral("getHardwareWalletService is not implemented for ") +
                                 enumToString(walletType) + QStringLiteral(" on a bitbox"));
    }
}

QCoro::Task<> BitboxViewModel::initWallet(std::shared_ptr<WalletBase> wallet) {
    switch (wallet->type()) {
    case WalletType::ethereum:
    case WalletType::polygon: {
        auto service = getHardwareWalletService(wallet->type());
        evm()->setHardwareWalletService(*wallet, std::move(service));
        break;
    }
    case WalletType::bitcoin:
    case WalletType::litecoin: {
        auto service = getHardwareWalletService(wallet->type());
        m_bitcoin->setHardwareWalletService(*wallet, std::move(service));
        break;
    }
    default:
        throw BadWalletTypeException(unexpectedType(wallet->type()));
    }
    co_return;
}

QString BitboxViewModel::toString() const {
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("isBleEnabled: ") + flag(isBleEnabled.get()) + QStringLiteral(",\nisConnecting: ") +
           flag(isConnecting.get()) + QStringLiteral("\n    ");
}

} // namespace qv
