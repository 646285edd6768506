#pragma once
// The last pages of restoring a wallet from a connected device: the account page (a name and one of
// the device's accounts, five more at a time) and, for Monero, the options page (a name, the restore
// height and, on a Trezor, the passphrase). Both end in the view model's creation; a device error of
// the view model is shown in an alert, and the Ledger connection text also closes the page.

#include "l10n/texts.h"
#include "hardware/view_models/wallet_hardware_restore_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/disposer.h>

#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace qv {

class SelectButton;
class BlockchainHeightWidget;

namespace kit {
class BaseTextFormField;
class LoadingPrimaryButton;
class PrimaryButton;
} // namespace kit

namespace newui {
class TextController;
}

// What both pages share: the name field with its generate button, the "Next" button and the reaction
// that shows the view model's errors.
class HardwareRestorePage : public kit::BasePage {
    Q_OBJECT
public:
    WalletHardwareRestoreViewModel& viewModel() const { return *m_viewModel; }
    kit::BaseTextFormField* nameField() const { return m_name; }
    kit::PrimaryButton* nextButton() const { return m_next; }

protected:
    HardwareRestorePage(std::shared_ptr<WalletHardwareRestoreViewModel> viewModel, QWidget* parent);
    // Trimmed: the text's trailing blanks would push the centred title off the middle.
    QString title() const override { return S::current().restore_title_from_hardware_wallet().trimmed(); }
    QWidget* leading() override;
    void retranslate() override;
    // The name field and the Next button around the page's own middle.
    QWidget* buildBody(QWidget* middle, std::function<void()> onNext);
    void generateName();
    // Installs the error reaction; once per page.
    void installEffects();

    std::shared_ptr<WalletHardwareRestoreViewModel> m_viewModel;
    kit::BaseTextFormField* m_name = nullptr;
    kit::PrimaryButton* m_next = nullptr;

private:
    QWidget* m_generate = nullptr;
    bool m_effectsInstalled = false;
    reactive::Disposer m_errorReaction;
    reactive::Disposer m_nextAutorun;
};

class SelectHardwareWalletAccountPage : public HardwareRestorePage {
    Q_OBJECT
public:
    explicit SelectHardwareWalletAccountPage(std::shared_ptr<WalletHardwareRestoreViewModel> viewModel,
                                             QWidget* parent = nullptr);
    // "index - first6...last6".
    static QString accountLabel(const HardwareAccountData& account);
    QList<SelectButton*> accountButtons() const;
    kit::LoadingPrimaryButton* loadMoreButton() const { return m_loadMore; }

protected:
    QWidget* body() override;
    void retranslate() override;

private:
    void loadMore();
    void rebuildAccounts();

    QLabel* m_prompt = nullptr;
    QWidget* m_accounts = nullptr;
    QVBoxLayout* m_accountRows = nullptr;
    kit::LoadingPrimaryButton* m_loadMore = nullptr;
    reactive::Disposer m_accountsAutorun;
    reactive::Disposer m_loadingAutorun;
};

class MoneroHardwareWalletOptionsPage : public HardwareRestorePage {
    Q_OBJECT
public:
    // The passphrase row opens the passphrase entry over this controller; unset, the row is not shown.
    using PassphraseOpener = std::function<void(QWidget* context, std::shared_ptr<newui::TextController>)>;
    MoneroHardwareWalletOptionsPage(std::shared_ptr<WalletHardwareRestoreViewModel> viewModel,
                                    PassphraseOpener openPassphrase, QWidget* parent = nullptr);
    BlockchainHeightWidget* heightEntry() const { return m_height; }
    const std::shared_ptr<newui::TextController>& passphrase() const { return m_passphrase; }
    // The "Proceed on your device" alert while the creation runs.
    QDialog* proceedAlert() const { return m_proceedAlert; }

protected:
    QWidget* body() override;
    void retranslate() override;

private:
    QCoro::Task<> confirm();

    PassphraseOpener m_openPassphrase;
    std::shared_ptr<newui::TextController> m_passphrase;
    BlockchainHeightWidget* m_height = nullptr;
    SelectButton* m_passphraseRow = nullptr;
    QPointer<QDialog> m_proceedAlert;
};

} // namespace qv
