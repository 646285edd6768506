#pragma once
// The accounts of a Monero wallet, computed from the wallet itself: they follow its account list and
// its current account without a reload.

#include "core/wallet_base.h"
#include "dashboard/accounts/wallet_account_list_view_model.h"

#include <qvreactive/reactive.h>

#include <memory>

namespace qv {

class MoneroAccountListViewModel : public WalletAccountListViewModel {
public:
    explicit MoneroAccountListViewModel(std::shared_ptr<WalletBase> wallet);

    // Throws for a wallet that is not a Monero wallet.
    std::vector<AccountListItem> accounts() const override { return m_accounts.get(); }
    // The first row marked current, or none.
    std::optional<AccountListItem> selectedAccount() const override { return m_selected.get(); }
    QCoro::Task<void> select(AccountListItem item) override;
    // The rows follow the wallet: nothing to read again.
    QCoro::Task<void> reload() override { co_return; }
    QString toString() const override;
    CryptoCurrency::Ptr currency() const { return m_wallet->currency(); }

private:
    std::shared_ptr<WalletBase> m_wallet;
    reactive::Computed<std::vector<AccountListItem>> m_accounts;
    reactive::Computed<std::optional<AccountListItem>> m_selected;
};

} // namespace qv
