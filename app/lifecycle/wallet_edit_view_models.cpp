#include "lifecycle/wallet_edit_view_models.h"

#include "core/wallet_folders.h"
#include "core/wallet_service.h"
#include "core_services/print_v.h"
#include "lifecycle/wallet_rename.h"

namespace qv {

namespace {

// Started and not awaited: the list rebuilds on its own.
void refreshList(const std::shared_ptr<WalletListViewModel>& list) {
    if (list)
        [](std::shared_ptr<WalletListViewModel> l) -> QCoro::Task<void> { co_await l->updateList(); }(list);
}

bool excludesGroup(const std::shared_ptr<WalletInfo>& record, WalletType newType) {
    const WalletType type = record->type;
    if (type == WalletType::none || type == WalletType::haven || type == WalletType::wownero ||
        type == newType || record->isNonSeedWallet)
        return true;
    const auto derivation = record->getDerivationInfo();
    const DerivationType kind =
        derivation ? derivation->derivationType.value_or(DerivationType::unknown) : DerivationType::unknown;
    if (type == WalletType::nano && kind == DerivationType::nano)
        return true;
    if ((type == WalletType::bitcoin || type == WalletType::litecoin) && kind == DerivationType::electrum)
        return true;
    if ((type == WalletType::monero || type == WalletType::zano) && kind != DerivationType::bip39)
        return true;
    if (type == WalletType::decred && kind != DerivationType::bip39 && kind != DerivationType::unknown)
        return true;
    return false;
}

} // namespace

WalletSwitcherViewModel::WalletSwitcherViewModel(std::shared_ptr<AppStore> appStore,
                                                 std::shared_ptr<WalletLoadingService> loadingService)
    : m_appStore(std::move(appStore)), m_loadingService(std::move(loadingService)) {}

std::shared_ptr<WalletInfo> WalletSwitcherViewModel::selectWallet(std::shared_ptr<WalletInfo> wallet) {
    reactive::runInAction([&] { selectedWallet.set(wallet); });
    return wallet;
}

QCoro::Task<bool> WalletSwitcherViewModel::switchToSelectedWallet() {
    const auto selected = selectedWallet.get();
    if (!selected)
        co_return false;
    reactive::runInAction([&] { isProcessing.set(true); });
    bool switched = false;
    try {
        auto wallet = co_await m_loadingService->load(selected->type, selected->name);
        co_await m_appStore->changeCurrentWallet(wallet);
        switched = true;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Failed to switch wallet: ") + QString::fromUtf8(e.what()));
    }
    reactive::runInAction([&] { isProcessing.set(false); });
    co_return switched;
}

WalletEditViewModel::WalletEditViewModel(std::shared_ptr<WalletListViewModel> list,
                                         std::shared_ptr<WalletLoadingService> loadingService,
                                         std::shared_ptr<WalletManager> manager,
                                         WalletServiceFactory walletServices,
                                         std::shared_ptr<KeyService> keys)
    : m_list(std::move(list)), m_loadingService(std::move(loadingService)), m_manager(std::move(manager)),
      m_walletServices(std::move(walletServices)), m_keys(std::move(keys)) {}

QCoro::Task<void> WalletEditViewModel::changeName(WalletListItem item, bool isWalletGroup,
                                                  std::optional<QString> groupKey,
                                                  std::optional<QString> password) {
    reactive::runInAction([&] { state.set(WalletEditViewModelState::WalletEditRenamePending); });
    if (isWalletGroup) {
        m_manager->updateWalletGroups();
        m_manager->setGroupName(groupKey.value_or(QString()), newName.get());
    } else {
        co_await m_loadingService->renameWallet(item.type, item.name, newName.get(), password);
    }
    refreshList(m_list);
}

QCoro::Task<void> WalletEditViewModel::remove(WalletListItem item) {
    reactive::runInAction([&] { state.set(WalletEditViewModelState::WalletEditDeletePending); });
    auto service = m_walletServices(item.type);
    // Read while the wallet's own folders still tell which copies are its.
    const QStringList earlierNames = renameLeftoversOf(item.name, item.type);
    co_await service->remove(item.name);
    try {
        co_await m_keys->deleteWalletPassword(item.name);
    } catch (const WalletPasswordNotFoundException&) {
        // Nothing was stored under the name: nothing to delete.
    }
    co_await removeRenameLeftovers(*m_keys, item.type, earlierNames);
    resetState();
    refreshList(m_list);
}

void WalletEditViewModel::resetState() {
    reactive::runInAction([&] { state.set(WalletEditViewModelState::WalletEditViewModelInitialState); });
}

WalletGroupsDisplayViewModel::WalletGroupsDisplayViewModel(
    std::shared_ptr<AppStore> appStore, std::shared_ptr<WalletLoadingService> loadingService,
    std::shared_ptr<WalletManager> manager, WalletType type)
    : hasNoFilteredWallet([this] { return singleWalletsList.empty() && multiWalletGroups.empty(); }),
      m_appStore(std::move(appStore)), m_loadingService(std::move(loadingService)),
      m_manager(std::move(manager)), m_type(type) {
    m_reaction = reactive::reaction([store = m_appStore] { return store->wallet.get(); },
                                    [this](const std::shared_ptr<WalletBase>&) { rebuild(); });
    rebuild();
}

QCoro::Task<void> WalletGroupsDisplayViewModel::updateWalletInfoSourceList() {
    rebuild();
    co_return;
}

void WalletGroupsDisplayViewModel::rebuild() {
    m_manager->updateWalletGroups();
    std::vector<WalletGroup> groups;
    std::vector<std::shared_ptr<WalletInfo>> singles;
    for (const WalletGroup& group : m_manager->walletGroups) {
        if (std::any_of(group.wallets.cbegin(), group.wallets.cend(),
                        [&](const auto& record) { return excludesGroup(record, m_type); }))
            continue;
        if (group.wallets.size() == 1)
            singles.push_back(group.wallets.front());
        else
            groups.push_back(group);
    }
    reactive::runInAction([&] {
        multiWalletGroups.replace(std::move(groups));
        singleWalletsList.replace(std::move(singles));
    });
}

void WalletGroupsDisplayViewModel::selectWalletGroup(WalletGroup group) {
    reactive::runInAction([&] {
        selectedWalletGroup.set(std::move(group));
        selectedSingleWallet.set(nullptr);
    });
}

void WalletGroupsDisplayViewModel::selectSingleWallet(std::shared_ptr<WalletInfo> wallet) {
    reactive::runInAction([&] {
        selectedSingleWallet.set(std::move(wallet));
        selectedWalletGroup.set(std::nullopt);
    });
}

WalletListItem
WalletGroupsDisplayViewModel::convertWalletInfoToWalletListItem(const WalletInfo& record) const {
    return walletListItemOf(record, *m_appStore);
}

QCoro::Task<std::optional<QString>> WalletGroupsDisplayViewModel::getSelectedWalletMnemonic() {
    const auto group = selectedWalletGroup.get();
    const auto record = group ? group->wallets.front() : selectedSingleWallet.get();
    if (!record)
        throw std::logic_error("No wallet group or wallet is chosen");
    const WalletListItem item = convertWalletInfoToWalletListItem(*record);
    reactive::runInAction([&] { isFetchingMnemonic.set(true); });
    std::optional<QString> phrase;
    std::shared_ptr<WalletBase> opened;
    try {
        opened = co_await m_loadingService->load(item.type, item.name);
        // The loading service's recovery pass may hand back another wallet: its phrase would put the new
        // wallet into a group the user did not choose.
        const QString seed = opened->seed();
        if (opened->walletInfo()->name == item.name && opened->type() == item.type && !seed.isEmpty())
            phrase = seed;
    } catch (const std::exception&) {
        // The loading service has reported its own failure.
    }
    // Close what was opened beside the current wallet, never the current one.
    if (opened && opened != m_appStore->wallet.get()) {
        try {
            co_await opened->close(false);
        } catch (const std::exception& e) {
            // It was only read from: nothing of it is lost.
            printV(QStringLiteral("Closing the wallet opened for its phrase failed: ") +
                   QString::fromUtf8(e.what()));
        }
    }
    reactive::runInAction([&] { isFetchingMnemonic.set(false); });
    co_return phrase;
}

} // namespace qv
