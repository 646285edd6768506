#pragma once
// Renames a wallet or gives a wallet group its name, or deletes a wallet after the PIN and a
// confirmation. The current wallet is never edited here: the list offers it no edit button.

#include "auth/auth_service.h"
#include "lifecycle/wallet_edit_view_models.h"
#include "lifecycle/wallet_list_view_model.h"
#include "lifecycle/wallet_new_vm.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/wallet_list/page_support.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>

#include <memory>

namespace qv {

namespace kit {
class BaseTextFormField;
class PrimaryButton;
} // namespace kit

// The argument of "/walletEdit" as the list builds it; the route adds the three services.
struct WalletEditPageArguments {
    WalletListItem editingWallet; // for a group: its first wallet
    bool isWalletGroup = false;
    QString groupName; // the name shown for the group; empty for a wallet
    QString groupKey;  // empty for a wallet
    std::shared_ptr<WalletListViewModel> walletListViewModel;

    std::shared_ptr<WalletEditViewModel> editViewModel;
    std::shared_ptr<WalletNewVM> walletNewVM; // only for its name check
    std::shared_ptr<AuthService> authService;
};

class WalletEditPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit WalletEditPage(WalletEditPageArguments arguments, QWidget* parent = nullptr);

protected:
    QString title() const override;
    QWidget* body() override;
    void retranslate() override;

private:
    void onSave();
    QCoro::Task<> rename();
    void onDelete();
    void confirmDelete();
    static QCoro::Task<> removeWallet(QPointer<QWidget> context,
                                      std::shared_ptr<WalletEditViewModel> viewModel, WalletListItem item);

    WalletEditPageArguments m_arguments;
    kit::BaseTextFormField* m_field = nullptr;
    kit::PrimaryButton* m_delete = nullptr;
    kit::PrimaryButton* m_save = nullptr;
    reactive::Disposer m_buttonsAutorun;
};

} // namespace qv
