#pragma once
// The Trezor pairing sheet: follows the view model's pairing state (device prompt, code input with its
// confirm arrow, verifying, failure with Try again, the device options, passphrase set-up) and closes
// itself once pairing succeeds. Its close icon asks first; closing it leaves the pairing to the view
// model. Also the options screen inside it and the verifying indicator.

#include "hardware/view_models/trezor_connect_view_model.h"
#include "ui/new/hardware/text_controller.h"
#include "ui/new/kit/digit_input.h"

#include <qvreactive/observable.h>
#include <qvreactive/reaction.h>

#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;

namespace qv::kit {
class NewListSections;
}

namespace qv::newui {

class DirectionalAnimatedSwitcher;
class NewPrimaryButton;
class PinEntryWidget;

// What the pairing sheet needs of the view model; `of` binds them to the view model, which they keep.
struct TrezorPairingHooks {
    reactive::Observable<std::shared_ptr<const TrezorParingState>>* paringState = nullptr;
    std::function<void(const QString& code)> setParingPin;
    std::function<void(const TrezorDeviceSettings& settings)> setDeviceSettings;
    // The user left the sheet: the attempt ends, so that the next one can run.
    std::function<void()> closeParingSheet;
    // Keeps whatever the hooks point into alive.
    std::shared_ptr<void> keep;

    static TrezorPairingHooks of(std::shared_ptr<TrezorConnectViewModel> viewModel);
};

// The step that orders the sheet's contents: they slide forward when it grows, backward when it falls.
int pairingStep(TrezorParingState::Kind kind);
// The sheet's title for the state; empty for the states without one.
QString pairingTitle(TrezorParingState::Kind kind);

class VerifyingProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit VerifyingProgressIndicator(QWidget* parent = nullptr);
};

class WalletOptionsScreen : public QWidget {
    Q_OBJECT
public:
    WalletOptionsScreen(const QString& devicePicture, std::function<void(const TrezorDeviceSettings&)> setDeviceSettings,
                        bool canAutoconnect, QWidget* parent = nullptr);

    bool autoConnect() const { return m_autoConnect; }
    bool hasPassphrase() const { return m_hasPassphrase; }
    bool passphraseOnDevice() const { return m_passphraseOnDevice; }
    const std::shared_ptr<TextController>& passphrase() const { return m_passphrase; }
    // The settings Continue hands over now.
    TrezorDeviceSettings settings() const;

    kit::NewListSections* list() const { return m_list; }
    NewPrimaryButton* continueButton() const { return m_continue; }

private:
    void rebuild();
    void updateButton();

    QString m_devicePicture;
    std::function<void(const TrezorDeviceSettings&)> m_setDeviceSettings;
    bool m_canAutoconnect;
    bool m_autoConnect = true;
    bool m_hasPassphrase = false;
    bool m_passphraseOnDevice = false;
    std::shared_ptr<TextController> m_passphrase = std::make_shared<TextController>();
    QWidget* m_listHolder;
    kit::NewListSections* m_list = nullptr;
    NewPrimaryButton* m_continue;
};

class HardwareWalletProceedOnDeviceSheet : public QWidget {
    Q_OBJECT
public:
    HardwareWalletProceedOnDeviceSheet(HardwareWalletType type, TrezorPairingHooks hooks, std::function<void()> retry,
                                       QWidget* parent = nullptr);
    ~HardwareWalletProceedOnDeviceSheet() override;

    const std::shared_ptr<const TrezorParingState>& shownState() const { return m_state; }
    DigitInputController& code() { return m_code; }
    QWidget* content() const;
    QAbstractButton* confirmButton() const { return m_confirm; }
    QAbstractButton* closeButton() const { return m_close; }
    QLabel* titleLabel() const { return m_title; }
    // Asks, then closes the sheet when the user says so.
    void requestClose();

signals:
    // Pairing succeeded or the user confirmed the exit: whoever shows the sheet closes it.
    void closeRequested();

private:
    void showState(std::shared_ptr<const TrezorParingState> state);
    QWidget* contentFor(const TrezorParingState& state);
    void updateConfirm();

    HardwareWalletType m_type;
    TrezorPairingHooks m_hooks;
    std::function<void()> m_retry;
    std::shared_ptr<const TrezorParingState> m_state;
    DigitInputController m_code;
    int m_codeListener;
    QLabel* m_title;
    QAbstractButton* m_close;
    DirectionalAnimatedSwitcher* m_switcher;
    PinEntryWidget* m_prompt = nullptr;
    QAbstractButton* m_confirm;
    bool m_closing = false;
    reactive::Disposer m_reaction;
};

// Shows the pairing sheet over the context's window as a sheet that only its own controls close.
void presentProceedOnDeviceSheet(QWidget* context, HardwareWalletType type, TrezorPairingHooks hooks,
                                 std::function<void()> retry);

} // namespace qv::newui
