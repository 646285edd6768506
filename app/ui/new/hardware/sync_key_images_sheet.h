#pragma once
// The Trezor resync page of a Monero wallet: Continue connects the wallet's Trezor when it is not
// connected (through the connect page), then syncs the key images on the device and closes on success.
// A sync that fails keeps the page in its syncing view; an abandoned connection returns to the start.

#include "core/wallet_base.h"
#include "core_services/hardware/connect_device_params.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace qv {
class TrezorConnectViewModel;
}

namespace qv::newui {

class DirectionalAnimatedSwitcher;
class NewPrimaryButton;

// What the page needs of the Trezor view model and of the navigation; `of` binds them to the view model
// (kept) and to the page's navigator.
struct KeyImageSyncHooks {
    std::function<bool(WalletType)> isConnected;
    std::function<QCoro::Task<>(std::shared_ptr<WalletBase>)> initWallet;
    std::function<QCoro::Task<bool>(std::shared_ptr<WalletBase>)> syncKeyImages;
    // Opens the connect page from the page and waits until it has gone.
    std::function<QCoro::Task<>(QWidget* from, ConnectDevicePageParams params)> openConnectPage;
    // Closes the page (after a sync, or when the user leaves).
    std::function<void(QWidget* page)> close;

    static KeyImageSyncHooks of(std::shared_ptr<TrezorConnectViewModel> viewModel);
};

class SyncKeyImagesSheet : public QWidget {
    Q_OBJECT
public:
    enum class State { initial, syncing };

    SyncKeyImagesSheet(std::shared_ptr<WalletBase> wallet, KeyImageSyncHooks hooks, QWidget* parent = nullptr);
    ~SyncKeyImagesSheet() override;

    State state() const { return m_state; }
    NewPrimaryButton* continueButton() const { return m_continue; }
    QWidget* closeButton() const { return m_closeButton; }
    QWidget* content() const;
    // Asks, then leaves the page when the user says so; a running sync goes on.
    void requestClose();

private:
    QCoro::Task<> onContinuePressed();
    void setState(State state);

    std::shared_ptr<WalletBase> m_wallet;
    KeyImageSyncHooks m_hooks;
    State m_state = State::initial;
    QWidget* m_closeButton;
    DirectionalAnimatedSwitcher* m_switcher;
    NewPrimaryButton* m_continue;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv::newui
