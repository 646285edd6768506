#pragma once
// The Zcash proxy over the Zcash wallet: the wallet service, credentials, keys, the receive address type
// and the engine database's password.

#include "proxies/zcash/zcash.h"

namespace qv {

class QVZcash final : public Zcash {
public:
    std::unique_ptr<WalletService> createZcashWalletService() override;
    std::shared_ptr<WalletCredentials> createZcashNewWalletCredentials(std::optional<QString> mnemonic,
                                                                       QString name, int networkNumber,
                                                                       std::optional<QString> passphrase,
                                                                       QString password) override;
    std::shared_ptr<WalletCredentials>
    createZcashRestoreWalletFromSeedCredentials(int height, QString mnemonic, QString name, int networkNumber,
                                                std::optional<QString> passphrase, QString password) override;
    std::shared_ptr<WalletCredentials> createZcashRestoreWalletFromPrivateKey(int height, QString name,
                                                                              QString password,
                                                                              QString privateKey) override;
    std::shared_ptr<TransactionCredentials>
    createZcashTransactionCredentials(const SendOutputs& outputs) override;
    QList<QPair<QString, QString>> getKeys(WalletBase& wallet) override;
    QCoro::Task<std::optional<int>> getBirthHeight(WalletBase& wallet) override;
    ReceivePageOption getSelectedAddressType(WalletBase& wallet) override;
    bool hasSelectedTransparentAddress(WalletBase& wallet) override;
    QList<QPair<QString, QString>> getAddressInfos(WalletBase& wallet) override;
    QCoro::Task<void> setAddressType(WalletBase& wallet, ReceivePageOption addressType) override;
    bool ironwoodActive(WalletBase& wallet) override;
    bool orchardMigratable(WalletBase& wallet) override;
    void setDatabasePassword(std::optional<QString> password) override;
};

} // namespace qv
