#pragma once
// Switching the current wallet from other pages, and renaming or deleting a wallet or group.

#include "app_core/app_store.h"
#include "core/wallet_info.h"
#include "lifecycle/wallet_list_view_model.h"
#include "lifecycle/wallet_loading_service.h"
#include "lifecycle/wallet_manager.h"
#include "secrets/key_service.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace qv {

class WalletSwitcherViewModel {
public:
    WalletSwitcherViewModel(std::shared_ptr<AppStore> appStore,
                            std::shared_ptr<WalletLoadingService> loadingService);

    reactive::Observable<std::shared_ptr<WalletInfo>> selectedWallet;
    reactive::Observable<bool> isProcessing{false};

    std::shared_ptr<WalletInfo> selectWallet(std::shared_ptr<WalletInfo> wallet);
    // True when the selected wallet became current; failures are logged and give false.
    QCoro::Task<bool> switchToSelectedWallet();

private:
    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<WalletLoadingService> m_loadingService;
};

enum class WalletEditViewModelState {
    WalletEditViewModelInitialState,
    WalletEditRenamePending,
    WalletEditDeletePending
};

class WalletEditViewModel {
public:
    WalletEditViewModel(std::shared_ptr<WalletListViewModel> list,
                        std::shared_ptr<WalletLoadingService> loadingService,
                        std::shared_ptr<WalletManager> manager, WalletServiceFactory walletServices,
                        std::shared_ptr<KeyService> keys);

    reactive::Observable<QString> newName;
    reactive::Observable<WalletEditViewModelState> state{
        WalletEditViewModelState::WalletEditViewModelInitialState};

    QCoro::Task<void> changeName(WalletListItem item, bool isWalletGroup = false,
                                 std::optional<QString> groupKey = std::nullopt,
                                 std::optional<QString> password = std::nullopt);
    // Deletes the wallet through its service, then its stored password (so that a later wallet of the
    // same name does not inherit it). A custom group name stays.
    QCoro::Task<void> remove(WalletListItem item);
    void resetState();

private:
    std::shared_ptr<WalletListViewModel> m_list;
    std::shared_ptr<WalletLoadingService> m_loadingService;
    std::shared_ptr<WalletManager> m_manager;
    WalletServiceFactory m_walletServices;
    std::shared_ptr<KeyService> m_keys;
};

class WalletGroupsDisplayViewModel {
public:
    WalletGroupsDisplayViewModel(std::shared_ptr<AppStore> appStore,
                                 std::shared_ptr<WalletLoadingService> loadingService,
                                 std::shared_ptr<WalletManager> manager, WalletType type);

    reactive::ObservableList<WalletGroup> multiWalletGroups;
    reactive::ObservableList<std::shared_ptr<WalletInfo>> singleWalletsList;
    reactive::Observable<std::optional<WalletGroup>> selectedWalletGroup;
    reactive::Observable<std::shared_ptr<WalletInfo>> selectedSingleWallet;
    reactive::Observable<bool> isFetchingMnemonic{false};
    reactive::Computed<bool> hasNoFilteredWallet;

    QCoro::Task<void> updateWalletInfoSourceList();
    void selectWalletGroup(WalletGroup group);
    void selectSingleWallet(std::shared_ptr<WalletInfo> wallet);
    // The chosen wallet is opened beside the current one, read and closed; none when it cannot be opened.
    QCoro::Task<std::optional<QString>> getSelectedWalletMnemonic();
    WalletListItem convertWalletInfoToWalletListItem(const WalletInfo& record) const;

private:
    void rebuild();

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<WalletLoadingService> m_loadingService;
    std::shared_ptr<WalletManager> m_manager;
    WalletType m_type;
    reactive::Disposer m_reaction;
};

} // namespace qv
