#pragma once

#include "wallet_credentials.h"
#include "wallet_enums.h"

#include <QCoroTask>

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class WalletBase;

// The per-coin factory of wallet engines. Each coin's service accepts its own kinds of credentials
// and rejects others.
class WalletService {
public:
    virtual ~WalletService() = default;

    virtual WalletType getType() const = 0;
    virtual QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                            std::optional<bool> isTestnet) = 0;
    virtual QCoro::Task<std::shared_ptr<WalletBase>> openWallet(QString name, QString password) = 0;
    virtual QCoro::Task<void> remove(QString name) = 0;
    virtual QCoro::Task<void> rename(QString currentName, QString password, QString newName) = 0;
    virtual QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromSeed(std::shared_ptr<WalletCredentials> credentials, std::optional<bool> isTestnet) = 0;
    virtual QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromKeys(std::shared_ptr<WalletCredentials> credentials, std::optional<bool> isTestnet) = 0;
    virtual QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) = 0;
};

} // namespace qv
