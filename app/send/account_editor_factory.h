#pragma once
// The account editor of a wallet by its type; the other types fail with a text that names theirs.

#include "send/bitcoin_account_edit_or_create_view_model.h"
#include "send/monero_account_edit_or_create_view_model.h"

#include <memory>

namespace qv {

std::shared_ptr<WalletAccountEditOrCreateViewModel>
makeWalletAccountEditOrCreateViewModel(std::shared_ptr<WalletBase> wallet);
// Edits the row when given, else adds an account.
std::shared_ptr<MoneroAccountEditOrCreateViewModel>
makeMoneroAccountEditOrCreateViewModel(std::shared_ptr<WalletBase> wallet,
                                       std::optional<AccountListItem> row);

} // namespace qv
