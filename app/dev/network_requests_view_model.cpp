#include "dev/network_requests_view_model.h"

namespace qv {

NetworkRequestsViewModel::NetworkRequestsViewModel()
    : logs(reactive::Name("NetworkRequestsViewModelBase.logs"), &MemoryProxyLogger::logs()) {}

QCoro::Task<> NetworkRequestsViewModel::loadLogs() {
    const reactive::AsyncAction action(reactive::Name("NetworkRequestsViewModelBase.loadLogs"));
    logs.set(&MemoryProxyLogger::logs());
    co_return;
}

} // namespace qv
