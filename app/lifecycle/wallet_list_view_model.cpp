#include "lifecycle/wallet_list_view_model.h"

#include "core/enum_text.h"

#include <algorithm>

namespace qv {

WalletListItem walletListItemOf(const WalletInfo& record, const AppStore& appStore) {
    const auto current = appStore.wallet.get();
    const bool isCurrent =
        current && current->walletInfo()->name == record.name && current->type() == record.type;
    return WalletListItem{record.name, record.type, record.id, isCurrent, record.isHardwareWallet()};
}

WalletListViewModel::WalletListViewModel(std::shared_ptr<AppStore> appStore,
                                         std::shared_ptr<SettingsStore> settings,
                                         std::shared_ptr<WalletLoadingService> loadingService,
                                         std::shared_ptr<WalletManager> manager)
    : shouldRequireTOTP2FAForAccessingWallet(
          [s = settings.get()] { return s->shouldRequireTOTP2FAForAccessingWallet.get(); }),
      shouldRequireTOTP2FAForCreatingNewWallets(
          [s = settings.get()] { return s->shouldRequireTOTP2FAForCreatingNewWallets.get(); }),
      m_appStore(std::move(appStore)), m_settings(std::move(settings)),
      m_loadingService(std::move(loadingService)), m_manager(std::move(manager)) {
    // The stored order is applied to all records at once, then the lists are read.
    [](WalletListViewModel* self) -> QCoro::Task<void> {
        co_await self->setOrderType(self->orderType());
    }(this);
    rebuild();
    m_reaction = reactive::reaction([store = m_appStore] { return store->wallet.get(); },
                                    [this](const std::shared_ptr<WalletBase>&) { rebuild(); });
}

WalletType WalletListViewModel::currentWalletType() const {
    const auto wallet = m_appStore->wallet.get();
    if (!wallet)
        throw std::logic_error("No wallet is current");
    return wallet->type();
}

WalletListItem WalletListViewModel::convertWalletInfoToWalletListItem(const WalletInfo& record) const {
    return walletListItemOf(record, *m_appStore);
}

void WalletListViewModel::rebuild() {
    const auto records = WalletInfo::getAll();
    m_manager->updateWalletGroups();
    std::vector<WalletListItem> all;
    std::vector<WalletGroup> groups;
    std::vector<WalletListItem> singles;
    for (const auto& record : records)
        all.push_back(convertWalletInfoToWalletListItem(*record));
    for (const WalletGroup& group : m_manager->walletGroups) {
        if (group.wallets.size() == 1)
            singles.push_back(convertWalletInfoToWalletListItem(*group.wallets.front()));
        else
            groups.push_back(group);
    }
    reactive::runInAction([&] {
        wallets.replace(std::move(all));
        multiWalletGroups.replace(std::move(groups));
        singleWalletsList.replace(std::move(singles));
    });
}

QCoro::Task<void> WalletListViewModel::updateList() {
    rebuild();
    co_return;
}

QCoro::Task<void> WalletListViewModel::loadWallet(WalletListItem item) {
    if (item.type == WalletType::haven)
        co_return;
    auto wallet = co_await m_loadingService->load(item.type, item.name);
    co_await m_appStore->changeCurrentWallet(wallet);
    rebuild();
}

QCoro::Task<bool> WalletListViewModel::requireHardwareWalletConnection(WalletListItem item) {
    co_return co_await m_loadingService->requireHardwareWalletConnection(item.type, item.name);
}

void WalletListViewModel::updateTileState(int index, bool expanded) {
    reactive::runInAction([&] { expansionTileStateTrack.set(index, expanded); });
}

QCoro::Task<void> WalletListViewModel::setOrderType(FilterListOrderType type) {
    reactive::runInAction([&] { m_settings->walletListOrder.set(type); });
    switch (type) {
    case FilterListOrderType::CreationDate:
        co_await sortByCreationDate();
        break;
    case FilterListOrderType::Alphabetical:
        co_await sortAlphabetically();
        break;
    case FilterListOrderType::GroupByType:
        co_await sortGroupByType();
        break;
    case FilterListOrderType::Custom:
        co_await reorderAccordingToWalletList();
        break;
    }
}

void WalletListViewModel::setAscending(bool value) {
    reactive::runInAction([&] { m_settings->walletListAscending.set(value); });
}

template <class Less> void WalletListViewModel::sortRecords(Less less) {
    auto records = WalletInfo::getAll();
    const bool up = ascending();
    std::stable_sort(records.begin(), records.end(),
                     [&](const auto& a, const auto& b) { return up ? less(*a, *b) : less(*b, *a); });
    // Only a record whose place changed is written: the list is sorted again at every start, and
    // writing every record each time made the start cost grow with the number of wallets.
    for (int i = 0; i < records.size(); ++i) {
        if (records[i]->sortOrder == i)
            continue;
        records[i]->sortOrder = i;
        records[i]->save();
    }
}

QCoro::Task<void> WalletListViewModel::sortByCreationDate() {
    sortRecords([](const WalletInfo& a, const WalletInfo& b) { return a.date() < b.date(); });
    rebuild();
    co_return;
}

QCoro::Task<void> WalletListViewModel::sortAlphabetically() {
    // By character codes: "Z" before "a".
    sortRecords([](const WalletInfo& a, const WalletInfo& b) { return a.name < b.name; });
    rebuild();
    co_return;
}

QCoro::Task<void> WalletListViewModel::sortGroupByType() {
    sortRecords(
        [](const WalletInfo& a, const WalletInfo& b) { return enumToString(a.type) < enumToString(b.type); });
    rebuild();
    co_return;
}

QCoro::Task<void> WalletListViewModel::reorderAccordingToWalletList() {
    if (wallets.empty()) {
        rebuild();
        co_return;
    }
    reactive::runInAction([&] { m_settings->walletListOrder.set(FilterListOrderType::Custom); });
    auto records = WalletInfo::getAll();
    int position = 0;
    for (const WalletListItem& item : singleWalletsList.values()) {
        const auto found =
            std::find_if(records.begin(), records.end(), [&](const auto& r) { return r->id == item.key; });
        if (found != records.end() && (*found)->sortOrder != ++position) {
            (*found)->sortOrder = position;
            (*found)->save();
        }
    }
    QList<std::shared_ptr<WalletInfo>> unmatched = records;
    for (const WalletGroup& group : multiWalletGroups.values()) {
        for (const auto& wallet : group.wallets) {
            const auto found = std::find_if(unmatched.begin(), unmatched.end(),
                                            [&](const auto& r) { return r->name == wallet->name; });
            if (found == unmatched.end())
                continue;
            if ((*found)->sortOrder != ++position) {
                (*found)->sortOrder = position;
                (*found)->save();
            }
            unmatched.erase(found);
        }
    }
    rebuild();
}

} // namespace qv
