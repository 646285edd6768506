#pragma once
// The view model of the last restore pages of a wallet whose keys stay on a connected Ledger, Trezor or
// BitBox: it pages through the device's accounts five at a time (Bitcoin, Litecoin, Ethereum, Polygon)
// or takes a restore height (Monero), builds the coin's credentials through its proxy, and lets the
// common creation sequence make, save and open the wallet.

#include "core_services/hardware/hardware_wallet_service.h"
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "lifecycle/wallet_creation_vm.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <any>
#include <memory>
#include <optional>

namespace qv {

// The options of a hardware restore: "height" (int) and "passphrase" (QString) for Monero; the other
// coins take none. An absent key and a value holding nothing are the same.
using HardwareRestoreOptions = QMap<QString, std::any>;

class WalletHardwareRestoreViewModel : public WalletCreationVM {
public:
    WalletHardwareRestoreViewModel(WalletType type,
                                   std::shared_ptr<HardwareWalletViewModel> hardwareWalletViewModel,
                                   std::shared_ptr<AppStore> appStore,
                                   std::shared_ptr<WalletCreationService> creationService,
                                   std::shared_ptr<SeedSettingsViewModel> seedSettings);

    HardwareWalletViewModel& hardwareWalletViewModel() const { return *m_hardwareWalletViewModel; }
    // The first account index of the next page; moves only after a page arrived.
    int nextAccountIndex() const { return m_nextAccountIndex; }

    reactive::Observable<std::optional<HardwareAccountData>> selectedAccount;
    reactive::Observable<bool> isLoadingMoreAccounts;
    reactive::Observable<std::optional<QString>> error;
    // Every account found so far, in the order found; only appended to.
    reactive::ObservableList<HardwareAccountData> availableAccounts;
    reactive::Computed<bool> passphraseAvailable;

    // Appends the next five accounts. A failure of the device or its service leaves `error` set and the
    // index where it was; a programming error is passed on.
    QCoro::Task<> getNextAvailableAccounts();

    // The options are HardwareRestoreOptions (or nothing).
    std::shared_ptr<WalletCredentials> getCredentials(const std::any& options) override;
    QCoro::Task<std::shared_ptr<WalletBase>> process(std::shared_ptr<WalletCredentials> credentials) override;

    QString toString() const;

private:
    QCoro::Task<> fetchNextPage();

    std::shared_ptr<HardwareWalletViewModel> m_hardwareWalletViewModel;
    int m_nextAccountIndex = 0;
};

} // namespace qv
