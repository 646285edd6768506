#pragma once
// The common face of the account lists of the wallets that keep several accounts: the accounts with
// their balances, the current one, switching and reloading.

#include "dashboard/accounts/account_list_item.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

class WalletAccountListViewModel {
public:
    virtual ~WalletAccountListViewModel() = default;

    // Observable reads: a reader follows the list.
    virtual std::vector<AccountListItem> accounts() const = 0;
    virtual std::optional<AccountListItem> selectedAccount() const = 0;
    // Makes the row's account the wallet's current one.
    virtual QCoro::Task<void> select(AccountListItem item) = 0;
    virtual QCoro::Task<void> reload() = 0;
    virtual QString toString() const = 0;
};

} // namespace qv
