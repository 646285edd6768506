#pragma once
// One connection to an Electrum server (JSON-RPC 2.0, one JSON text per line, over TCP or TLS,
// straight or through Tor): numbered requests, replies matched by id in any order, batches,
// subscriptions, a keep-alive ping every 5 seconds and one connection-status callback.

#include "core/qova_exception.h"
#include "core_services/proxy_socket.h"
#include "wallets/bitcoin/electrum/electrum_reply_reader.h"
#include "wallets/bitcoin/electrum/electrum_subject.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qv {

enum class ConnectionStatus { connected, disconnected, connecting, failed };

// A call or batch that got no reply in time.
class RequestFailedTimeoutException : public QovaException {
public:
    RequestFailedTimeoutException() : QovaException(QStringLiteral("Electrum request timed out")) {}
};

// One value per input, in input order (inputs may repeat).
template <class T> using ElectrumBatchResult = QList<QPair<QString, T>>;

class ElectrumClient {
public:
    using IdCallback = std::function<void(int)>;
    using StatusCallback = std::function<void(ConnectionStatus)>;

    static constexpr std::chrono::milliseconds defaultTimeout{5000};
    static constexpr std::chrono::milliseconds transactionTimeout{10000};
    static constexpr std::chrono::milliseconds batchTimeout{15000};
    static constexpr std::chrono::seconds connectionTimeout{5};
    static constexpr std::chrono::seconds keepAliveInterval{5};
    // A line longer than this is dropped unread (and fails the request it names, when it names one).
    static constexpr qsizetype maxLineBytes = 32 * 1024 * 1024;
    // Lines that are no JSON a connection bears before it is dropped as failed.
    static constexpr int maxNotJsonLines = 16;

    ElectrumClient();
    ~ElectrumClient();
    ElectrumClient(const ElectrumClient&) = delete;
    ElectrumClient& operator=(const ElectrumClient&) = delete;

    StatusCallback onConnectionStatusChange;
    // The connection's set-up limit and the keep-alive period; a scan connection takes longer ones.
    std::chrono::milliseconds connectTimeout = connectionTimeout;
    std::chrono::milliseconds keepAlivePeriod = keepAliveInterval;

    // `useSSL` replaces the stored choice when given. Never throws.
    QCoro::Task<> connectToUri(QUrl uri, std::optional<bool> useSSL = std::nullopt);
    QCoro::Task<> connect(QString host, int port);
    bool isConnected() const;
    bool isInternalStateConsistent() const { return m_errors.empty(); }
    // Drops the socket, the callback, every pending request and subscription; request numbers restart.
    void close();
    QString getErrorMessage(int id) const;
    ConnectionStatus connectionStatus() const { return m_status; }
    std::optional<bool> useSSL() const { return m_useSSL; }
    // Calls and batches still waiting for their reply.
    int pendingRequests() const;

    // None when not connected (nothing sent); JSON null for a server error (see getErrorMessage).
    QCoro::Task<std::optional<QJsonValue>> call(QString method, QJsonArray params = {},
                                                IdCallback idCallback = {});
    // As `call`; throws RequestFailedTimeoutException when no reply comes in time.
    QCoro::Task<std::optional<QJsonValue>>
    callWithTimeout(QString method, QJsonArray params = {},
                    std::chrono::milliseconds timeout = defaultTimeout);
    // One value per element (Undefined where the reply has none, null where the server rejected it, all
    // null when it refused the whole batch); empty when not connected. Throws
    // RequestFailedTimeoutException.
    QCoro::Task<QList<QJsonValue>> callBatchWithTimeout(QString method, QList<QJsonArray> paramsList,
                                                        std::chrono::milliseconds timeout);
    // Null when there is no socket.
    std::shared_ptr<ElectrumSubject> subscribe(const QString& id, const QString& method,
                                               const QJsonArray& params = {});

