#include "app_core/node_switching_service.h"

namespace qv {

QCoro::Task<> NodeSwitchingService::performHealthCheck() {
    // An observed read, so that a caller inside a reaction follows the current wallet.
    [[maybe_unused]] const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    co_return;
}

} // namespace qv
