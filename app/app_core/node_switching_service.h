#pragma once
// Asked each time the application returns to the foreground; it looks at the current wallet and, for
// now, neither checks nor switches its node.

#include "app_core/app_store.h"

#include <QCoroTask>

#include <memory>

namespace qv {

class NodeSwitchingService {
public:
    explicit NodeSwitchingService(std::shared_ptr<AppStore> appStore) : m_appStore(std::move(appStore)) {}

    // Completes at once.
    QCoro::Task<> performHealthCheck();

private:
    std::shared_ptr<AppStore> m_appStore;
};

} // namespace qv
