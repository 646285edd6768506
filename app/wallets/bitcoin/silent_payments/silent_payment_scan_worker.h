#pragma once
// The silent-payment scan worker: a thread of its own with its own event loop and its own Electrum
// connection, which subscribes to the server's tweak data, scans every transaction for the wallet's
// receivers and posts progress and found payments back as plain values. `ScanWorker` is the engine's
// handle; killing it stops the work at once without waiting for the thread, and nothing the worker
// posts afterwards reaches the engine.

#include "wallets/bitcoin/silent_payments/scan_data.h"
#include "wallets/bitcoin/silent_payments/silent_payment_scan_session.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>

namespace qv {

class ElectrumClient;
class ElectrumSubject;

// Lives on the worker thread; only `ScanWorker` makes one.
class SilentPaymentScanWorker : public QObject {
    Q_OBJECT
public:
    SilentPaymentScanWorker(ScanData data, SilentPaymentScanSession::ScanFunction scan,
                            std::shared_ptr<std::atomic<bool>> stopped);
    ~SilentPaymentScanWorker() override;

    // On the worker thread, once.
    void start();
    // On the worker thread: drops the connection, also one still being made, and ends the work once
    // nothing of it is left waiting.
    void stop();

signals:
    void syncResponse(qv::ScanSyncResponse response);
    void transactionsFound(QList<qv::FoundSilentPaymentTransaction> transactions);
    // The work is over, successfully or not.
    void done();

private:
    QCoro::Task<> connectAndScan();
    void scanNext();
    void beginScan(int height, bool single);
    bool subscribe(int height, int count);
    void enqueue(const QJsonValue& message);
    QCoro::Task<> drain();
    QCoro::Task<QDateTime> blockDate(int height);
    void fail(const QString& error);
    // Ends the work; with a block date being looked up, its request is aborted and the end told once
    // that look-up has unwound.
    void finish();
    void abortDateLookup();
    void post(const ScanSyncResponse& response);
    void log(const QString& text) const;
    bool stopped() const { return m_stopped->load(); }

    ScanData m_data;
    SilentPaymentScanSession::ScanFunction m_scan;
    std::shared_ptr<std::atomic<bool>> m_stopped;
    std::unique_ptr<ElectrumClient> m_client;
    std::shared_ptr<ElectrumSubject> m_subject;
    std::optional<SilentPaymentScanSession> m_session;
    QList<int> m_pendingHeights; // rescan mode: the blocks still to scan
    std::deque<QJsonValue> m_queue;
    bool m_draining = false;
    bool m_connecting = false;
    // The block explorer's client while a block date is being looked up; a stop or an end aborts its
    // request.
    QNetworkAccessManager* m_dateLookup = nullptr;
    bool m_finished = false;
    std::optional<int> m_dateHeight;
    // The block reached when the last resubscription was made: a text message that finds it
    // unchanged means the server has nothing further, and asking again would only repeat.
    std::optional<int> m_reachedAtResubscribe;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class ScanWorker : public QObject {
    Q_OBJECT
public:
    // Starts the thread at once.
    ScanWorker(ScanData data, SilentPaymentScanSession::ScanFunction scan, QObject* parent = nullptr);
    // Kills the worker.
    ~ScanWorker() override;

    // Stops the work at once; never waits for the thread, which ends on its own. Nothing more is
    // emitted afterwards, not even what the worker had posted before and is still on its way.
    void kill();
    bool isKilled() const { return m_killed; }
    // True until the worker's thread has ended.
    bool isRunning() const;

signals:
    void syncResponse(qv::ScanSyncResponse response);
    void transactionsFound(QList<qv::FoundSilentPaymentTransaction> transactions);
    // The worker's thread ended (not after a kill).
    void finished();
    // To the worker, queued: see `kill`.
    void stopRequested();

private:
    QPointer<QThread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_stopped = std::make_shared<std::atomic<bool>>(false);
    bool m_killed = false;
};

} // namespace qv
