#include "lifecycle/wallet_change_listener_view_model.h"

#include "core/state_error.h"

namespace qv {

namespace {

std::shared_ptr<WalletBase> requireWallet(const AppStore& store) {
    std::shared_ptr<WalletBase> current = reactive::untracked([&] { return store.wallet.get(); });
    if (!current)
        throw StateError(QStringLiteral("No wallet is current: a view model that follows it cannot be made"));
    return current;
}

} // namespace

WalletChangeListenerViewModel::WalletChangeListenerViewModel(std::shared_ptr<AppStore> appStore)
    : _wallet(requireWallet(*appStore)) {
    m_reaction = reactive::reaction([appStore] { return appStore->wallet.get(); },
                                    [this](const std::shared_ptr<WalletBase>& next) {
                                        _wallet.set(next);
                                        onWalletChange(next);
                                    },
                                    {.name = "WalletChangeListenerViewModelBase._wallet"});
}

} // namespace qv
