#include "wallets/bitcoin/electrum/electrum_client.h"

#include "core_services/one_shot.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "wallets/bitcoin/addresses/json_text.h"

#include <QCborValue>
#include <QJsonDocument>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

#ifndef QV_PLAIN_ELECTRUM_HOST_LABEL
#define QV_PLAIN_ELECTRUM_HOST_LABEL ""
#endif

namespace qv {

namespace {

const QString kHeadersSubscribe = QStringLiteral("blockchain.headers.subscribe");
const QString kScripthashSubscribe = QStringLiteral("blockchain.scripthash.subscribe");
const QString kTweaksSubscribe = QStringLiteral("blockchain.tweaks.subscribe");
const QString kBatchKeyPrefix = QStringLiteral("batch_");

// The document writer's text, written without building a document: a batch writes one per request.
QString compactJson(const QJsonArray& array) {
    return OrderedJsonObject::text(array);
}

// A string as a JSON text, quotes and escapes included.
QString jsonString(const QString& text) {
    return OrderedJsonObject::text(text);
}

QList<QJsonObject> objectsOf(const QJsonArray& array, bool keepNonObjectsAsEmpty) {
    QList<QJsonObject> objects;
    objects.reserve(array.size());
    for (const auto& element : array) {
        if (element.isObject())
            objects.append(element.toObject());
        else if (keepNonObjectsAsEmpty)
            objects.append(QJsonObject());
    }
    return objects;
}

bool isIntegerJson(const QJsonValue& value) {
    return QCborValue::fromJsonValue(value).isInteger();
}

} // namespace

struct ElectrumClient::Completer {
    bool completed = false;
    std::optional<ElectrumResult> value;
    QList<ElectrumResult> list;
    OneShot signal;

