#pragma once
// What the silent-payment scan worker does with each message of its tweak subscription: the
// progress it reports, the payments it finds through the scanner, when it asks for more blocks and
// when it ends. Plain values only, so the worker can post them to the engine's thread as they are.
// Connection, threads and block dates belong to the worker; this class only decides.

#include "core_services/native/spekra_binding.h"
#include "wallets/bitcoin/tx/network.h"

#include <qvcommon/bip32.h>
#include <qvcommon/bip352.h>

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qv {

// The worker's progress message. A syncing state travels as its two numbers: the engine's thread
// builds the status object, whose construction feeds process-wide history.
struct ScanSyncResponse {
    enum class Kind { startingScan, syncing, synced, syncedTip, lostConnection };
    int height = 0;
    Kind kind = Kind::syncing;
    int blocksLeft = 0;
    double progress = 0;
    bool operator==(const ScanSyncResponse&) const = default;
};

struct FoundSilentPaymentOutput {
    QString outputKey; // x-only, hex
    QString address;   // the taproot address of the key on the wallet's network
    int outputIndex = 0;
    qint64 amount = 0;            // base units
    QString tweak;                // private-key tweak, hex
    std::optional<QString> label; // the label's tweak, hex; absent without a label
    QString spendDerivationPath;
    bool spent = false; // marked spent by the server: counted in the amount, never listed unspent
};

struct FoundSilentPaymentTransaction {
    QString id;
    int height = 0;
    int confirmations = 0;
    QDateTime date;
    qint64 amount = 0; // every matched output, spent or not
    QList<FoundSilentPaymentOutput> outputs;
};

// One receiver of a scan and the spend path its outputs are filed under.
struct ScanReceiver {
    Receiver receiver;
    QString spendDerivationPath;
};

// The two receivers of a scan: the wallet's own silent-payment keys (spend path
// "m/352'/0'/0'/0'/0") and the keys at coin type 1 of the master key ("m/352'/1'/0'/1'/0" scans,
// "m/352'/1'/0'/0'/0" spends), which test-network wallets of earlier versions received on.
QList<ScanReceiver> silentPaymentReceivers(const qvcommon::bip352::Keys& owner,
                                           const qvcommon::bip32::ExtendedKey& masterHd, bool isTestnet,
                                           const QList<int>& labels);

class SilentPaymentScanSession {
public:
    using ScanFunction = std::function<QJsonObject(const QList<QStringList>& outputs, const QString& tweak,
                                                   const Receiver& receiver)>;
    // The date of a block; asked at most once per message.
    using DateFunction = std::function<QDateTime(int height)>;

    struct Step {
        QList<ScanSyncResponse> responses;
        QList<FoundSilentPaymentTransaction> found;
        // Subscribe again from this height for this many blocks.
        std::optional<std::pair<int, int>> resubscribe;
        bool ended = false;
        QStringList log; // "[Scanning] " lines, never a key
    };

    // `rescan`: a scan of one block of a rescan, whose progress is not posted.
    SilentPaymentScanSession(int startHeight, int chainTip, bool singleScan, bool rescan,
                             QList<ScanReceiver> receivers, const btc::Network& network, ScanFunction scan,
                             DateFunction date);

    // The messages of the start: nothing for a rescan, else the starting-scan state.
    Step start() const;
    // The count of the first request.
    int initialCount() const { return m_single ? 1 : m_tip - m_start + 1; }
    Step handle(const QJsonValue& message);

    int blockReached() const { return m_reached; }
    bool ended() const { return m_ended; }

private:
    void handleBlock(const QJsonObject& message, int block, Step& step);
    void end(Step& step);

    int m_start;
    int m_tip;
    bool m_single;
    bool m_rescan;
    QList<ScanReceiver> m_receivers;
    const btc::Network* m_network;
    ScanFunction m_scan;
    DateFunction m_date;
    int m_reached;
    bool m_ended = false;
};

} // namespace qv
