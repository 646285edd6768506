#pragma once
// The wallet list: every wallet as a display item, the same wallets split into groups of a shared seed
// and single wallets, the tiles' expanded state, the list order and its persistence, and opening a
// wallet chosen in the list.

#include "app_core/app_store.h"
#include "core/wallet_info.h"
#include "lifecycle/wallet_loading_service.h"
#include "lifecycle/wallet_manager.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>

namespace qv {

struct WalletListItem {
    QString name;
    WalletType type = WalletType::none;
    QString key;
    bool isCurrent = false;
    bool isHardware = false;
    bool operator==(const WalletListItem&) const = default;
};

// The item of a record; current when its name and type are those of the app store's wallet.
WalletListItem walletListItemOf(const WalletInfo& record, const AppStore& appStore);

class WalletListViewModel {
public:
    WalletListViewModel(std::shared_ptr<AppStore> appStore, std::shared_ptr<SettingsStore> settings,
                        std::shared_ptr<WalletLoadingService> loadingService,
                        std::shared_ptr<WalletManager> manager);

    reactive::ObservableList<WalletListItem> wallets;
    reactive::ObservableList<WalletGroup> multiWalletGroups;
    reactive::ObservableList<WalletListItem> singleWalletsList;
    reactive::ObservableMap<int, bool> expansionTileStateTrack;
    reactive::Computed<bool> shouldRequireTOTP2FAForAccessingWallet;
    reactive::Computed<bool> shouldRequireTOTP2FAForCreatingNewWallets;

    // A wallet must be current.
    WalletType currentWalletType() const;
    FilterListOrderType orderType() const { return m_settings->walletListOrder.get(); }
    bool ascending() const { return m_settings->walletListAscending.get(); }

    // Runs to its end without suspending, so two runs never interleave.
    QCoro::Task<void> updateList();
    QCoro::Task<void> loadWallet(WalletListItem item);
    QCoro::Task<bool> requireHardwareWalletConnection(WalletListItem item);
    void updateTileState(int index, bool expanded);
    QCoro::Task<void> setOrderType(FilterListOrderType type);
    // Takes effect at the next sort.
    void setAscending(bool ascending);
    QCoro::Task<void> reorderAccordingToWalletList();
    QCoro::Task<void> sortByCreationDate();
    QCoro::Task<void> sortAlphabetically();
    QCoro::Task<void> sortGroupByType();
    WalletListItem convertWalletInfoToWalletListItem(const WalletInfo& record) const;

private:
    void rebuild();
    template <class Less> void sortRecords(Less less);

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<SettingsStore> m_settings;
    std::shared_ptr<WalletLoadingService> m_loadingService;
    std::shared_ptr<WalletManager> m_manager;
    reactive::Disposer m_reaction;
};

} // namespace qv
