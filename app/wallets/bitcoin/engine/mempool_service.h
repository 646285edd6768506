#pragma once
// The mempool explorer service the engine reads fee rates and block times from, reached through the
// application's one way out to the network (Tor when it runs). Its addresses are settings.

#include "core_services/block_heights.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace qv {

struct MempoolServiceSettings {
    QUrl baseUrl{QLatin1String(defaultBitcoinExplorer)};
    // Asked instead of baseUrl while Tor runs; none: baseUrl through Tor.
    std::optional<QUrl> onionUrl;
    // The whole request, body included.
    std::chrono::milliseconds timeout{15000};
};

using MempoolGet = std::function<QCoro::Task<QByteArray>(QString path)>;

// A GET of a path below the service's base: the body on status 200. Any other status, a transport
// failure or the time-out throws.
MempoolGet mempoolServiceGet(MempoolServiceSettings settings);

} // namespace qv
