#pragma once
// The account list of a wallet by its type; the other types fail with a text that names theirs.

#include "dashboard/accounts/bitcoin_account_list_view_model.h"
#include "dashboard/accounts/monero_account_list_view_model.h"

#include <memory>

namespace qv {

std::shared_ptr<WalletAccountListViewModel> makeWalletAccountListViewModel(std::shared_ptr<WalletBase> wallet);
std::shared_ptr<BitcoinAccountListViewModel> makeBitcoinAccountListViewModel(std::shared_ptr<WalletBase> wallet);
std::shared_ptr<MoneroAccountListViewModel> makeMoneroAccountListViewModel(std::shared_ptr<WalletBase> wallet);

} // namespace qv
