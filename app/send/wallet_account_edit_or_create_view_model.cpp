#include "send/wallet_account_edit_or_create_view_model.h"

namespace qv {

WalletAccountEditOrCreateViewModel::~WalletAccountEditOrCreateViewModel() = default;

} // namespace qv
