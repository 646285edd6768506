#include "send/receive/wallet_address_edit_or_create_view_model.h"

#include "core_services/print_v.h"
#include "proxies/proxy_globals.h"

#include <stdexcept>

namespace qv {

WalletAddressEditOrCreateViewModel::WalletAddressEditOrCreateViewModel(
    std::shared_ptr<WalletBase> w, std::optional<WalletAddressListItem> row)
    : label(row && row->name ? *row->name : QString()), isEdit(row.has_value()), item(std::move(row)),
      wallet(std::move(w)) {}

QString WalletAddressEditOrCreateViewModel::index() const {
    return item && item->id ? QString::number(*item->id) : QString();
}

bool WalletAddressEditOrCreateViewModel::isElectrum() const {
    const WalletType t = wallet->type();
    return t == WalletType::bitcoin || t == WalletType::bitcoinCash || t == WalletType::litecoin ||
           t == WalletType::dogecoin;
}

QCoro::Task<void> WalletAddressEditOrCreateViewModel::save() {
    const auto alive = m_alive;
    state.set(AddressEditOrCreateState::AddressIsSaving);
    bool failed = false;
    try {
        if (isEdit)
            co_await rename();
        else
            co_await create();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Saving the address label failed: ") + QString::fromUtf8(e.what()));
        failed = true;
    }
    if (*alive)
        state.set(failed ? AddressEditOrCreateState::AddressEditOrCreateStateFailure
                         : AddressEditOrCreateState::AddressSavedSuccessfully);
}

QCoro::Task<void> WalletAddressEditOrCreateViewModel::create() {
    const QString text = label.get();
    if (isElectrum()) {
        Bitcoin* proxy = bitcoin();
        if (!proxy)
            throw std::runtime_error("no Bitcoin engine");
        (void)co_await proxy->generateNewAddress(*wallet, text);
        co_await wallet->save();
    } else if (wallet->type() == WalletType::monero) {
        Monero* proxy = monero();
        if (!proxy)
            throw std::runtime_error("no Monero engine");
        const int account = proxy->getCurrentAccount(*wallet).id;
        auto list = proxy->getSubaddressList(wallet);
        co_await list->addSubaddress(*wallet, account, text);
        const QList<Subaddress> subaddresses = list->subaddresses();
        if (subaddresses.isEmpty())
            throw std::runtime_error("the new subaddress is not listed");
        wallet->walletAddresses().manualAddresses.add(subaddresses.first().address);
        co_await wallet->save();
    }
}

QCoro::Task<void> WalletAddressEditOrCreateViewModel::rename() {
    const QString text = label.get();
    if (isElectrum()) {
        Bitcoin* proxy = bitcoin();
        if (!proxy)
            throw std::runtime_error("no Bitcoin engine");
        co_await proxy->updateAddress(*wallet, item->address, text);
    } else if (wallet->type() == WalletType::monero && item->id) {
        Monero* proxy = monero();
        if (!proxy)
            throw std::runtime_error("no Monero engine");
        const int account = proxy->getCurrentAccount(*wallet).id;
        co_await proxy->getSubaddressList(wallet)->setLabelSubaddress(*wallet, account, *item->id, text);
        co_await wallet->save();
    }
}

} // namespace qv
