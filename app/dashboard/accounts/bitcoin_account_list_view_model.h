#pragma once
// The accounts of a Bitcoin wallet from its stored account rows, with balances from the engine. Loads
// run one at a time: a load asked for while another runs joins it. The rows follow the engine's
// per-account balances for as long as the list lives.

#include "core/wallet_base.h"
#include "core/wallet_info_account.h"
#include "dashboard/accounts/wallet_account_list_view_model.h"

#include <qvreactive/reactive.h>

#include <functional>
#include <memory>

namespace qv {

class BitcoinAccountListViewModel : public WalletAccountListViewModel {
public:
    // Reads the wallet's stored account rows; the stored read by default.
    using AccountReader = std::function<QCoro::Task<QList<WalletInfoAccount>>()>;

    // Starts the first load.
    explicit BitcoinAccountListViewModel(std::shared_ptr<WalletBase> wallet, AccountReader read = {});
    ~BitcoinAccountListViewModel() override;

    std::vector<AccountListItem> accounts() const override { return m_accounts.get(); }
    std::optional<AccountListItem> selectedAccount() const override { return m_selectedAccount.get(); }
    QCoro::Task<void> select(AccountListItem item) override;
    QCoro::Task<void> reload() override;
    QString toString() const override;

private:
    using Source = AccountReader;
    struct RunningLoad;

    QCoro::Task<void> runLoad(Source source);
    QCoro::Task<void> applyAccounts(Source source, std::shared_ptr<RunningLoad> load);
    QCoro::Task<void> refreshBalances(std::map<int, Balance> balances);

    std::shared_ptr<WalletBase> m_wallet;
    AccountReader m_read;
    reactive::Observable<std::vector<AccountListItem>> m_accounts;
    reactive::Observable<std::optional<AccountListItem>> m_selectedAccount;
    std::optional<QList<WalletInfoAccount>> m_cachedAccounts;
    std::shared_ptr<RunningLoad> m_runningLoad;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    reactive::Disposer m_balanceReaction;
};

} // namespace qv