    // The waiting caller resumes from the event loop, never inside the receive path.
    void complete(std::optional<ElectrumResult> result, QList<ElectrumResult> elements = {}) {
        if (completed)
            return;
        completed = true;
        value = std::move(result);
        list = std::move(elements);
        QMetaObject::invokeMethod(
            &signal, [s = &signal] { s->fire(); }, Qt::QueuedConnection);
    }
};

ElectrumClient::ElectrumClient() = default;

ElectrumClient::~ElectrumClient() {
    close();
}

QCoro::Task<> ElectrumClient::connectToUri(QUrl uri, std::optional<bool> useSSL) {
    m_uri = uri;
    if (useSSL)
        m_useSSL = useSSL;
    co_await connect(uri.host(), uri.port());
}

QCoro::Task<> ElectrumClient::connect(QString host, int port) {
    const std::weak_ptr<bool> alive = m_alive;
    const int generation = ++m_connectGeneration;
    setConnectionStatus(ConnectionStatus::connecting);
    m_errors.clear();
    m_replies.reset();
    if (m_notJsonLines > 1)
        printV(QStringLiteral("The last connection's server sent %1 lines that are not JSON")
                   .arg(m_notJsonLines));
    m_notJsonLines = 0;
    dropSocket();

    bool tls = true;
    if (m_useSSL) {
        tls = *m_useSSL;
    } else {
        const QString plainLabel = QStringLiteral(QV_PLAIN_ELECTRUM_HOST_LABEL);
        tls = plainLabel.isEmpty() || !m_uri || !m_uri->toString().contains(plainLabel);
    }

    m_connectCancel = ProxyConnectCancel();
    std::unique_ptr<ProxySocket> socket;
    try {
        socket = co_await ProxyWrapper::instance().getSocksSocket(tls, host, port, connectTimeout,
                                                                  m_connectCancel);
    } catch (const HandshakeException& e) {
        if (alive.expired() || generation != m_connectGeneration)
            co_return;
        printV(QStringLiteral("connect: ") + e.message());
        // A server that fails TLS is never retried in the clear: that would let anyone on the path
        // force plaintext. A node without a setting keeps trying TLS.
        if (!m_useSSL)
            m_useSSL = true;
        setConnectionStatus(ConnectionStatus::failed);
        co_return;
    } catch (const std::exception& e) {
        if (alive.expired() || generation != m_connectGeneration)
            co_return;
        printV(QStringLiteral("connect: ") + QString::fromUtf8(e.what()));
        if (m_status != ConnectionStatus::connecting)
            setConnectionStatus(ConnectionStatus::failed);
        co_return;
    }
    if (alive.expired() || generation != m_connectGeneration)
        co_return; // closed or reconnected meanwhile: this socket is dropped here
    if (!socket) {
        if (m_status != ConnectionStatus::connecting)
            setConnectionStatus(ConnectionStatus::failed);
        co_return;
    }

    m_socket = std::move(socket);
    m_subscription = m_socket->listen([this](const QByteArray& chunk) { onData(chunk); },
                                      [this] {
                                          printV(QStringLiteral("SOCKET CLOSED!!!!!"));
                                          m_replies.reset();
                                          setConnectionStatus(ConnectionStatus::disconnected);
                                          dropSocket();
                                      },
                                      [this](const NetworkException& e) {
                                          printV(e.message());
                                          m_replies.reset();
                                          dropSocket();
                                          setConnectionStatus(ConnectionStatus::disconnected);
                                      });
    // Connected as soon as the socket is: waiting for the keep-alive's first answered ping held every
    // first sync back by its period. A server that then stops answering is marked by the pings.
    setConnectionStatus(ConnectionStatus::connected);
    if (alive.expired() || generation != m_connectGeneration)
        co_return; // closed or reconnected by whoever heard of the connection
    keepAlive();
}

bool ElectrumClient::isConnected() const {
    return m_socket && !m_socket->isClosed();
}

void ElectrumClient::close() {
    ++m_connectGeneration;
    m_keepAlive.reset();
    dropSocket();
    onConnectionStatusChange = {};
    m_idCounter = 0;
    m_tweaksKey.reset();
    // Nothing waits forever on a dropped request: its caller gets "no result".
    auto tasks = std::move(m_tasks);
    m_tasks.clear();
    for (auto& [key, task] : tasks) {
        if (task.completer)
            task.completer->complete(std::nullopt);
    }
    m_errors.clear();
    m_replies.reset();
}

int ElectrumClient::pendingRequests() const {
    return int(std::count_if(m_tasks.begin(), m_tasks.end(),
                             [](const auto& entry) { return !entry.second.isSubscription; }));
}

QString ElectrumClient::getErrorMessage(int id) const {
    const auto it = m_errors.find(QString::number(id));
    return it == m_errors.end() ? QString() : it->second;
}

QString ElectrumClient::jsonrpc(const QString& method, const QJsonArray& params, int id) {
    return QStringLiteral("{\"jsonrpc\": \"2.0\", \"method\": %1, \"id\": \"%2\",  \"params\": %3}\n")
        .arg(jsonString(method), QString::number(id), compactJson(params));
}

bool ElectrumClient::isJSONStringCorrect(const QString& text) {
    QJsonParseError error;
    QJsonDocument::fromJson(text.toUtf8(), &error);
    return error.error == QJsonParseError::NoError;
}

QCoro::Task<std::optional<QJsonValue>> ElectrumClient::call(QString method, QJsonArray params,
                                                            IdCallback idCallback) {
    auto result =
        co_await request(std::move(method), std::move(params), std::move(idCallback), std::nullopt, false);
    if (!result)
        co_return std::nullopt;
    co_return jsonOf(std::move(*result));
}

QCoro::Task<std::optional<QJsonValue>> ElectrumClient::callWithTimeout(QString method, QJsonArray params,
                                                                       std::chrono::milliseconds timeout) {
    auto result = co_await request(std::move(method), std::move(params), {}, timeout, false);
    if (!result)
        co_return std::nullopt;
    co_return jsonOf(std::move(*result));
}

QCoro::Task<QList<QJsonValue>> ElectrumClient::callBatchWithTimeout(QString method,
                                                                    QList<QJsonArray> paramsList,
                                                                    std::chrono::milliseconds timeout) {
    QList<ElectrumResult> results =
        co_await requestBatch(std::move(method), std::move(paramsList), timeout, false);
    QList<QJsonValue> values;
    values.reserve(results.size());
    for (ElectrumResult& result : results)
        values.append(jsonOf(std::move(result)));
    co_return values;
}

QCoro::Task<std::optional<ElectrumResult>>
ElectrumClient::request(QString method, QJsonArray params, IdCallback idCallback,
                        std::optional<std::chrono::milliseconds> timeout, bool keepsHistory) {
    if (!isConnected())
        co_return std::nullopt;
    const std::weak_ptr<bool> alive = m_alive;
    const int id = ++m_idCounter;
    if (idCallback)
        idCallback(id);
    const QString key = QString::number(id);
    auto completer = std::make_shared<Completer>();
    SocketTask task{completer, nullptr, false, 0};
    task.keepsHistory = keepsHistory;
    registerTask(key, std::move(task));
    m_socket->write(jsonrpc(method, params, id));
    co_await completer->signal.wait(timeout.value_or(std::chrono::milliseconds(-1)));
    if (completer->completed)
        co_return std::move(completer->value);
    // A late reply then finds nothing to complete.
    if (!alive.expired()) {
        if (SocketTask* pending = findTask(key); pending && pending->completer == completer)
            removeTask(key);
    }
    throw RequestFailedTimeoutException();
}

QCoro::Task<QList<ElectrumResult>> ElectrumClient::requestBatch(QString method, QList<QJsonArray> paramsList,
                                                                std::chrono::milliseconds timeout,
                                                                bool keepsHistory) {
    if (!isConnected() || paramsList.isEmpty())
        co_return QList<ElectrumResult>();
    const std::weak_ptr<bool> alive = m_alive;
    const int number = ++m_idCounter;
    const QString key = kBatchKeyPrefix + QString::number(number);
    // {"jsonrpc":"2.0","method":M,"params":P,"id":"N-i"} for each request, in one line.
    const QString head = QStringLiteral("{\"jsonrpc\":\"2.0\",\"method\":") + jsonString(method) +
                         QStringLiteral(",\"params\":");
    const QString idHead = QStringLiteral(",\"id\":\"") + QString::number(number) + QLatin1Char('-');
    QString line;
    line.reserve(paramsList.size() * (head.size() + idHead.size() + 80) + 2);
    line += QLatin1Char('[');
    for (qsizetype i = 0; i < paramsList.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += head;
        OrderedJsonObject::appendValue(line, paramsList[i]);
        line += idHead;
        OrderedJsonObject::appendInteger(line, i);
        line += QLatin1String("\"}");
    }
    line += QLatin1String("]\n");
    auto completer = std::make_shared<Completer>();
    SocketTask task{completer, nullptr, false, int(paramsList.size())};
    task.keepsHistory = keepsHistory;
    registerTask(key, std::move(task));
    m_socket->write(line);
    co_await completer->signal.wait(timeout);
    if (completer->completed)
        co_return std::move(completer->list);
    if (!alive.expired()) {
        if (SocketTask* pending = findTask(key); pending && pending->completer == completer)
            removeTask(key);
    }
    throw RequestFailedTimeoutException();
}

std::shared_ptr<ElectrumSubject> ElectrumClient::subscribe(const QString& id, const QString& method,
                                                           const QJsonArray& params) {
    if (!m_socket)
        return nullptr;
    auto subject = std::make_shared<ElectrumSubject>();
    registerTask(id, SocketTask{nullptr, subject, true, 0});
    m_socket->write(jsonrpc(method, params, m_idCounter));
    return subject;
}

// ---- server methods ----

QCoro::Task<QStringList> ElectrumClient::version() {
    QJsonArray params;
    params.append(QString());
    params.append(QStringLiteral("1.4"));
    const auto result = co_await call(QStringLiteral("server.version"), params);
    QStringList texts;
    if (result && result->isArray()) {
        for (const auto& element : result->toArray()) {
            if (element.isString()) {
                texts.append(element.toString());
            } else {
                QJsonArray one;
                one.append(element);
                const QString json = compactJson(one);
                texts.append(json.mid(1, json.size() - 2));
            }
        }
    }
    co_return texts;
}

QCoro::Task<> ElectrumClient::ping() {
    if (!isConnected()) {
        setConnectionStatus(ConnectionStatus::disconnected);
        co_return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    bool answered = false;
    try {
        const auto result = co_await callWithTimeout(QStringLiteral("server.ping"));
        answered = result.has_value();
    } catch (const std::exception&) {
        answered = false;
    }
    if (alive.expired())
        co_return;
    setConnectionStatus(answered ? ConnectionStatus::connected : ConnectionStatus::disconnected);
}

QCoro::Task<QList<QJsonObject>> ElectrumClient::getHistory(QString scriptHash) {
    QJsonArray params;
    params.append(scriptHash);
    const auto result = co_await call(QStringLiteral("blockchain.scripthash.get_history"), params);
    if (!result || !result->isArray())
        co_return QList<QJsonObject>();
    co_return objectsOf(result->toArray(), true);
}

QCoro::Task<std::optional<ElectrumResult>> ElectrumClient::getHistoryEntries(QString scriptHash) {
    QJsonArray params;
    params.append(scriptHash);
    co_return co_await request(QStringLiteral("blockchain.scripthash.get_history"), params, {}, std::nullopt,
                               true);
}

QCoro::Task<QList<ElectrumResult>> ElectrumClient::getBatchHistoryEntries(QStringList scriptHashes,
                                                                          std::chrono::milliseconds timeout) {
    QList<QJsonArray> paramsList;
    paramsList.reserve(scriptHashes.size());
    for (const QString& hash : scriptHashes)
        paramsList.append(QJsonArray{hash});
    co_return co_await requestBatch(QStringLiteral("blockchain.scripthash.get_history"),
                                    std::move(paramsList), timeout, true);
}

QCoro::Task<QJsonObject> ElectrumClient::getBalance(QString scriptHash) {
    QJsonArray params;
    params.append(scriptHash);
    const auto result = co_await call(QStringLiteral("blockchain.scripthash.get_balance"), params);
    co_return result && result->isObject() ? result->toObject() : QJsonObject();
}

QCoro::Task<std::optional<QList<QJsonObject>>> ElectrumClient::getListUnspent(QString scriptHash) {
    QJsonArray params;
    params.append(scriptHash);
    const auto result = co_await call(QStringLiteral("blockchain.scripthash.listunspent"), params);
    if (!result || !result->isArray())
        co_return std::nullopt;
    co_return objectsOf(result->toArray(), true);
}

std::shared_ptr<ElectrumSubject> ElectrumClient::scripthashUpdate(const QString& scriptHash) {
    ++m_idCounter;
    QJsonArray params;
    params.append(scriptHash);
    return subscribe(kScripthashSubscribe + QLatin1Char(':') + scriptHash, kScripthashSubscribe, params);
}

std::shared_ptr<ElectrumSubject> ElectrumClient::chainTipSubscribe() {
    ++m_idCounter;
    return subscribe(kHeadersSubscribe, kHeadersSubscribe);
}

QCoro::Task<std::optional<qint64>> ElectrumClient::getCurrentBlockChainTip() {
    const auto header = co_await getCurrentBlockChainTipHeader();
    co_return header ? std::optional<qint64>(header->height) : std::nullopt;
}

QCoro::Task<std::optional<ElectrumClient::TipHeader>> ElectrumClient::getCurrentBlockChainTipHeader() {
    try {
        const auto result = co_await callWithTimeout(kHeadersSubscribe);
        if (!result || !result->isObject())
            co_return std::nullopt;
        const QJsonObject answer = result->toObject();
        const QJsonValue height = answer.value(QStringLiteral("height"));
        if (!isIntegerJson(height))
            co_return std::nullopt;
        co_return TipHeader{height.toInteger(), answer.value(QStringLiteral("hex")).toString()};
    } catch (const std::exception& e) {
        printV(QStringLiteral("getCurrentBlockChainTip: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonValue>> ElectrumClient::getTransaction(QString hash, bool verbose) {
    if (!isConnected())
        co_return std::nullopt;
    QJsonArray params;
    params.append(hash);
    params.append(verbose);
    try {
        co_return co_await callWithTimeout(QStringLiteral("blockchain.transaction.get"), params,
                                           transactionTimeout);
    } catch (const std::exception& e) {
        printV(QStringLiteral("getTransaction: ") + QString::fromUtf8(e.what()));
    }
    co_return QJsonValue(QJsonObject());
}

QCoro::Task<QString> ElectrumClient::getTransactionHex(QString hash) {
    const auto result = co_await getTransaction(hash, false);
    co_return result && result->isString() ? result->toString() : QString();
}

QCoro::Task<QJsonObject> ElectrumClient::getTransactionVerbose(QString hash) {
    const auto result = co_await getTransaction(hash, true);
    co_return result && result->isObject() ? result->toObject() : QJsonObject();
}

QCoro::Task<QString> ElectrumClient::broadcastTransaction(QString transaction, IdCallback idCallback) {
    QJsonArray params;
    params.append(transaction);
    const auto result =
        co_await call(QStringLiteral("blockchain.transaction.broadcast"), params, std::move(idCallback));
    co_return result && result->isString() ? result->toString() : QString();
}

QCoro::Task<std::optional<double>> ElectrumClient::estimatefee(int blocks) {
    QJsonArray params;
    params.append(blocks);
    const auto result = co_await call(QStringLiteral("blockchain.estimatefee"), params);
    if (!result)
        co_return 0.0;
    if (result->isDouble() && !isIntegerJson(*result))
        co_return result->toDouble();
    if (result->isString()) {
        bool ok = false;
        const double parsed = result->toString().trimmed().toDouble(&ok);
        if (!ok)
            co_return std::nullopt;
        co_return parsed;
    }
    co_return 0.0;
}

QCoro::Task<QList<int>> ElectrumClient::feeRates() {
    const std::weak_ptr<bool> alive = m_alive;
    QList<int> rates;
    for (const int blocks : {10, 5, 1}) {
        const auto estimate = co_await estimatefee(blocks);
        if (!estimate || alive.expired())
            co_return QList<int>();
        rates.append(sanitizeFeeRate(*estimate));
    }
    co_return rates;
}

QCoro::Task<std::optional<QJsonValue>> ElectrumClient::getTweaks() {
    QJsonArray params;
    params.append(0);
    params.append(1);
    params.append(false);
    co_return co_await callWithTimeout(kTweaksSubscribe, params);
}

std::shared_ptr<ElectrumSubject> ElectrumClient::tweaksSubscribe(int height, int count, bool historical) {
    if (!m_socket)
        return nullptr;
    // Filed under its request number, so that the reply reaches the subject like the notifications.
    const QString key = QString::number(++m_idCounter);
    if (m_tweaksKey)
        removeTask(*m_tweaksKey);
    auto subject = std::make_shared<ElectrumSubject>();
    registerTask(key, SocketTask{nullptr, subject, true, 0});
    m_tweaksKey = key;
    QJsonArray params;
    params.append(height);
    params.append(count);
    params.append(historical);
    m_socket->write(jsonrpc(kTweaksSubscribe, params, m_idCounter));
    return subject;
}

int ElectrumClient::sanitizeFeeRate(double coinsPerKb) {
    if (!std::isfinite(coinsPerKb))
        return 0;
    const double satPerKb = std::round(coinsPerKb * 100'000'000.0);
    const double satPerVb = std::round(satPerKb / 1000.0);
    if (!std::isfinite(satPerVb) || satPerVb <= 0)
        return 0;
    return satPerVb >= 2000 ? 2000 : int(satPerVb);
}

// ---- batches ----

template <class T, class Convert>
QCoro::Task<ElectrumBatchResult<T>> ElectrumClient::batch(QString method, QStringList inputs, bool verbose,
                                                          T fallback, Convert convert) {
    ElectrumBatchResult<T> result;
    if (inputs.isEmpty())
        co_return result;
    QList<QJsonArray> paramsList;
    paramsList.reserve(inputs.size());
    for (const auto& input : inputs) {
        QJsonArray params;
        params.append(input);
        if (verbose)
            params.append(true);
        paramsList.append(params);
    }
    const QList<QJsonValue> values = co_await callBatchWithTimeout(method, paramsList, batchTimeout);
    result.reserve(inputs.size());
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        std::optional<T> value;
        if (i < values.size())
            value = convert(values[i]);
        result.append({inputs[i], value ? std::move(*value) : fallback});
    }
    co_return result;
}

QCoro::Task<ElectrumBatchResult<QJsonObject>> ElectrumClient::getBatchBalance(QStringList scriptHashes) {
    co_return co_await batch<QJsonObject>(QStringLiteral("blockchain.scripthash.get_balance"), scriptHashes,
                                          false, QJsonObject(),
                                          [](const QJsonValue& v) -> std::optional<QJsonObject> {
                                              if (v.isObject())
                                                  return v.toObject();
                                              return std::nullopt;
                                          });
}

namespace {
std::optional<QList<QJsonObject>> objectList(const QJsonValue& v) {
    if (!v.isArray())
        return std::nullopt;
    return objectsOf(v.toArray(), false);
}
} // namespace

QCoro::Task<ElectrumBatchResult<QList<QJsonObject>>>
ElectrumClient::getBatchUnspent(QStringList scriptHashes) {
    co_return co_await batch<QList<QJsonObject>>(QStringLiteral("blockchain.scripthash.listunspent"),
                                                 scriptHashes, false, {}, objectList);
}

QCoro::Task<ElectrumBatchResult<QList<QJsonObject>>>
ElectrumClient::getBatchHistory(QStringList scriptHashes) {
    co_return co_await batch<QList<QJsonObject>>(QStringLiteral("blockchain.scripthash.get_history"),
                                                 scriptHashes, false, {}, objectList);
}

QCoro::Task<ElectrumBatchResult<std::optional<QString>>>
ElectrumClient::getBatchTransactionHex(QStringList hashes) {
    co_return co_await batch<std::optional<QString>>(
        QStringLiteral("blockchain.transaction.get"), hashes, false, std::nullopt,
        [](const QJsonValue& v) -> std::optional<std::optional<QString>> {
            if (v.isString() && !v.toString().isEmpty())
                return std::optional<QString>(v.toString());
            return std::nullopt;
        });
}

QCoro::Task<ElectrumBatchResult<QJsonObject>> ElectrumClient::getBatchTransactionVerbose(QStringList hashes) {
    co_return co_await batch<QJsonObject>(QStringLiteral("blockchain.transaction.get"), hashes, true,
                                          QJsonObject(),
                                          [](const QJsonValue& v) -> std::optional<QJsonObject> {
                                              if (v.isObject())
                                                  return v.toObject();
                                              return std::nullopt;
                                          });
}

// ---- connection state ----

void ElectrumClient::setConnectionStatus(ConnectionStatus status) {
    if (onConnectionStatusChange) {
        const StatusCallback callback = onConnectionStatusChange;
        callback(status);
    }
    m_status = status;
    if (!isConnected())
        dropSocket();
}

void ElectrumClient::keepAlive() {
    m_keepAlive = std::make_unique<QTimer>();
    m_keepAlive->setInterval(keepAlivePeriod);
    QObject::connect(m_keepAlive.get(), &QTimer::timeout, [this] { ping(); });
    m_keepAlive->start();
}

void ElectrumClient::dropSocket() {
    // A connection still being made is given up: its socket and frames end at the next loop turn.
    m_connectCancel.cancel();
    m_subscription.cancel();
    m_socket.reset();
    // No reply comes on a dropped socket: whoever waits for one gets "no result" now rather than never.
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        if (!it->second.isSubscription && it->second.completer) {
            it->second.completer->complete(std::nullopt);
            it = m_tasks.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- receiving ----

void ElectrumClient::onData(const QByteArray& chunk) {
    // Answering a request can close or reconnect this client; replies read before then are dropped.
    const std::weak_ptr<bool> alive = m_alive;
    const int generation = m_connectGeneration;
    std::vector<ElectrumReply> replies = m_replies.feed(chunk);
    for (ElectrumReply& reply : replies) {
        if (alive.expired() || generation != m_connectGeneration)
            return;
        if (auto* message = std::get_if<ElectrumMessage>(&reply)) {
            handleMessage(std::move(*message));
            continue;
        }
        const auto& unreadable = std::get<ElectrumUnreadableReply>(reply);
        // Logged once per connection, then counted: a server may send thousands of such lines.
        if (unreadable.notJson && ++m_notJsonLines == 1)
            printV(QStringLiteral("The server sent a line that is not JSON (%1); more are counted")
                       .arg(unreadable.reason));
        failUnreadableReply(unreadable);
    }
    if (m_notJsonLines <= maxNotJsonLines || alive.expired() || generation != m_connectGeneration)
        return;
    // A server that keeps sending what is no JSON speaks no protocol: the connection ends as failed.
    printV(QStringLiteral("The server sent %1 lines that are not JSON: the connection is dropped as failed")
               .arg(m_notJsonLines),
           {}, LogLevel::error);
    m_notJsonLines = 0;
    m_replies.reset();
    dropSocket();
    setConnectionStatus(ConnectionStatus::failed);
}

void ElectrumClient::failUnreadableReply(const ElectrumUnreadableReply& reply) {
    if (!reply.notJson)
        printV(reply.reason);
    if (!reply.id)
        return; // a reply that names no request concerns none; timed requests time out
    const QString& number = *reply.id;
    const QString key = reply.isBatch ? kBatchKeyPrefix + number : number;
    SocketTask* task = findTask(key);
    if (!task || task->isSubscription)
        return;
    m_errors[number] = reply.reason;
    if (reply.isBatch)
        finishBatch(key, QList<ElectrumResult>(task->batchSize, QJsonValue(QJsonValue::Undefined)));
    else
        finish(key, QJsonValue(QJsonValue::Null));
}

void ElectrumClient::handleMessage(ElectrumMessage message) {
    if (message.json.isArray()) {
        handleBatchReply(message.json.toArray(), message.histories);
        return;
    }
    if (!message.json.isObject())
        return;
    const QJsonObject object = message.json.toObject();
    const QJsonValue idValue = object.value(QStringLiteral("id"));
    std::optional<QString> id;
    if (idValue.isString())
        id = idValue.toString();
    else if (!idValue.isNull() && !idValue.isUndefined())
        return;
    if (id) {
        const QJsonValue error = object.value(QStringLiteral("error"));
        if (error.isObject() && error.toObject().value(QStringLiteral("message")).isString())
            m_errors[*id] = error.toObject().value(QStringLiteral("message")).toString();
        else if (error.isString())
            m_errors[*id] = error.toString();
    }
    const QJsonValue method = object.value(QStringLiteral("method"));
    if (method.isString()) {
        handleNotification(method.toString(), object.value(QStringLiteral("params")).toArray());
        return;
    }
    if (id) {
        if (const auto decoded = message.histories.find(0); decoded != message.histories.end()) {
            finish(*id, std::move(decoded->second));
            return;
        }
        const QJsonValue result = object.value(QStringLiteral("result"));
        finish(*id, result.isUndefined() ? QJsonValue(QJsonValue::Null) : result);
    } else if (const QJsonValue error = object.value(QStringLiteral("error"));
               !error.isUndefined() && !error.isNull()) {
        refuseOldestBatch();
    }
}

// Single requests go out well formed, so an error without an id is the refusal of a batch, given
// one per batch in the order they were sent: it ends the oldest one at once instead of letting it wait
// out its time.
void ElectrumClient::refuseOldestBatch() {
    std::optional<qint64> oldest;
    for (const auto& [key, task] : m_tasks) {
        if (task.batchSize <= 0 || !key.startsWith(kBatchKeyPrefix))
            continue;
        bool ok = false;
        const qint64 number = QStringView(key).mid(kBatchKeyPrefix.size()).toLongLong(&ok);
        if (ok && (!oldest || number < *oldest))
            oldest = number;
    }
    if (!oldest)
        return;
    const QString key = kBatchKeyPrefix + QString::number(*oldest);
    finishBatch(key, QList<ElectrumResult>(findTask(key)->batchSize, QJsonValue(QJsonValue::Null)));
}

void ElectrumClient::handleBatchReply(const QJsonArray& reply,
                                      std::map<qsizetype, ElectrumHistoryItems>& histories) {
    // Element ids are "<batch number>-<index>"; the lowest index names the batch.
    struct Element {
        QString id;
        qsizetype dash = -1;
        qint64 index = -1;
        qsizetype position = 0;
        // Read in place: no text is made for each element of a reply.
        QStringView number() const { return dash < 0 ? QStringView(id) : QStringView(id).left(dash); }
    };
    std::optional<Element> lowest;
    QList<Element> elements;
    for (qsizetype position = 0; position < reply.size(); ++position) {
        const QJsonValue entry = reply.at(position);
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        const QJsonValue idValue = object.value(QStringLiteral("id"));
        if (!idValue.isString())
            continue;
        Element element;
        element.id = idValue.toString();
        const qsizetype dash = element.id.indexOf(QLatin1Char('-'));
        element.dash = dash;
        element.position = position;
        if (dash < 0) {
            element.index = 0;
        } else {
            bool ok = false;
            element.index = QStringView(element.id).mid(dash + 1).toLongLong(&ok);
            if (!ok || element.index < 0)
                continue;
        }
        if (!lowest || element.index < lowest->index)
            lowest = element;
        elements.append(element);
    }
    if (!lowest)
        return;
    const QString key = kBatchKeyPrefix + lowest->number().toString();
    SocketTask* task = findTask(key);
    if (!task || task->batchSize <= 0)
        return;
    QList<ElectrumResult> values(task->batchSize, QJsonValue(QJsonValue::Undefined));
    for (const auto& element : elements) {
        if (element.number() != lowest->number() || element.index >= task->batchSize)
            continue;
        if (const auto decoded = histories.find(element.position); decoded != histories.end()) {
            values[element.index] = std::move(decoded->second);
            continue;
        }
        // A rejected element is null: its error object would otherwise pass for a map result.
        const QJsonValue result = reply.at(element.position).toObject().value(QStringLiteral("result"));
        values[element.index] = result.isUndefined() ? QJsonValue(QJsonValue::Null) : result;
    }
    finishBatch(key, std::move(values));
}

void ElectrumClient::handleNotification(const QString& method, const QJsonArray& params) {
    QString key;
    if (method == kHeadersSubscribe)
        key = kHeadersSubscribe;
    else if (method == kScripthashSubscribe && !params.isEmpty() && params.first().isString())
        key = kScripthashSubscribe + QLatin1Char(':') + params.first().toString();
    else if (method == kTweaksSubscribe && m_tweaksKey)
        key = *m_tweaksKey;
    else
        return;
    SocketTask* task = findTask(key);
    if (!task || !task->subject || params.isEmpty())
        return;
    // A null status (a history that became empty) is delivered too: subscribers only refresh on it.
    task->subject->add(params.last());
}

void ElectrumClient::finish(const QString& key, ElectrumResult data) {
    SocketTask* task = findTask(key);
    if (!task || task->batchSize > 0)
        return;
    if (task->isSubscription) {
        if (task->subject)
            task->subject->add(jsonOf(std::move(data)));
        return;
    }
    if (task->completer) {
        // Whoever did not ask for entries sees the reply as the JSON it was.
        if (!task->keepsHistory)
            data = jsonOf(std::move(data));
        task->completer->complete(std::move(data));
    }
    removeTask(key);
}

void ElectrumClient::finishBatch(const QString& key, QList<ElectrumResult> data) {
    SocketTask* task = findTask(key);
    if (!task || task->batchSize <= 0)
        return;
    if (task->completer) {
        if (!task->keepsHistory) {
            for (ElectrumResult& element : data)
                element = jsonOf(std::move(element));
        }
        task->completer->complete(QJsonValue(QJsonValue::Null), std::move(data));
    }
    removeTask(key);
}

void ElectrumClient::registerTask(const QString& key, SocketTask task) {
    m_tasks[key] = std::move(task);
}

void ElectrumClient::removeTask(const QString& key) {
    m_tasks.erase(key);
}

ElectrumClient::SocketTask* ElectrumClient::findTask(const QString& key) {
    const auto it = m_tasks.find(key);
    return it == m_tasks.end() ? nullptr : &it->second;
}

} // namespace qv