    QCoro::Task<QStringList> version();
    QCoro::Task<> ping();
    QCoro::Task<QList<QJsonObject>> getHistory(QString scriptHash);
    // The history of a script hash, decoded into compact entries as it arrives where the reply had
    // their shape, else as the JSON it was (for the caller to judge). None when not connected.
    QCoro::Task<std::optional<ElectrumResult>> getHistoryEntries(QString scriptHash);
    // As getHistoryEntries, for each script hash in one batch, one result each in input order as
    // callBatchWithTimeout gives them. Throws RequestFailedTimeoutException.
    QCoro::Task<QList<ElectrumResult>> getBatchHistoryEntries(QStringList scriptHashes,
                                                              std::chrono::milliseconds timeout);
    QCoro::Task<QJsonObject> getBalance(QString scriptHash);
    QCoro::Task<std::optional<QList<QJsonObject>>> getListUnspent(QString scriptHash);
    std::shared_ptr<ElectrumSubject> scripthashUpdate(const QString& scriptHash);
    std::shared_ptr<ElectrumSubject> chainTipSubscribe();
    QCoro::Task<std::optional<qint64>> getCurrentBlockChainTip();
    // The tip's height with its header's text: two answers with the same pair were given at one tip,
    // while a block replaced at the same height changes the text.
    struct TipHeader {
        qint64 height = 0;
        QString hex;
        bool operator==(const TipHeader&) const = default;
    };
    QCoro::Task<std::optional<TipHeader>> getCurrentBlockChainTipHeader();
    // None when not connected; an empty object on a time-out or failure.
    QCoro::Task<std::optional<QJsonValue>> getTransaction(QString hash, bool verbose);
    QCoro::Task<QString> getTransactionHex(QString hash);
    QCoro::Task<QJsonObject> getTransactionVerbose(QString hash);
    // The transaction id, or empty text (the reason is getErrorMessage of the id given to idCallback).
    QCoro::Task<QString> broadcastTransaction(QString transaction, IdCallback idCallback = {});
    // Coins per kilobyte; none when the server's text does not parse.
    QCoro::Task<std::optional<double>> estimatefee(int blocks);
    // Sat/vB for 10, 5 and 1 blocks; empty when any estimate fails.
    QCoro::Task<QList<int>> feeRates();
    QCoro::Task<std::optional<QJsonValue>> getTweaks();
    // The silent-payment tweak data of `count` blocks from `height`. Every message goes to the
    // subject, the reply to the request itself included (JSON null when the server refused it): a
    // scan must see all of them. One such subscription per client; a new one replaces the last.
    // None when there is no socket.
    std::shared_ptr<ElectrumSubject> tweaksSubscribe(int height, int count, bool historical);

    QCoro::Task<ElectrumBatchResult<QJsonObject>> getBatchBalance(QStringList scriptHashes);
    QCoro::Task<ElectrumBatchResult<QList<QJsonObject>>> getBatchUnspent(QStringList scriptHashes);
    QCoro::Task<ElectrumBatchResult<QList<QJsonObject>>> getBatchHistory(QStringList scriptHashes);
    QCoro::Task<ElectrumBatchResult<std::optional<QString>>> getBatchTransactionHex(QStringList hashes);
    QCoro::Task<ElectrumBatchResult<QJsonObject>> getBatchTransactionVerbose(QStringList hashes);

    // Coins per kilobyte to sat/vB, within 0..2000.
    static int sanitizeFeeRate(double coinsPerKb);
    // One request line, with its line feed.
    static QString jsonrpc(const QString& method, const QJsonArray& params, int id);
    static bool isJSONStringCorrect(const QString& text);

private:
    struct Completer;
    struct SocketTask {
        std::shared_ptr<Completer> completer;
        std::shared_ptr<ElectrumSubject> subject;
        bool isSubscription = false;
        int batchSize = 0;
        bool keepsHistory = false; // takes history entries as decoded rather than as JSON
    };

    void setConnectionStatus(ConnectionStatus status);
    void keepAlive();
    void dropSocket();
    QCoro::Task<std::optional<ElectrumResult>> request(QString method, QJsonArray params,
                                                       IdCallback idCallback,
                                                       std::optional<std::chrono::milliseconds> timeout,
                                                       bool keepsHistory);
    QCoro::Task<QList<ElectrumResult>> requestBatch(QString method, QList<QJsonArray> paramsList,
                                                    std::chrono::milliseconds timeout, bool keepsHistory);
    void onData(const QByteArray& chunk);
    void handleMessage(ElectrumMessage message);
    void handleBatchReply(const QJsonArray& reply, std::map<qsizetype, ElectrumHistoryItems>& histories);
    void handleNotification(const QString& method, const QJsonArray& params);
    void finish(const QString& key, ElectrumResult data);
    void finishBatch(const QString& key, QList<ElectrumResult> data);
    void refuseOldestBatch();
    void failUnreadableReply(const ElectrumUnreadableReply& reply);
    void registerTask(const QString& key, SocketTask task);
    void removeTask(const QString& key);
    SocketTask* findTask(const QString& key);
    template <class T, class Convert>
    QCoro::Task<ElectrumBatchResult<T>> batch(QString method, QStringList inputs, bool verbose, T fallback,
                                              Convert convert);

    std::unique_ptr<ProxySocket> m_socket;
    ProxySocketSubscription m_subscription;
    ProxyConnectCancel m_connectCancel; // of the connection being made
    int m_idCounter = 0;
    std::map<QString, SocketTask> m_tasks;
    std::map<QString, QString> m_errors;
    ConnectionStatus m_status = ConnectionStatus::disconnected;
    std::unique_ptr<QTimer> m_keepAlive;
    ElectrumReplyReader m_replies{maxLineBytes};
    int m_notJsonLines = 0; // of the current connection
    std::optional<QString> m_tweaksKey;
    std::optional<QUrl> m_uri;
    std::optional<bool> m_useSSL;
    int m_connectGeneration = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
