#pragma once
// The sheet that names and creates an account of the current wallet. It closes accepted once the
// account exists; while saving it cannot be closed, and a failure keeps it open with the name typed.

#include "send/wallet_account_edit_or_create_view_model.h"
#include "ui/classic/kit/modal_overlay.h"

#include <QCoroTask>

#include <functional>
#include <memory>

class QLineEdit;
class QToolButton;

namespace qv {

namespace kit {
class LoadingPrimaryButton;
}

class AccountCreationModal : public kit::ModalOverlay {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 25;
    static QString nameFieldKey() { return QStringLiteral("account_creation_name_field_key"); }
    static QString generateButtonKey() { return QStringLiteral("account_creation_generate_name_button_key"); }
    static QString continueButtonKey() { return QStringLiteral("account_creation_continue_button_key"); }
    static QString closeButtonKey() { return QStringLiteral("account_creation_close_button_key"); }

    // `nameGenerator` gives the generated names (the wallet-name generator by default).
    AccountCreationModal(QWidget* window, std::shared_ptr<WalletAccountEditOrCreateViewModel> viewModel,
                         std::function<QString()> nameGenerator = {});

    bool isSaving() const { return m_isSaving; }
    bool canContinue() const;

    // A close request (the close icon, Escape): refused while saving.
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void refresh();
    void generateAccountName();
    QCoro::Task<> save();

    std::shared_ptr<WalletAccountEditOrCreateViewModel> m_viewModel;
    std::function<QString()> m_nameGenerator;
    QLineEdit* m_name;
    kit::LoadingPrimaryButton* m_continue;
    bool m_isSaving = false;
};

} // namespace qv
