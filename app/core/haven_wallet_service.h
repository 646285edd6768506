#pragma once

#include "wallet_service.h"

namespace qv {

// The service handed out for the retired Haven coin: its wallets can no longer be made or opened,
// only renamed and removed.
class HavenWalletService : public WalletService {
public:
    using WalletService::WalletService;

    WalletType getType() const override { return WalletType::haven; }
    QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                    std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>> openWallet(QString name, QString password) override;
    // Deletes the wallet directory (when there is one) and then the wallet's record; a wallet without
    // a record fails with WalletNotFoundException after its directory is gone.
    QCoro::Task<void> remove(QString name) override;
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) override;
};

} // namespace qv
