#pragma once
// The application's one contact with a Trezor: finds and connects a device, drives the pairing code
// and device-settings prompts through an observable pairing state, opens the session with the chosen
// passphrase, keeps the device's pairing in an encrypted file between runs, and hands the live client
// to the wallets that sign with it.

#include "hardware/view_models/hardware_wallet_view_model.h"

#include "hardware/trezor_host/ble/trezor_interface.h"
#include "hardware/trezor_host/client/trezor_client.h"
#include "hardware/trezor_host/operations/thp_state.h"

#include <securestore/secure_store.h>

#include <qvreactive/observable.h>
#include <qvreactive/reaction.h>

#include <QDir>

#include <coroutine>
#include <exception>
#include <map>

namespace qv {

class Bitcoin;
class Monero;
class TrezorConnect;
class TrezorBitcoin;

// Where the pairing dialogue stands. The kinds without a value are shared instances.
class TrezorParingState {
public:
    enum class Kind { initial, enterPin, verifyingPin, awaitingSettings, awaitingPassphrase, success, fail };

    static std::shared_ptr<const TrezorParingState> initial();
    static std::shared_ptr<const TrezorParingState> enterPin();
    static std::shared_ptr<const TrezorParingState> verifyingPin();
    static std::shared_ptr<const TrezorParingState> awaitingSettings(bool canAutoconnect);
    static std::shared_ptr<const TrezorParingState> awaitingPassphrase();
    static std::shared_ptr<const TrezorParingState> success();
    static std::shared_ptr<const TrezorParingState> fail(QString error);

    Kind kind() const { return m_kind; }
    bool canAutoconnect() const { return m_canAutoconnect; }
    const QString& error() const { return m_error; }

    TrezorParingState(Kind kind, bool canAutoconnect, QString error)
        : m_kind(kind), m_canAutoconnect(canAutoconnect), m_error(std::move(error)) {}

private:
    Kind m_kind;
    bool m_canAutoconnect;
    QString m_error;
};

// The answer of the device-settings screen.
struct TrezorDeviceSettings {
    std::optional<QString> passphrase;
    bool passphraseOnDevice = false;
    bool autoconnect = false;
    bool operator==(const TrezorDeviceSettings&) const = default;
};

// One wait for one answer: a second answer fails with a state error and changes nothing.
template <class T> class SingleAnswer {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

public:
    void complete(T value) {
        settle();
        m_state->value = std::move(value);
        resume();
    }
    void fail(std::exception_ptr error) {
        if (answered())
            return;
        m_state->error = std::move(error);
        resume();
    }
    bool answered() const { return m_state->value || m_state->error; }

    auto operator co_await() {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const { return state->value || state->error; }
            void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
            T await_resume() {
                if (state->error)
                    std::rethrow_exception(state->error);
                return *state->value;
            }
        };
        return Awaiter{m_state};
    }

private:
    void settle() const {
        if (answered())
            throw std::logic_error("Bad state: Future already completed");
    }
    void resume() {
        if (auto waiter = std::exchange(m_state->waiter, {}))
            waiter.resume();
    }
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// How the interface shows the proceed-on-device sheet; the interface module registers one and the
// registry's maker of the view model hands it over as `presentSheet`.
struct TrezorSheetPresenter {
    std::function<void(std::shared_ptr<HardwareWalletDevice>, WalletType)> present;
};

class TrezorConnectViewModel final : public HardwareWalletViewModel {
public:
    struct Options {
        std::shared_ptr<TrezorConnect> trezorConnect;
        std::shared_ptr<qvsecure::SecureStore> secureStorage;
        // Unset: the process's USB interface.
        std::shared_ptr<qvtrezor::TrezorInterface> usb;
        // Unset: the process's Bluetooth central, created when Bluetooth is first seen powered on.
        std::shared_ptr<ble::BleCentral> central;
        reactive::Scheduler* scheduler = nullptr;
        // Where the pairing file goes; the application directory when unset.
        std::function<QDir()> appDir;
        // The coin proxies that make and install the Bitcoin service (over the device's Bitcoin flows),
        // the Litecoin one (over Trezor Connect) and the Monero one. Null: that family is out of the
        // build, and its rows fail.
        Bitcoin* bitcoin = nullptr;
        Monero* monero = nullptr;
        // Set by the interface module: shows the proceed-on-device sheet for this view model. Unset,
        // nothing is shown and a pairing waits on setParingPin / setDeviceSettings.
        std::function<void(std::shared_ptr<HardwareWalletDevice>, WalletType)> presentSheet;
    };

