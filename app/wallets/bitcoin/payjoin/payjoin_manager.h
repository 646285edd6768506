#pragma once
// The payjoin sessions of one Bitcoin-family wallet: receivers that wait on the wallet's endpoint and
// add one of its coins, senders that deliver a signed original and sign the receiver's proposal. The
// manager runs on the UI thread; each running session has a worker on its own thread that talks to it
// by queued messages of plain values. Sessions are kept in the box "PayjoinSessions" and resume after
// a restart; "payjoin.log" in the wallet's directory records what happened.

#include "wallets/bitcoin/payjoin/payjoin_errors.h"
#include "wallets/bitcoin/payjoin/payjoin_messages.h"
#include "wallets/bitcoin/payjoin/payjoin_storage.h"
#include "wallets/bitcoin/psbt/utxo_records.h"

#include "payjoin/receiver.h"
#include "payjoin/sender.h"

#include <QCoroTask>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace qv::payjoin {

class PayjoinWorkerBase;

// What the manager asks of its wallet engine. Keys stay in the engine: spendable outputs come with
// their keys only to be handed back to signPsbt on this thread; workers see outpoints and owners.
class PayjoinWallet {
public:
    virtual ~PayjoinWallet() = default;
    virtual QString walletId() const = 0;
    virtual QString walletDirectory() const = 0;
    // The payjoin network of the wallet ("bitcoin", "litecoin-regtest", ...).
    virtual QString payjoinNetwork() const = 0;
    virtual QCoro::Task<std::vector<btc::UtxoWithPrivateKey>> getUtxoWithPrivateKeys(bool confirmedOnly) = 0;
    virtual QCoro::Task<void> updateAllUnspents() = 0;
    virtual bool isMine(const QByteArray& script) const = 0;
    // Signs the inputs that spend the given outputs, finalises them, and returns the PSBT as Base64.
    virtual QCoro::Task<QString> signPsbt(QString base64, std::vector<btc::UtxoWithPrivateKey> utxos) = 0;
    // Broadcasts a finalised PSBT's transaction; the id the node accepted, or an exception.
    virtual QCoro::Task<QString> commitPsbt(QString base64) = 0;
    // The address book's fresh receiver, so that the next payer gets a new endpoint.
    virtual QCoro::Task<void> newPayjoinReceiver() = 0;
};

// The relays (exactly three) and the directory; settings, with values of our own by default.
struct PayjoinEndpoints {
    QStringList relays;
    QString directory;
    static PayjoinEndpoints defaults();
};

// How a session ended, shared by the session and whoever waits for it, so that a waiter is told
// even when the session object is already gone. Waiters resume inside finish(): a resumption queued
// on the event loop would leave their frames suspended for good once no loop runs any more.
class PayjoinSessionEnd {
public:
    bool ended = false;
    QString failure; // empty for a normal end
    void finish(const QString& why);

    // Awaits the end; the awaiter refers to this state, which the waiter keeps alive.
    struct Awaiter {
        PayjoinSessionEnd* state;
        bool await_ready() const noexcept { return state->ended; }
        void await_suspend(std::coroutine_handle<> waiter) { state->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return {this}; }

    PayjoinSessionEnd() = default;
    PayjoinSessionEnd(const PayjoinSessionEnd&) = delete;
    PayjoinSessionEnd& operator=(const PayjoinSessionEnd&) = delete;

private:
    std::vector<std::coroutine_handle<>> m_waiters;
};

// The worker of one running session and the line to it.
class PayjoinPollerSession : public QObject {
    Q_OBJECT
public:
    PayjoinPollerSession(PayjoinWorkerBase* worker, QObject* parent);
    ~PayjoinPollerSession() override;
    // Ends the worker's thread (it stops before its next event) and waits for it; milliseconds. With
    // ending set, the session also ends normally (unless it already ended).
    void close(bool ending = true);
    // Hands an answer to the worker.
    void answer(const QVariantMap& message);
    bool isClosed() const { return m_closed; }

