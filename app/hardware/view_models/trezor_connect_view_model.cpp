#include "hardware/view_models/trezor_connect_view_model.h"

#include "hardware/trezor_host/bitcoin/trezor_bitcoin.h"
#include "hardware/trezor_host/client/client_choice.h"
#include "hardware/trezor_host/client/trezor_client_v2.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/monero/trezor_monero.h"

#include "core/app_directory.h"
#include "core/qova_exception.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core/wallet_keys_file.h"
#include "core_services/hardware/hardware_wallet_service.h"
#include "core_services/print_v.h"
#include "core_services/xchacha20_file_utils.h"
#include "proxies/proxy_globals.h"
#include "secrets/secure_storage_key.h"

#include <QFile>
#include <QJsonDocument>

#include <filesystem>
#include <stdexcept>

namespace qv {
namespace {

using Kind = TrezorParingState::Kind;

std::shared_ptr<const TrezorParingState> shared(Kind kind) {
    return std::make_shared<const TrezorParingState>(kind, false, QString());
}

// Not a process singleton's owner: the process keeps its interfaces for the whole run.
std::shared_ptr<qvtrezor::TrezorInterface> unowned(qvtrezor::TrezorInterface& interface) {
    return std::shared_ptr<qvtrezor::TrezorInterface>(&interface, [](qvtrezor::TrezorInterface*) {});
}

QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

[[noreturn]] void missing(const char* which) {
    throw std::logic_error(std::string("Null check operator used on a null value: ") + which);
}

QString badType(WalletType type) {
    return QStringLiteral("Unexpected wallet type: ") + enumToString(type) + QStringLiteral(" for trezor");
}

class ParingSheetClosed : public std::runtime_error {
public:
    ParingSheetClosed() : std::runtime_error("The pairing was cancelled") {}
};

} // namespace

std::shared_ptr<const TrezorParingState> TrezorParingState::initial() {
    static const auto s = shared(Kind::initial);
    return s;
}
std::shared_ptr<const TrezorParingState> TrezorParingState::enterPin() {
    static const auto s = shared(Kind::enterPin);
    return s;
}
std::shared_ptr<const TrezorParingState> TrezorParingState::verifyingPin() {
    static const auto s = shared(Kind::verifyingPin);
    return s;
}
std::shared_ptr<const TrezorParingState> TrezorParingState::awaitingSettings(bool canAutoconnect) {
    return std::make_shared<const TrezorParingState>(Kind::awaitingSettings, canAutoconnect, QString());
}
std::shared_ptr<const TrezorParingState> TrezorParingState::awaitingPassphrase() {
    static const auto s = shared(Kind::awaitingPassphrase);
    return s;
}
std::shared_ptr<const TrezorParingState> TrezorParingState::success() {
    static const auto s = shared(Kind::success);
    return s;
}
std::shared_ptr<const TrezorParingState> TrezorParingState::fail(QString error) {
    return std::make_shared<const TrezorParingState>(Kind::fail, false, std::move(error));
}

TrezorConnectViewModel::TrezorConnectViewModel(Options options) : m_options(std::move(options)) {
    if (!m_options.appDir)
        m_options.appDir = [] { return getAppDir(); };
    m_usb = m_options.usb ? m_options.usb : unowned(qvtrezor::TrezorInterface::usb());
    m_bleReaction = reactive::reaction([this] { return isBleEnabled.get(); },
                                       [this](bool enabled) {
                                           if (enabled)
                                               initBle();
                                       });
}

TrezorConnectViewModel::~TrezorConnectViewModel() {
    *m_alive = false;
}

QString TrezorConnectViewModel::stateFilePath() const {
    return m_options.appDir().absolutePath() + QStringLiteral("/thp_state.json.enc");
}

void TrezorConnectViewModel::initBle() {
    if (!isBleEnabled.get() || m_ble)
        return;
    qvtrezor::TrezorBleOptions ble;
    ble.scanDuration = std::chrono::seconds(300);
    ble.central = m_options.central;
    ble.scheduler = m_options.scheduler;
    auto permission = [](ble::AdapterState) -> QCoro::Task<bool> { co_return true; };
    // A central of its own (tests) gets an interface of its own; otherwise the process's one.
    if (m_options.central)
        m_ble = std::make_shared<qvtrezor::TrezorBleInterface>(std::move(ble), permission);
    else
        m_ble = unowned(qvtrezor::TrezorInterface::ble(std::move(ble), permission));
}

QCoro::Task<> TrezorConnectViewModel::updateBleState() {
    auto central = m_options.central ? m_options.central : ble::central();
    auto asking = central->adapterState();
    const ble::AdapterState state = co_await std::move(asking);
    isBleEnabled.set(state == ble::AdapterState::poweredOn);
}

reactive::Disposer TrezorConnectViewModel::scanForBleDevices(OnDevice onDevice) {
    if (!m_ble)
        missing("trezorBLE");
    auto scan = m_ble->scan(
        [onDevice](const qvtrezor::TrezorDevice& device) {
            onDevice(std::make_shared<TrezorHardwareWalletDevice>(device));
        },
        [](std::exception_ptr error) { printV(errorText(error)); });
    return reactive::Disposer([scan] { scan->cancel(); });
}

QCoro::Task<> TrezorConnectViewModel::stopScanning() {
    if (m_ble) {
        auto stopping = m_ble->stopScanning();
        co_await std::move(stopping);
    }
    auto usb = m_usb->stopScanning();
    co_await std::move(usb);
}

QCoro::Task<std::vector<std::shared_ptr<HardwareWalletDevice>>> TrezorConnectViewModel::getConnectedBleDevices() {
    std::vector<std::shared_ptr<HardwareWalletDevice>> out;
    if (m_ble)
        for (const auto& device : m_ble->devices())
            out.push_back(std::make_shared<TrezorHardwareWalletDevice>(device));
    co_return out;
}

qvtrezor::TrezorInterface& TrezorConnectViewModel::interfaceFor(const qvtrezor::TrezorDevice& device) {
    if (device.connectionType == qvtrezor::ConnectionType::ble) {
        if (!m_ble)
            missing("trezorBLE");
        return *m_ble;
    }
    return *m_usb;
}

QCoro::Task<bool> TrezorConnectViewModel::connectDevice(std::shared_ptr<HardwareWalletDevice> device,
                                                        WalletType walletType) {
    return connectDevice(std::move(device), walletType, false);
}

QCoro::Task<bool> TrezorConnectViewModel::connectDevice(std::shared_ptr<HardwareWalletDevice> device,
                                                        WalletType walletType, bool isRetry) {
    auto trezor = std::dynamic_pointer_cast<TrezorHardwareWalletDevice>(device);
    if (!trezor || isConnecting.get())
        co_return false;
    isConnecting.set(true);
    paringState.set(TrezorParingState::initial());
    m_attemptClosed = false;
    const std::optional<QString> reconnectId = std::exchange(m_reconnectWalletId, std::nullopt);
    const auto alive = m_alive;
    std::exception_ptr passOn;
    bool connected = false;
    try {
        auto run = runConnect(trezor, walletType, isRetry, reconnectId);
        connected = co_await std::move(run);
    } catch (...) {
        passOn = std::current_exception();
    }
    if (*alive) {
        // The completers stay: a late second answer to a wait that ended still fails as answered.
        m_attemptConnection.reset();
        isConnecting.set(false);
        m_reconnectWalletId.reset();
    }
    if (passOn)
        std::rethrow_exception(passOn);
    co_return connected;
}

QCoro::Task<bool> TrezorConnectViewModel::runConnect(std::shared_ptr<TrezorHardwareWalletDevice> device,
                                                     WalletType walletType, bool isRetry,
                                                     std::optional<QString> reconnectId) {
    const auto alive = m_alive;
    std::optional<TrezorDeviceSettings> chosen;
    if (reconnectId)
        if (auto it = m_settingsByWallet.find(*reconnectId); it != m_settingsByWallet.end())
            chosen = it->second;
    std::exception_ptr failure;
    try {
        auto& transport = interfaceFor(device->device());
        auto connecting = transport.connect(device->device());
        std::shared_ptr<qvtrezor::TrezorConnection> connection = co_await std::move(connecting);
        if (!*alive)
            co_return false;
        m_attemptConnection = connection;
        if (m_attemptClosed)
            throw ParingSheetClosed();
        if (!m_subscribed) {
            m_subscribed = true;
            transport.deviceStateChanges([this, alive](ble::LinkState state) {
                if (*alive)
                    onLinkState(state);
            });
        }
        if (!isRetry && m_options.presentSheet)
            m_options.presentSheet(device, walletType);

        std::shared_ptr<qvtrezor::ThpState> state = m_thpState;
        if (!state) {
            auto loading = getState();
            state = co_await std::move(loading);
            m_thpState = state;
        }
        m_client = qvtrezor::getClientForConnection(connection, state, "Computer",
                                                    [this]() { return onPinCode(); });
        auto client = m_client;
        auto channel = client->createChannel();
        co_await std::move(channel);
        if (m_attemptClosed)
            throw ParingSheetClosed();

        auto* v2 = dynamic_cast<qvtrezor::TrezorClientV2*>(client.get());
        bool canAutoconnect = v2 != nullptr;
        for (const auto& c : state->credentials)
            if (c.autoconnect.value_or(false))
                canAutoconnect = false;

        if (!chosen) {
            paringState.set(TrezorParingState::awaitingSettings(canAutoconnect));
            m_settingsCompleter.emplace();
            auto waitFor = *m_settingsCompleter;
            chosen = co_await waitFor;
        }
        paringState.set(TrezorParingState::awaitingPassphrase());

        if (chosen->autoconnect && canAutoconnect && v2) {
            try {
                auto asking = v2->getAutoPairingCredentials();
                qvtrezor::ThpCredentials credentials = co_await std::move(asking);
                state->credentials.push_back(std::move(credentials));
                auto saving = saveState();
                co_await std::move(saving);
            } catch (...) {
                printV(QStringLiteral("Trezor autoconnect credentials were not kept"));
            }
        }

        const std::string typed = chosen->passphrase.value_or(QString()).toStdString();
        if (!typed.empty() || chosen->passphraseOnDevice) {
            qvtrezor::TrezorPassphrase choice = qvtrezor::TrezorPassphraseOnDevice{};
            if (!chosen->passphraseOnDevice)
                choice = qvtrezor::TrezorPassphraseValue{qvtrezor::normalizePassphrase(typed)};
            auto session = client->createSession(choice);
            co_await std::move(session);
        }
        if (m_attemptClosed)
            throw ParingSheetClosed();
        m_pendingSettings = chosen;
        m_sessionWalletId = reconnectId;
        paringState.set(TrezorParingState::success());
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return false;
    // A failed attempt forgets the client and the state, so the next one starts from the saved file.
    auto client = std::exchange(m_client, nullptr);
    auto connection = client ? client->connection() : m_attemptConnection;
    m_sessionWalletId.reset();
    m_pendingSettings.reset();
    m_thpState.reset();
    if (reconnectId)
        m_settingsByWallet.erase(*reconnectId);
    const QString text = errorText(failure);
    paringState.set(TrezorParingState::fail(text));
    printV(text);
    if (connection) {
        auto closing = connection->disconnect();
        co_await std::move(closing);
    }
    co_return false;
}

QCoro::Task<std::string> TrezorConnectViewModel::onPinCode() {
    if (m_attemptClosed)
        throw ParingSheetClosed();
    m_codeCompleter.emplace();
    paringState.set(TrezorParingState::enterPin());
    auto waitFor = *m_codeCompleter;
    std::string code = co_await waitFor;
    paringState.set(TrezorParingState::verifyingPin());
    co_return code;
}

void TrezorConnectViewModel::setParingPin(const QString& code) {
    if (m_codeCompleter)
        m_codeCompleter->complete(code.toStdString());
}

void TrezorConnectViewModel::setDeviceSettings(const TrezorDeviceSettings& settings) {
    if (m_settingsCompleter)
        m_settingsCompleter->complete(settings);
}

void TrezorConnectViewModel::closeParingSheet() {
    endAttempt("the sheet was closed");
}

void TrezorConnectViewModel::endAttempt(const char*) {
    if (!isConnecting.get())
        return;
    m_attemptClosed = true;
    // A waiting prompt fails now; a request on the wire is cancelled; the flow then drops the link.
    auto closed = std::make_exception_ptr(ParingSheetClosed());
    if (m_codeCompleter)
        m_codeCompleter->fail(closed);
    if (m_settingsCompleter)
        m_settingsCompleter->fail(closed);
    if (m_attemptConnection)
        m_attemptConnection->cancelPending();
}

bool TrezorConnectViewModel::isConnected(WalletType walletType) const {
    if (walletType == WalletType::bitcoin || walletType == WalletType::monero)
        return m_client && !m_client->connection()->isDisconnected();
    return true;
}

std::shared_ptr<HardwareWalletService> TrezorConnectViewModel::getHardwareWalletService(WalletType walletType) {
    switch (walletType) {
    case WalletType::monero:
        if (!m_options.monero)
            missing("monero");
        if (!m_client)
            missing("client");
        return m_options.monero->getTrezorHardwareWalletService(std::make_shared<qvtrezor::TrezorMonero>(m_client));
    case WalletType::bitcoin:
        if (!m_options.bitcoin)
            missing("bitcoin");
        if (!m_client)
            missing("client");
        return m_options.bitcoin->getBitcoinTrezorHardwareWalletService(
            std::make_shared<qvtrezor::TrezorBitcoin>(m_client));
    case WalletType::litecoin:
        if (!m_options.bitcoin)
            missing("bitcoin");
        return m_options.bitcoin->getLitecoinTrezorHardwareWalletService(m_options.trezorConnect);
    case WalletType::ethereum:
    case WalletType::polygon:
        if (!evm())
            missing("evm");
        return evm()->getTrezorHardwareWalletService(m_options.trezorConnect);
    default: break;
    }
    throw std::logic_error(("UnimplementedError: " + enumToString(walletType)).toStdString());
}

QCoro::Task<> TrezorConnectViewModel::initWallet(std::shared_ptr<WalletBase> wallet) {
    const QString id = wallet->walletInfo()->id;
    if (m_pendingSettings && m_sessionWalletId == id) {
        m_settingsByWallet[id] = *m_pendingSettings;
        m_pendingSettings.reset();
    }
    const WalletType type = wallet->type();
    switch (type) {
    case WalletType::bitcoin:
    case WalletType::litecoin: {
        auto service = getHardwareWalletService(type);
        m_options.bitcoin->setHardwareWalletService(*wallet, std::move(service));
        co_return;
    }
    case WalletType::monero: {
        auto service = getHardwareWalletService(type);
        m_options.monero->setHardwareWalletService(*wallet, std::move(service));
        co_return;
    }
    case WalletType::ethereum:
    case WalletType::polygon:
        if (!evm())
            missing("evm");
        evm()->setHardwareWalletService(*wallet, getHardwareWalletService(type));
        co_return;
    default: break;
    }
    throw BadWalletTypeException(badType(type));
}

void TrezorConnectViewModel::bindSessionToWallet(const WalletBase& wallet) {
    const QString id = wallet.walletInfo()->id;
    m_sessionWalletId = id;
    if (m_pendingSettings) {
        m_settingsByWallet[id] = *m_pendingSettings;
        m_pendingSettings.reset();
    }
}

QCoro::Task<> TrezorConnectViewModel::dropSession() {
    auto old = std::exchange(m_client, nullptr);
    m_sessionWalletId.reset();
    m_pendingSettings.reset();
    if (!old)
        co_return;
    try {
        auto closing = old->connection()->disconnect();
        co_await std::move(closing);
    } catch (...) {
    }
}

bool TrezorConnectViewModel::isSessionFor(const WalletBase& wallet) const {
    return !m_sessionWalletId || *m_sessionWalletId == wallet.walletInfo()->id;
}

QString TrezorConnectViewModel::prepareReconnect(const WalletBase& wallet) {
    m_reconnectWalletId = wallet.walletInfo()->id;
    return *m_reconnectWalletId;
}

void TrezorConnectViewModel::cancelReconnect() {
    m_reconnectWalletId.reset();
}

std::optional<TrezorDeviceSettings> TrezorConnectViewModel::settingsFor(const QString& walletId) const {
    if (auto it = m_settingsByWallet.find(walletId); it != m_settingsByWallet.end())
        return it->second;
    return std::nullopt;
}

QCoro::Task<bool> TrezorConnectViewModel::syncKeyImages(std::shared_ptr<WalletBase> wallet) {
    if (wallet->type() != WalletType::monero)
        co_return true;
    try {
        if (!m_options.monero)
            missing("monero");
        auto syncing = m_options.monero->syncTrezor(*wallet);
        co_await std::move(syncing);
        co_return true;
    } catch (const std::exception& e) {
        printV(e);
    }
    co_return false;
}

QCoro::Task<std::shared_ptr<qvtrezor::ThpState>> TrezorConnectViewModel::getState() {
    auto reading = m_options.secureStorage->read(SecureStorageKey::trezorThpStateKey);
    const std::optional<QString> key = co_await std::move(reading);
    if (key) {
        try {
            auto decrypting = encryptionFileUtilsFor(true)->read(stateFilePath(), *key);
            const QString text = co_await std::move(decrypting);
            auto state = std::make_shared<qvtrezor::ThpState>(qvtrezor::ThpState::fromJson(text.toStdString()));
            co_return state;
        } catch (...) {
            // Unreadable, undecryptable or unparsable: a fresh state replaces it.
            printV(QStringLiteral("The Trezor pairing file could not be read; a new one is written"));
        }
    }
    auto saving = saveState();
    auto state = co_await std::move(saving);
    co_return state;
}

// The file under the new key goes to a side file first, then the key is stored, then the side file
// is renamed over the old one: a stop in between leaves at worst a file the next load cannot read.
QCoro::Task<std::shared_ptr<qvtrezor::ThpState>> TrezorConnectViewModel::saveState() {
    const QString key = generateKey();
    auto state = m_thpState ? m_thpState : std::make_shared<qvtrezor::ThpState>();
    const QString text = QString::fromUtf8(QJsonDocument(state->toMap()).toJson(QJsonDocument::Compact));
    const QString path = stateFilePath();
    const QString pending = path + QStringLiteral(".new");
    auto writing = encryptionFileUtilsFor(true)->write(pending, key, text);
    co_await std::move(writing);
    auto storing = m_options.secureStorage->write(SecureStorageKey::trezorThpStateKey, key);
    co_await std::move(storing);
    std::filesystem::rename(pending.toStdString(), path.toStdString());
    m_thpState = state;
    co_return state;
}

void TrezorConnectViewModel::onLinkState(ble::LinkState state) {
    static const char* const names[] = {"disconnected", "connecting", "connected", "disconnecting"};
    printV(QStringLiteral("Trezor Device State Changed: BleConnectionState.") +
           QString::fromUtf8(names[static_cast<int>(state)]));
    if (state != ble::LinkState::disconnected || isConnecting.get() || !m_client)
        return;
    auto checking = checkLink(m_client);
    Q_UNUSED(checking);
}

QCoro::Task<> TrezorConnectViewModel::checkLink(std::shared_ptr<qvtrezor::TrezorClient> seen) {
    const auto alive = m_alive;
    bool stillConnected = false;
    if (seen->connection()->connectionType() == qvtrezor::ConnectionType::ble) {
        try {
            auto central = m_options.central ? m_options.central : ble::central();
            auto asking = central->linkState(seen->connection()->device().deviceId);
            stillConnected = (co_await std::move(asking)) == ble::LinkState::connected;
        } catch (...) {
            stillConnected = false;
        }
    }
    if (!*alive || stillConnected || m_client != seen)
        co_return;
    m_client.reset();
    m_sessionWalletId.reset();
}

} // namespace qv
