#pragma once
// The network-requests page's state: the proxy layer's shared request log, read again on every load.

#include "core_services/socket_health_logger.h"
#include "dev/dev_values.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QList>

namespace qv {

class NetworkRequestsViewModel {
public:
    NetworkRequestsViewModel();

    // The shared list itself, never a copy.
    reactive::Observable<const QList<MemoryProxyLoggerEntry>*,
                         dev::AlwaysChanged<const QList<MemoryProxyLoggerEntry>*>>
        logs;

    QCoro::Task<> loadLogs();
};

} // namespace qv