    // Kept for the receiver's handler.
    std::vector<btc::UtxoWithPrivateKey> candidates;
    QString amount = QStringLiteral("0");
    QString senderJson;
    // Told once, when the session is over.
    std::shared_ptr<PayjoinSessionEnd> endState() const { return m_end; }

private:
    friend class PayjoinManager;
    void end(const QString& failure);
    QThread* m_thread = nullptr;
    PayjoinWorkerBase* m_worker = nullptr;
    bool m_closed = false;
    std::shared_ptr<PayjoinSessionEnd> m_end = std::make_shared<PayjoinSessionEnd>();
};

class PayjoinManager : public QObject {
    Q_OBJECT
public:
    PayjoinManager(PayjoinStorage storage, PayjoinWallet& wallet,
                   PayjoinEndpoints endpoints = PayjoinEndpoints::defaults(), QObject* parent = nullptr);
    ~PayjoinManager() override;

    // Whether the library has parameters for the wallet's network; payjoin is offered only then.
    bool isAvailable() const;
    QCoro::Task<void> initPayjoin();
    void initLogging();
    void writePayjoinLog(const QString& line);
    QString randomRelay() const;

    QCoro::Task<qvpayjoin::Receiver> initReceiver(QString address, int attempt = 0);
    QCoro::Task<qvpayjoin::Receiver> getUnusedReceiver(QString address);
    // Completes when the session ends; fails with the session's error.
    QCoro::Task<void> spawnReceiver(qvpayjoin::Receiver receiver);
    qvpayjoin::Sender initSender(const QString& uri, const QString& originalPsbt, double feeRate);
    QCoro::Task<void> spawnNewSender(QString amount, QString uri, qvpayjoin::Sender sender);
    QCoro::Task<void> resumeSessions();
    void cleanupSessions();

    std::size_t runningSessions() const { return m_sessions.size(); }
    bool isRunning(const QString& key) const { return m_sessions.count(key) != 0; }
    // Where "print" lines go (the diagnostic console unless set).
    void setPrinter(std::function<void(const QString&)> printer) { m_print = std::move(printer); }
    // Sees every answer that goes to a worker (for checks that nothing secret crosses over).
    void setAnswerObserver(std::function<void(const QVariantMap&)> observer) {
        m_answerObserver = std::move(observer);
    }
    const PayjoinStorage& storage() const { return m_storage; }

signals:
    void logLine(const QString& line);

private:
    QCoro::Task<void> spawnSender(QString pj, qvpayjoin::Sender sender);
    PayjoinPollerSession* start(const QString& key, PayjoinWorkerBase* worker);
    QCoro::Task<void> waitFor(std::shared_ptr<PayjoinSessionEnd> end);
    QCoro::Task<void> onReceiverMessage(QString id, QPointer<PayjoinPollerSession> session,
                                        QVariantMap message);
    QCoro::Task<void> onSenderMessage(QString pj, QPointer<PayjoinPollerSession> session,
                                      QVariantMap message);
    QCoro::Task<void> fallBack(QString pj, QString senderJson, QString reason);
    // Logs "Cleaning", closes the session's poller and forgets it; without ending, the caller ends it.
    void cleanupSession(const QString& key, bool ending = true);
    std::optional<qvpayjoin::Network> network() const;
    void print(const QString& line) const;

    PayjoinStorage m_storage;
    PayjoinWallet& m_wallet;
    PayjoinEndpoints m_endpoints;
    std::map<QString, QPointer<PayjoinPollerSession>> m_sessions;
    std::unique_ptr<QFile> m_logFile;
    bool m_logOpen = false;
    bool m_libraryReady = false;
    std::function<void(const QString&)> m_print;
    std::function<void(const QVariantMap&)> m_answerObserver;
};

} // namespace qv::payjoin
