#pragma once
// Adds an account to a Monero wallet, or renames the one it was given.

#include "core/wallet_base.h"
#include "dashboard/accounts/account_list_item.h"
#include "send/wallet_account_edit_or_create_view_model.h"

#include <memory>
#include <optional>

namespace qv {

class MoneroAccountEditOrCreateViewModel : public WalletAccountEditOrCreateViewModel {
public:
    // With a row: renames that account; without: adds one.
    MoneroAccountEditOrCreateViewModel(std::shared_ptr<WalletBase> wallet,
                                       std::optional<AccountListItem> editing = std::nullopt);

    const bool isEdit;
    // A new account's card style is stored before the account exists and stays when adding fails.
    QCoro::Task<void> save() override;
    QString toString() const;

private:
    std::shared_ptr<WalletBase> m_wallet;
    std::optional<AccountListItem> m_editing;
};

} // namespace qv
