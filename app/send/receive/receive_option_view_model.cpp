#include "send/receive/receive_option_view_model.h"

#include "core/wallet_type.h"
#include "proxies/proxy_globals.h"

namespace qv {

ReceivePageOption startReceiveOption(WalletBase& wallet) {
    const WalletType type = wallet.type();
    if (type == WalletType::bitcoin || type == WalletType::litecoin) {
        if (Bitcoin* proxy = bitcoin())
            return proxy->getSelectedAddressType(wallet);
    }
    if (type == WalletType::zcash) {
        if (Zcash* proxy = zcash())
            return proxy->getSelectedAddressType(wallet);
    }
    return ReceivePageOption(QStringLiteral("mainnet"));
}

ReceiveOptionViewModel::ReceiveOptionViewModel(std::shared_ptr<WalletBase> w,
                                               std::optional<ReceivePageOption> option)
    : wallet(std::move(w)), selectedReceiveOption(option ? *option : startReceiveOption(*wallet)),
      options([this] {
          Zcash* proxy = wallet->type() == WalletType::zcash ? zcash() : nullptr;
          if (proxy)
              (void)proxy->ironwoodActive(*wallet); // the shielded option's label follows the pool
          std::vector<ReceivePageOption> out;
          for (const ReceivePageOption& o : wallet->walletAddresses().receivePageOptions())
              if (wallet->receiveOptionAvailable(o))
                  out.push_back(o);
          return out;
      }) {
    if (wallet->type() == WalletType::zcash) {
        if (Zcash* proxy = zcash()) {
            const std::shared_ptr<WalletBase> held = wallet;
            m_zcashPool = reactive::reaction([proxy, held] { return proxy->ironwoodActive(*held); },
                                             [this](bool) { syncZcashShieldedLabel(); });
        }
    }
}

void ReceiveOptionViewModel::syncZcashShieldedLabel() {
    reactive::runInAction([this] {
        const QString value = selectedReceiveOption.get().value;
        for (const ReceivePageOption& o : options.get()) {
            if (o.value == value) {
                selectedReceiveOption.set(o);
                return;
            }
        }
    });
}

ReceivePageOption ReceiveOptionViewModel::selectReceiveOption(const ReceivePageOption& option) {
    selectedReceiveOption.set(option);
    return option;
}

QString ReceiveOptionViewModel::walletTypeString() const {
    return walletTypeToDisplayName(wallet->type());
}

} // namespace qv
