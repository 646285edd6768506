#pragma once

#include "core/wallet_addresses.h"
#include "proxies/proxy_types.h"

namespace qv {

// The Zcash wallet's proxy. Operations that take a wallet take Zcash wallets only (ProxyTypeError
// otherwise). The receive options and address types are the Zcash engine's; the proxy hands them
// out as the wallet model's ReceivePageOption.
class Zcash {
public:
    virtual ~Zcash() = default;

    virtual std::unique_ptr<WalletService> createZcashWalletService() = 0;
    virtual std::shared_ptr<WalletCredentials>
    createZcashNewWalletCredentials(std::optional<QString> mnemonic, QString name, int networkNumber,
                                    std::optional<QString> passphrase, QString password) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createZcashRestoreWalletFromSeedCredentials(int height, QString mnemonic, QString name, int networkNumber,
                                                std::optional<QString> passphrase, QString password) = 0;
    // Always network number 0.
    virtual std::shared_ptr<WalletCredentials> createZcashRestoreWalletFromPrivateKey(int height,
                                                                                      QString name,
                                                                                      QString password,
                                                                                      QString privateKey) = 0;
    // The priority is the Monero Automatic placeholder the Zcash engine accepts.
    virtual std::shared_ptr<TransactionCredentials>
    createZcashTransactionCredentials(const SendOutputs& outputs) = 0;
    // "seed" first, then the wallet's key map in order, an absent value as the empty text.
    virtual QList<QPair<QString, QString>> getKeys(WalletBase& wallet) = 0;
    // The birth height of the wallet's engine account; none when the engine lists no such account.
    virtual QCoro::Task<std::optional<int>> getBirthHeight(WalletBase& wallet) = 0;
    virtual ReceivePageOption getSelectedAddressType(WalletBase& wallet) = 0;
    virtual bool hasSelectedTransparentAddress(WalletBase& wallet) = 0;
    // The rotating transparent addresses with their labels; empty unless that option is selected.
    virtual QList<QPair<QString, QString>> getAddressInfos(WalletBase& wallet) = 0;
    virtual QCoro::Task<void> setAddressType(WalletBase& wallet, ReceivePageOption addressType) = 0;
    // Observable: the Ironwood pool is active, so the shielded option bears its name.
    virtual bool ironwoodActive(WalletBase& wallet) = 0;
    // Observable: the wallet's Orchard funds can be migrated to Ironwood.
    virtual bool orchardMigratable(WalletBase& wallet) = 0;
    // Start-up hands over the engine database's password from the secure store; without it every Zcash
    // wallet stays locked.
    virtual void setDatabasePassword(std::optional<QString> password) = 0;
};

} // namespace qv
