#pragma once
// The exchange-provider log page's state: a snapshot of the process-wide log, its counts, its tally by
// provider and the success/error filter of the list.

#include "core/enum_text.h"
#include "dev/dev_values.h"
#include "exchange/exchange_provider_log_entry.h"

#include <qvreactive/reactive.h>

#include <QList>
#include <QPair>

#include <optional>

namespace qv {

enum class LogFilter { all, success, error };
template <> struct EnumInfo<LogFilter> {
    static constexpr std::string_view typeName = "LogFilter";
    static constexpr std::array<std::string_view, 3> names = {"all", "success", "error"};
};

class ExchangeProviderLogsViewModel {
public:
    using Entries = QList<ExchangeProviderLogEntry>;

    ExchangeProviderLogsViewModel();

    reactive::Observable<bool> isLoading;
    reactive::Observable<std::optional<QString>> error;
    reactive::Observable<Entries, dev::AlwaysChanged<Entries>> logs;
    reactive::Observable<LogFilter> currentFilter;

    reactive::Computed<Entries, dev::AlwaysChanged<Entries>> filteredLogs;
    reactive::Computed<int> totalLogs;
    reactive::Computed<int> successLogs;
    reactive::Computed<int> errorLogs;
    // Provider title and count, providers in order of first appearance; entries without one are left out.
    reactive::Computed<QList<QPair<QString, int>>> logsByProvider;

    void loadLogs();
    void refreshLogs() { loadLogs(); }
    void setFilter(LogFilter filter);
    void clearLogs();
};

} // namespace qv
