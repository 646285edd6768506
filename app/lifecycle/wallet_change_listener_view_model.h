#pragma once
// The base of view models that work on the current wallet: it mirrors AppStore.wallet and calls
// onWalletChange after each switch, for as long as the view model lives.

#include "app_core/app_store.h"
#include "core/wallet_base.h"

#include <qvreactive/reactive.h>

#include <memory>

namespace qv {

class WalletChangeListenerViewModel {
public:
    // Throws StateError when no wallet is current.
    explicit WalletChangeListenerViewModel(std::shared_ptr<AppStore> appStore);
    virtual ~WalletChangeListenerViewModel() = default;
    WalletChangeListenerViewModel(const WalletChangeListenerViewModel&) = delete;
    WalletChangeListenerViewModel& operator=(const WalletChangeListenerViewModel&) = delete;

    reactive::Observable<std::shared_ptr<WalletBase>> _wallet;
    reactive::Computed<std::shared_ptr<WalletBase>> wallet{[this] { return _wallet.get(); }};

protected:
    // Called with the new current wallet after `wallet` shows it; not for the wallet at construction,
    // and not when the same wallet is set again.
    virtual void onWalletChange(const std::shared_ptr<WalletBase>& wallet) { (void)wallet; }

private:
    reactive::Disposer m_reaction;
};

} // namespace qv
