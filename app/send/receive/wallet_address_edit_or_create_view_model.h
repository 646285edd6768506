#pragma once
// Gives an address a label: renames an address row, or makes a new labelled address (an Electrum
// address, a Monero subaddress).

#include "core/wallet_base.h"
#include "send/receive/wallet_address_list_view_model.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace qv {

enum class AddressEditOrCreateState {
    AddressEditOrCreateStateInitial,
    AddressIsSaving,
    AddressSavedSuccessfully,
    AddressEditOrCreateStateFailure
};

class WalletAddressEditOrCreateViewModel {
public:
    WalletAddressEditOrCreateViewModel(std::shared_ptr<WalletBase> wallet,
                                       std::optional<WalletAddressListItem> item = std::nullopt);
    ~WalletAddressEditOrCreateViewModel() { *m_alive = false; }
    WalletAddressEditOrCreateViewModel(const WalletAddressEditOrCreateViewModel&) = delete;
    WalletAddressEditOrCreateViewModel& operator=(const WalletAddressEditOrCreateViewModel&) = delete;

    reactive::Observable<AddressEditOrCreateState> state{
        AddressEditOrCreateState::AddressEditOrCreateStateInitial};
    reactive::Observable<QString> label;
    const bool isEdit;
    const std::optional<WalletAddressListItem> item;
    const std::shared_ptr<WalletBase> wallet;

    QString index() const;
    bool isElectrum() const;
    // Never fails; the outcome is in `state`.
    QCoro::Task<void> save();

private:
    QCoro::Task<void> create();
    QCoro::Task<void> rename();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
