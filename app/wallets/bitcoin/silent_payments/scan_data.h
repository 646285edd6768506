#pragma once
// The start message of a silent-payment scan worker. The worker gets the two receivers' scan secrets
// and spend public keys, built by the engine, and never the master key or a spend secret: nothing it
// holds can spend.

#include "core_services/block_heights.h"
#include "wallets/bitcoin/silent_payments/silent_payment_scan_session.h"
#include "wallets/bitcoin/tx/network.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace qv {

// The scan server.
struct ScanNode {
    QUrl uri;
};

struct ScanData {
    // Primary, then alternative.
    QList<ScanReceiver> receivers;
    int height = 0;
    // None: the default scan server.
    std::optional<ScanNode> node;
    const btc::Network* network = nullptr;
    int chainTip = 0;
    QList<int> labelIndexes;
    bool doSingleScan = false;
    QString debugLogPath;
    // Not empty: rescan mode, each of these blocks scanned on its own.
    QList<int> rescanHeights;

    // Block dates on the main network come from here.
    QUrl blockExplorer = QUrl(QLatin1String(defaultBitcoinExplorer));
    // The SOCKS port of the built-in Tor when the engine's traffic went through it at the start.
    std::optional<int> torSocksPort;

    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds pingInterval{6000};
    std::chrono::milliseconds explorerTimeout{15000};

    bool isRescan() const { return !rescanHeights.isEmpty(); }
};

// A plain-TCP Electrum server with tweak support.
inline constexpr const char* defaultScanServer = "tcp://sp-electrs.corvane.app:50001";

} // namespace qv