    explicit TrezorConnectViewModel(Options options);
    ~TrezorConnectViewModel() override;

    reactive::Observable<std::shared_ptr<const TrezorParingState>> paringState{TrezorParingState::initial()};

    HardwareWalletType hardwareWalletType() const override { return HardwareWalletType::trezor; }
    bool supportsBle() const override { return true; }
    QCoro::Task<> updateBleState() override;
    reactive::Disposer scanForBleDevices(OnDevice onDevice) override;
    QCoro::Task<> stopScanning() override;
    QCoro::Task<std::vector<std::shared_ptr<HardwareWalletDevice>>> getConnectedBleDevices() override;
    QCoro::Task<bool> connectDevice(std::shared_ptr<HardwareWalletDevice> device, WalletType walletType) override;
    QCoro::Task<bool> connectDevice(std::shared_ptr<HardwareWalletDevice> device, WalletType walletType, bool isRetry);
    bool isConnected(WalletType walletType) const override;
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase> wallet) override;
    std::shared_ptr<HardwareWalletService> getHardwareWalletService(WalletType walletType) override;

    void setParingPin(const QString& code);
    void setDeviceSettings(const TrezorDeviceSettings& settings);
    // The sheet was closed: a running attempt ends at once as failed.
    void closeParingSheet();

    void bindSessionToWallet(const WalletBase& wallet);
    QCoro::Task<> dropSession();
    bool isSessionFor(const WalletBase& wallet) const;
    QString prepareReconnect(const WalletBase& wallet);
    void cancelReconnect();
    QCoro::Task<bool> syncKeyImages(std::shared_ptr<WalletBase> wallet);

    const std::shared_ptr<qvtrezor::TrezorClient>& client() const { return m_client; }
    const std::shared_ptr<qvtrezor::ThpState>& thpState() const { return m_thpState; }
    std::optional<TrezorDeviceSettings> settingsFor(const QString& walletId) const;
    QString stateFilePath() const;

private:
    QCoro::Task<bool> runConnect(std::shared_ptr<TrezorHardwareWalletDevice> device, WalletType walletType,
                                 bool isRetry, std::optional<QString> reconnectId);
    QCoro::Task<std::string> onPinCode();
    QCoro::Task<std::shared_ptr<qvtrezor::ThpState>> getState();
    QCoro::Task<std::shared_ptr<qvtrezor::ThpState>> saveState();
    void initBle();
    void onLinkState(ble::LinkState state);
    QCoro::Task<> checkLink(std::shared_ptr<qvtrezor::TrezorClient> seen);
    void endAttempt(const char* why);
    qvtrezor::TrezorInterface& interfaceFor(const qvtrezor::TrezorDevice& device);

    Options m_options;
    std::shared_ptr<qvtrezor::TrezorInterface> m_usb;
    std::shared_ptr<qvtrezor::TrezorInterface> m_ble;
    bool m_subscribed = false;
    std::shared_ptr<qvtrezor::ThpState> m_thpState;
    std::shared_ptr<qvtrezor::TrezorClient> m_client;
    std::shared_ptr<qvtrezor::TrezorConnection> m_attemptConnection;
    std::optional<SingleAnswer<std::string>> m_codeCompleter;
    std::optional<SingleAnswer<TrezorDeviceSettings>> m_settingsCompleter;
    bool m_attemptClosed = false;
    std::map<QString, TrezorDeviceSettings> m_settingsByWallet;
    std::optional<TrezorDeviceSettings> m_pendingSettings;
    std::optional<QString> m_reconnectWalletId;
    std::optional<QString> m_sessionWalletId;
    reactive::Disposer m_bleReaction;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
