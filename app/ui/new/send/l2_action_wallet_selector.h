#pragma once
// The page a layer-two move of the send page passes before it sends: the wallet a deposit is paid from
// (or a wallet outside the application), or the wallet or typed address a withdrawal goes to. The
// compact form shows the current wallet and a Continue; tapping the wallet opens the list form of the
// user's wallets of the same type. A deposit from another wallet switches to it first and sends only
// when that wallet is then the current one.

#include "lifecycle/wallet_edit_view_models.h"
#include "send/view_model/send_view_model.h"

#include <qvreactive/scheduler.h>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qv::newui {

class ModalTopBar;
class NewPrimaryButton;

enum class L2Actions { deposit, withdraw };

struct L2ActionWalletSelectorArgs {
    // False: the compact form; true: the list form.
    bool showWalletList = false;
    std::shared_ptr<SendViewModel> sendViewModel;
    L2Actions action = L2Actions::deposit;
    // The send page's send action.
    std::function<QCoro::Task<>()> onContinue;
    std::shared_ptr<WalletSwitcherViewModel> walletSwitcherViewModel;
    // Times the waits around a wallet switch; null: Qt's timers.
    reactive::Scheduler* scheduler = nullptr;
};

class L2ActionWalletSelector : public QWidget {
    Q_OBJECT
public:
    // A deposit from another wallet waits this long before the switch, and this long after it for the
    // wallet to settle before its balance and fee rates are refreshed.
    static constexpr std::chrono::milliseconds kBeforeSwitch{500};
    static constexpr std::chrono::milliseconds kAfterSwitch{2000};

    explicit L2ActionWalletSelector(L2ActionWalletSelectorArgs args, QWidget* parent = nullptr);

    // The list form's wallets: those of the current type without a hardware signer, the current first.
    const QList<std::shared_ptr<WalletInfo>>& wallets() const { return m_wallets; }
    int selectedIndex() const { return m_selectedIndex; }
    bool hasTypedAddress() const { return m_hasTypedAddress; }
    bool isChangingWallet() const { return m_isChangingWallet; }
    // The withdrawal's address field (list form).
    QLineEdit* addressController() const { return m_addressController; }
    // A tap on a row of the list form: empties the address field and chooses the row.
    void selectRow(int index);
    // The Continue button's action.
    QCoro::Task<> continuePressed();
    // Send from External (list form of a deposit).
    void sendFromExternal();

private:
    void retranslate();
    ModalTopBar* m_bar = nullptr;
    QLabel* m_chooseWallet = nullptr;
    NewPrimaryButton* m_external = nullptr;
    void loadWallets();
    void rebuildRows();
    void refreshButton();
    QCoro::Task<bool> handleChangeWallet(std::shared_ptr<WalletInfo> wallet);
    void showSwitchFailed();
    void openListForm();
    std::shared_ptr<WalletBase> currentWallet() const;

    L2ActionWalletSelectorArgs m_args;
    QList<std::shared_ptr<WalletInfo>> m_wallets;
    int m_selectedIndex = 0;
    bool m_hasTypedAddress = false;
    bool m_isChangingWallet = false;
    QLineEdit* m_addressController = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_rowsHolder = nullptr;
    NewPrimaryButton* m_continue = nullptr;

protected:
    void changeEvent(QEvent* event) override;
};

// Pushes the selector in its compact form on the navigator of `from` and completes once it is popped (at
// once when `from` has no navigator).
QCoro::Task<> pushL2ActionWalletSelector(QWidget* from, L2ActionWalletSelectorArgs args);

} // namespace qv::newui
