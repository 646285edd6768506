#pragma once
// Opens another stored wallet and makes it the current one, for a payment that belongs to it.

#include "app_core/app_store.h"
#include "core/qova_exception.h"
#include "core/wallet_info.h"
#include "lifecycle/wallet_loading_service.h"

#include <QCoroTask>

#include <memory>

namespace qv {

class WalletSwitchException : public QovaException {
public:
    using QovaException::QovaException;
};

class WalletSwitchService {
public:
    WalletSwitchService(std::shared_ptr<AppStore> appStore, std::shared_ptr<WalletLoadingService> loading)
        : m_appStore(std::move(appStore)), m_loading(std::move(loading)) {}
    virtual ~WalletSwitchService() = default;

    // Completes once the wallet is open and current. Failures of opening or of the change reach the
    // caller. When the loader opens another wallet than the one asked for (its recovery pass), that
    // wallet is closed, the wallet remembered as current is put back, and WalletSwitchException names
    // both; the current wallet stays as it was.
    virtual QCoro::Task<> switchToWallet(std::shared_ptr<WalletInfo> record);

private:
    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<WalletLoadingService> m_loading;
};

} // namespace qv
