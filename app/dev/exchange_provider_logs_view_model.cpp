#include "dev/exchange_provider_logs_view_model.h"

#include "core/qova_exception.h"
#include "exchange/exchange_provider_logger.h"

namespace qv {

namespace {

int countOf(const ExchangeProviderLogsViewModel::Entries& entries, bool success) {
    int count = 0;
    for (const ExchangeProviderLogEntry& entry : entries)
        count += entry.isSuccess == success ? 1 : 0;
    return count;
}

} // namespace

ExchangeProviderLogsViewModel::ExchangeProviderLogsViewModel()
    : isLoading(reactive::Name("ExchangeProviderLogsViewModelBase.isLoading"), false),
      error(reactive::Name("ExchangeProviderLogsViewModelBase.error"), std::nullopt),
      logs(reactive::Name("ExchangeProviderLogsViewModelBase.logs"), Entries{}),
      currentFilter(reactive::Name("ExchangeProviderLogsViewModelBase.currentFilter"), LogFilter::all),
      filteredLogs(reactive::Name("ExchangeProviderLogsViewModelBase.filteredLogs"),
                   [this] {
                       const LogFilter filter = currentFilter.get();
                       if (filter == LogFilter::all)
                           return logs.get();
                       Entries shown;
                       for (const ExchangeProviderLogEntry& entry : logs.get()) {
                           if (entry.isSuccess == (filter == LogFilter::success))
                               shown.append(entry);
                       }
                       return shown;
                   }),
      totalLogs(reactive::Name("ExchangeProviderLogsViewModelBase.totalLogs"),
                [this] { return int(logs.get().size()); }),
      successLogs(reactive::Name("ExchangeProviderLogsViewModelBase.successLogs"),
                  [this] { return countOf(logs.get(), true); }),
      errorLogs(reactive::Name("ExchangeProviderLogsViewModelBase.errorLogs"),
                [this] { return countOf(logs.get(), false); }),
      logsByProvider(reactive::Name("ExchangeProviderLogsViewModelBase.logsByProvider"), [this] {
          QList<QPair<QString, int>> tally;
          for (const ExchangeProviderLogEntry& entry : logs.get()) {
              if (!entry.provider)
                  continue;
              const QString& title = entry.provider->title();
              auto found = std::find_if(tally.begin(), tally.end(), [&title](const QPair<QString, int>& row) {
                  return row.first == title;
              });
              if (found == tally.end())
                  tally.append({title, 1});
              else
                  ++found->second;
          }
          return tally;
      }) {}

void ExchangeProviderLogsViewModel::loadLogs() {
    reactive::runInAction(reactive::Name("ExchangeProviderLogsViewModelBase.loadLogs"), [this] {
        isLoading.set(true);
        error.set(std::nullopt);
        try {
            logs.set(ExchangeProviderLogger::logs());
        } catch (...) {
            error.set(describeError(std::current_exception()));
        }
        isLoading.set(false);
    });
}

void ExchangeProviderLogsViewModel::setFilter(LogFilter filter) {
    reactive::runInAction(reactive::Name("ExchangeProviderLogsViewModelBase.setFilter"),
                          [this, filter] { currentFilter.set(filter); });
}

void ExchangeProviderLogsViewModel::clearLogs() {
    reactive::runInAction(reactive::Name("ExchangeProviderLogsViewModelBase.clearLogs"), [this] {
        ExchangeProviderLogger::clearLogs();
        logs.set(Entries{});
    });
}

} // namespace qv
