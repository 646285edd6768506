#include "hardware/view_models/ledger_view_model.h"

#include "core/qova_exception.h"
#include "core/wallet_base.h"
#include "core/wallet_enums.h"
#include "core_services/hardware/hardware_wallet_service.h"
#include "core_services/print_v.h"
#include "proxies/offered_wallet_types.h"
#include "proxies/proxy_globals.h"

#include <ble/ble_central.h>
#include <ledger_transport/desktop_ledger_transport.h>
#include <qvreactive/core.h>
#include <qvreactive/reaction.h>

#include <QRegularExpression>

#include <chrono>
#include <stdexcept>

namespace qv {
namespace {

[[noreturn]] void missing(const char* what) {
    throw std::logic_error(std::string("null value: ") + what + " is not there");
}

QString unexpectedType(WalletType type) {
    return QStringLiteral("Unexpected wallet type: ") + enumToString(type) + QStringLiteral(" for ledger");
}

// The first "0x" token or four lower-case hex digits that a blank or the end of the text follows: the
// client's own error is the bare status word ("6985").
const QRegularExpression& codePattern() {
    static const QRegularExpression pattern(QStringLiteral("(?:0x\\S*?|[0-9a-f]{4})(?= |$)"));
    return pattern;
}

QString resettingText() {
    return QStringLiteral("Resetting ledger VM");
}

QString stateText(LedgerDeviceState state) {
    return QStringLiteral("Ledger Device State Changed: ") + QString::fromStdString(toString(state));
}

} // namespace

LedgerViewModel::LedgerViewModel() : LedgerViewModel(Options()) {}

LedgerViewModel::LedgerViewModel(Options options)
    : m_transport(std::move(options.transport)), m_central(std::move(options.central)),
      m_bitcoin(options.bitcoin), m_monero(options.monero) {
    if (isMoneroOnly() && supportedConnectionTypes(WalletType::monero, HardwareWalletType::ledger).isEmpty())
        return;
    if (!m_transport)
        m_transport = ledgerTransport();
    if (!m_central)
        m_central = ble::central();
    m_bleReaction = reactive::reaction([this] { return isBleEnabled.get(); },
                                       [this](bool enabled) {
                                           if (enabled)
                                               initBle();
                                       },
                                       {.name = "LedgerViewModelBase.initBLE"});
    if (options.currentWallet) {
        const auto* current = options.currentWallet;
        m_walletReaction = reactive::reaction(
            [current] { return current->get(); },
            [this](const std::shared_ptr<WalletBase>& wallet) {
                if (wallet && m_lastWalletType != wallet->type())
                    close(); // runs on by itself; it swallows its errors
            },
            {.name = "LedgerViewModelBase.currentWallet"});
    }
    m_usb = m_transport->createUsb();
}

LedgerViewModel::~LedgerViewModel() {
    *m_alive = false;
}

void LedgerViewModel::initBle() {
    if (!isBleEnabled.get() || m_ble)
        return;
    m_ble = m_transport->createBle(LedgerBleOptions{std::chrono::seconds(300)}, [] { return true; });
}

QCoro::Task<> LedgerViewModel::updateBleState() {
    const auto alive = m_alive;
    auto reading = m_central->adapterState();
    const ble::AdapterState state = co_await std::move(reading);
    if (*alive)
        isBleEnabled.set(state == ble::AdapterState::poweredOn);
}

reactive::Disposer
LedgerViewModel::scanForBleDevices(std::function<void(std::shared_ptr<HardwareWalletDevice>)> onDevice) {
    if (!m_ble)
        throw std::logic_error("Bluetooth is not initialised: no Ledger scan before it was seen powered on");
    auto subscription = std::make_shared<LedgerSubscription>(m_ble->scan(
        [onDevice = std::move(onDevice)](const LedgerDevice& device) {
            onDevice(std::make_shared<LedgerHardwareWalletDevice>(device));
        }));
    return reactive::Disposer([subscription] { subscription->cancel(); });
}

QCoro::Task<> LedgerViewModel::stopScanning() {
    if (m_ble) {
        auto stopping = m_ble->stopScanning();
        co_await std::move(stopping);
    }
    if (m_usb) {
        auto stopping = m_usb->stopScanning();
        co_await std::move(stopping);
    }
}

QCoro::Task<std::vector<std::shared_ptr<HardwareWalletDevice>>> LedgerViewModel::getConnectedBleDevices() {
    std::vector<std::shared_ptr<HardwareWalletDevice>> out;
    if (!m_ble)
        co_return out;
    auto listing = m_ble->getConnectedDevices();
    const std::vector<LedgerDevice> devices = co_await std::move(listing);
    for (const auto& device : devices)
        out.push_back(std::make_shared<LedgerHardwareWalletDevice>(device));
    co_return out;
}

QCoro::Task<bool> LedgerViewModel::connectDevice(std::shared_ptr<HardwareWalletDevice> device,
                                                 WalletType walletType) {
    auto ledger = std::dynamic_pointer_cast<LedgerHardwareWalletDevice>(device);
    if (!ledger || isConnecting.get())
        co_return false;
    auto run = reactive::runInAction(reactive::Name("LedgerViewModelBase.connectDevice"), [&] {
        isConnecting.set(true);
        m_lastWalletType = walletType;
        return runConnect(std::move(ledger));
    });
    const bool connected = co_await std::move(run);
    co_return connected;
}

QCoro::Task<bool> LedgerViewModel::runConnect(std::shared_ptr<LedgerHardwareWalletDevice> device) {
    const auto alive = m_alive;
    if (isConnected(WalletType::none)) {
        try {
            m_connection->disconnect();
        } catch (...) {
        }
    }
    const LedgerDevice record = device->device();
    LedgerInterface* link = record.connectionType == LedgerConnectionType::ble ? m_ble.get() : m_usb.get();
    try {
        if (!link)
            throw LedgerTransportError("Bluetooth is not initialised");
        // Listen to the device being connected: a listener of an earlier device would miss this one's loss.
        if (!m_connectionSubscription || m_subscribedDeviceId != record.id) {
            m_connectionSubscription.reset();
            m_connectionSubscription.emplace(link->deviceStateChanges(
                record.id, [this, alive = std::weak_ptr<bool>(alive)](LedgerDeviceState state) {
                    const auto isAlive = alive.lock();
                    if (isAlive && *isAlive)
                        onDeviceState(state);
                }));
            m_subscribedDeviceId = record.id;
        }
        auto connecting = link->connect(record);
        std::shared_ptr<LedgerConnection> connection = co_await std::move(connecting);
        if (!*alive)
            co_return false;
        m_connection = std::move(connection);
        isConnecting.set(false);
        co_return true;
    } catch (const std::exception& e) {
        printV(e);
    }
    if (*alive)
        isConnecting.set(false);
    co_return false;
}

void LedgerViewModel::onDeviceState(LedgerDeviceState state) {
    printV(stateText(state));
    if (state != LedgerDeviceState::disconnected || isConnecting.get())
        return;
    m_connection.reset();
    if (m_lastWalletType != WalletType::monero)
        return;
    if (m_monero)
        m_monero->disableLedgerExchange();
    if (suppressReconnectPage || !m_navigator.push)
        return;
    ConnectDevicePageParams params;
    params.walletType = WalletType::monero;
    params.hardwareWalletType = HardwareWalletType::ledger;
    params.allowChangeWallet = true;
    params.isReconnect = true;
    params.onConnectDevice = [navigator = m_navigator](QObject* context, std::any) {
        if (context && navigator.canPop && navigator.pop && navigator.canPop())
            navigator.pop();
    };
    m_navigator.push(QStringLiteral("/device/connect"), std::move(params));
}

bool LedgerViewModel::isConnected(WalletType) const {
    return m_connection && !m_connection->isDisconnected();
}

QCoro::Task<> LedgerViewModel::close() {
    try {
        printV(resettingText());
        m_connectionSubscription.reset();
        m_subscribedDeviceId.clear();
        if (m_connection) {
            try {
                m_connection->disconnect();
            } catch (...) {
            }
        }
        m_lastWalletType.reset();
        m_connection.reset();
        isConnecting.set(false);
        auto stopping = stopScanning();
        co_await std::move(stopping);
    } catch (...) {
    }
}

std::shared_ptr<LedgerConnection> LedgerViewModel::requireConnection() const {
    if (!m_connection)
        missing("connection");
    return m_connection;
}

std::shared_ptr<HardwareWalletService> LedgerViewModel::getHardwareWalletService(WalletType walletType) {
    switch (walletType) {
    case WalletType::monero: {
        auto connection = requireConnection();
        if (!m_monero)
            missing("monero");
        return m_monero->getLedgerHardwareWalletService(std::move(connection));
    }
    case WalletType::bitcoin:
    case WalletType::litecoin: {
        auto connection = requireConnection();
        if (!m_bitcoin)
            missing("bitcoin");
        return walletType == WalletType::bitcoin
                   ? m_bitcoin->getBitcoinLedgerHardwareWalletService(std::move(connection))
                   : m_bitcoin->getLitecoinLedgerHardwareWalletService(std::move(connection));
    }
    case WalletType::ethereum:
    case WalletType::polygon: {
        auto connection = requireConnection();
        if (!evm())
            missing("evm");
        return evm()->getLedgerHardwareWalletService(std::move(connection));
    }
    default:
        throw UnimplementedError(QStringLiteral("getHardwareWalletService is not implemented for ") +
                                 enumToString(walletType) + QStringLiteral(" on a ledger"));
    }
}

QCoro::Task<> LedgerViewModel::initWallet(std::shared_ptr<WalletBase> wallet) {
    switch (wallet->type()) {
    case WalletType::monero: {
        auto connection = requireConnection();
        if (!m_monero)
            missing("monero");
        auto attaching = m_monero->setLedgerConnection(*wallet, std::move(connection));
        co_await std::move(attaching);
        break;
    }
    case WalletType::bitcoin:
    case WalletType::litecoin: {
        auto service = getHardwareWalletService(wallet->type());
        m_bitcoin->setHardwareWalletService(*wallet, std::move(service));
        break;
    }
    case WalletType::ethereum:
    case WalletType::polygon: {
        auto service = getHardwareWalletService(wallet->type());
        evm()->setHardwareWalletService(*wallet, std::move(service));
        break;
    }
    default:
        throw BadWalletTypeException(unexpectedType(wallet->type()));
    }
}

std::optional<QString> LedgerViewModel::interpretErrorCode(const QString& error) const {
    if (error.contains(QStringLiteral("Make sure no other program is communicating with the Ledger")))
        return error;
    const QRegularExpressionMatch match = codePattern().match(error);
    QString code = match.hasMatch() ? match.captured(0) : QString();
    code.remove(QStringLiteral("0x"));
    if (code.contains(QStringLiteral("6985")))
        return QStringLiteral("Transaction rejected on device");
    if (code.contains(QStringLiteral("5515")))
        return QStringLiteral("The Ledger is locked");
    for (const char* wrongApp : {"6e01", "6a87", "6d02", "6511", "6e00"})
        if (code.contains(QLatin1String(wrongApp)))
            return QStringLiteral("Please make sure you opened the right app on your ledger");
    return std::nullopt;
}

QString LedgerViewModel::toString() const {
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("isBleEnabled: ") + flag(isBleEnabled.get()) + QStringLiteral(",\nisConnecting: ") +
           flag(isConnecting.get()) + QStringLiteral("\n    ");
}

} // namespace qv
