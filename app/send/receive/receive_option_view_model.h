#pragma once
// The address type chosen on the receive page's picker and the types the current wallet offers.

#include "core/wallet_base.h"

#include <qvreactive/reactive.h>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class ReceiveOptionViewModel {
public:
    // Without an option the wallet's current address type is chosen.
    ReceiveOptionViewModel(std::shared_ptr<WalletBase> wallet,
                           std::optional<ReceivePageOption> option = std::nullopt);

    const std::shared_ptr<WalletBase> wallet;
    reactive::Observable<ReceivePageOption> selectedReceiveOption;
    reactive::Computed<std::vector<ReceivePageOption>> options;

    ReceivePageOption selectReceiveOption(const ReceivePageOption& option);
    QString walletTypeString() const;

private:
    // The selected shielded option takes the label of the pool active now.
    void syncZcashShieldedLabel();

    reactive::Disposer m_zcashPool;
};

ReceivePageOption startReceiveOption(WalletBase& wallet);

} // namespace qv
