#pragma once
// The socket-health log page's state: a snapshot of the shared socket-health log with its counts, its
// text export, and the extra health check of the current Electrum wallet.

#include "core/wallet_base.h"
#include "core_services/socket_health_logger.h"
#include "dev/dev_values.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QDateTime>

#include <memory>
#include <optional>

namespace qv {

class SocketHealthLogsViewModel {
public:
    using Entries = QList<SocketHealthLogEntry>;

    SocketHealthLogsViewModel();

    reactive::Observable<Entries, dev::AlwaysChanged<Entries>> logs;
    reactive::Computed<int> totalLogs;
    // Entries of unknown health count as healthy.
    reactive::Computed<int> unhealthyLogs;
    reactive::Computed<int> healthyLogs;

    void loadLogs();
    void clearLogs();
    // "No logs available" when empty, else the heading with the counts and one line per entry.
    QString getLogsAsText(const QDateTime& now = QDateTime::currentDateTime()) const;

    // For an Electrum wallet: its socket health checked, recorded as "manual_enhanced_health_check" and
    // the log read again; the health. None (nothing recorded) without an Electrum wallet.
    QCoro::Task<std::optional<bool>> enhancedHealthCheck(std::shared_ptr<WalletBase> wallet);
};

} // namespace qv
