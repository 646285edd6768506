#include "wallets/bitcoin/silent_payments/silent_payment_scan_worker.h"

#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "wallets/bitcoin/electrum/electrum_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace qv {

namespace {

// The worker's view of the built-in Tor as it was when the scan started: the worker shares no object
// with the engine's thread.
class TorRoute final : public QovaTorInstance {
public:
    explicit TorRoute(int port) : m_port(port) {}
    int port() const override { return m_port; }
    bool started() const override { return true; }
    bool bootstrapped() const override { return true; }
    bool enabled() const override { return true; }
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    QString className() const override { return QStringLiteral("TorRoute"); }

private:
    int m_port;
};

class ScanStopped : public std::runtime_error {
public:
    ScanStopped() : std::runtime_error("scan stopped") {}
};

bool isProgress(const ScanSyncResponse& r) {
    return r.kind == ScanSyncResponse::Kind::startingScan || r.kind == ScanSyncResponse::Kind::syncing;
}

QString joined(const QList<int>& values) {
    QStringList texts;
    for (const int v : values)
        texts.append(QString::number(v));
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

SilentPaymentScanWorker::SilentPaymentScanWorker(ScanData data, SilentPaymentScanSession::ScanFunction scan,
                                                 std::shared_ptr<std::atomic<bool>> stopped)
    : m_data(std::move(data)), m_scan(std::move(scan)), m_stopped(std::move(stopped)) {}

SilentPaymentScanWorker::~SilentPaymentScanWorker() {
    *m_alive = false;
    m_subject.reset();
    if (m_client)
        m_client->close();
}

void SilentPaymentScanWorker::start() {
    connectAndScan();
}

void SilentPaymentScanWorker::stop() {
    m_queue.clear();
    m_subject.reset();
    if (m_client)
        m_client->close();
    // The thread ends only after the connect has given up and freed its socket, or the block date's
    // request was aborted and its look-up unwound, at a later loop turn: a thread that ends first leaves
    // those frames suspended for good.
    abortDateLookup();
    if (!m_connecting && !m_dateLookup)
        finish();
}

void SilentPaymentScanWorker::abortDateLookup() {
    if (!m_dateLookup)
        return;
    for (QNetworkReply* reply : m_dateLookup->findChildren<QNetworkReply*>())
        reply->abort();
}

QCoro::Task<> SilentPaymentScanWorker::connectAndScan() {
    const auto alive = m_alive;
    try {
        if (m_data.torSocksPort)
            setSharedTorInstance(std::make_shared<TorRoute>(*m_data.torSocksPort));
        else
            setSharedTorInstance(std::make_shared<QovaTorDisabled>());
        const QUrl uri = m_data.node ? m_data.node->uri : QUrl(QLatin1String(defaultScanServer));
        m_client = std::make_unique<ElectrumClient>();
        m_client->connectTimeout = m_data.connectTimeout;
        m_client->keepAlivePeriod = m_data.pingInterval;
        m_client->onConnectionStatusChange = [this, alive](ConnectionStatus status) {
            if (status != ConnectionStatus::disconnected && status != ConnectionStatus::failed)
                return;
            // Not from inside the client's own call.
            QMetaObject::invokeMethod(
                this,
                [this, alive] {
                    if (*alive && m_client && !m_client->isConnected())
                        fail(QStringLiteral("connection lost"));
                },
                Qt::QueuedConnection);
        };
        m_connecting = true;
        co_await m_client->connectToUri(uri, false);
        if (!*alive)
            co_return;
        m_connecting = false;
        if (stopped()) {
            finish();
            co_return;
        }
        if (m_finished)
            co_return;
        if (!m_client->isConnected())
            throw std::runtime_error("could not connect to " + uri.toString().toStdString());
        log(QStringLiteral("connected to ") + uri.toString());

        QStringList spendKeys;
        for (const ScanReceiver& r : m_data.receivers)
            spendKeys.append(r.receiver.BSpend);
        log(QStringLiteral("receivers: spend keys: [%1], network: %2, labels: %3")
                .arg(spendKeys.join(QStringLiteral(", ")), QString::fromUtf8(m_data.network->name),
                     joined(m_data.labelIndexes)));

        if (m_data.isRescan()) {
            m_pendingHeights = m_data.rescanHeights;
            scanNext();
        } else {
            beginScan(m_data.height, m_data.doSingleScan);
        }
    } catch (const std::exception& e) {
        if (*alive) {
            m_connecting = false;
            fail(QString::fromUtf8(e.what()));
        }
    }
}

void SilentPaymentScanWorker::scanNext() {
    if (m_pendingHeights.isEmpty()) {
        finish();
        return;
    }
    const int height = m_pendingHeights.takeFirst();
    log(QStringLiteral("rescanning from height: %1").arg(height));
    beginScan(height, true);
}

void SilentPaymentScanWorker::beginScan(int height, bool single) {
    m_queue.clear();
    m_reachedAtResubscribe.reset();
    const auto stoppedFlag = m_stopped;
    auto scan = [this, stoppedFlag](const QList<QStringList>& outputs, const QString& tweak,
                                    const Receiver& receiver) {
        // A killed scan gives up within one transaction.
        if (stoppedFlag->load())
            throw ScanStopped();
        return m_scan(outputs, tweak, receiver);
    };
    // The date is looked up after the message, once, where the network may be asked.
    auto date = [this](int block) {
        m_dateHeight = block;
        return QDateTime();
    };
    m_session.emplace(height, m_data.chainTip, single, m_data.isRescan(), m_data.receivers, *m_data.network,
                      std::move(scan), std::move(date));
    const auto step = m_session->start();
    for (const QString& line : step.log)
        log(line);
    for (const auto& r : step.responses)
        post(r);
    if (!subscribe(height, m_session->initialCount()))
        fail(QStringLiteral("the tweak subscription could not be made"));
}

bool SilentPaymentScanWorker::subscribe(int height, int count) {
    auto subject = m_client ? m_client->tweaksSubscribe(height, count, m_data.isRescan()) : nullptr;
    if (!subject)
        return false;
    m_subject = subject;
    const auto alive = m_alive;
    subject->listen([this, alive, raw = subject.get()](const QJsonValue& message) {
        if (*alive && m_subject.get() == raw)
            enqueue(message);
    });
    return true;
}

void SilentPaymentScanWorker::enqueue(const QJsonValue& message) {
    if (m_finished || stopped())
        return;
    m_queue.push_back(message);
    if (!m_draining)
        drain();
}

// Messages are handled one after another, each to its end (block date included), so that what is
// posted keeps the server's order.
QCoro::Task<> SilentPaymentScanWorker::drain() {
    m_draining = true;
    const auto alive = m_alive;
    while (!m_queue.empty() && !m_finished && !stopped()) {
        const QJsonValue message = m_queue.front();
        m_queue.pop_front();
        if (message.isNull() || message.isUndefined()) {
            fail(QStringLiteral("the server refused the tweak subscription"));
            break;
        }
        m_dateHeight.reset();
        auto step = m_session->handle(message);
        for (const QString& line : step.log)
            log(line);
        if (stopped())
            break;
        for (const auto& r : step.responses) {
            if (isProgress(r))
                post(r);
        }
        if (!step.found.isEmpty()) {
            // Not a conditional expression: g++ 12 destroys the awaited value's temporaries twice there.
            QDateTime date = QDateTime::currentDateTimeUtc();
            if (m_dateHeight)
                date = co_await blockDate(*m_dateHeight);
            if (!*alive)
                co_return;
            if (m_finished) {
                emit done(); // an end that waited for the look-up
                co_return;
            }
            if (stopped()) {
                finish(); // a stop that waited for the look-up
                co_return;
            }
            for (auto& found : step.found)
                found.date = date;
            emit transactionsFound(step.found);
        }
        for (const auto& r : step.responses) {
            if (!isProgress(r))
                post(r);
        }
        if (step.resubscribe) {
            const auto [next, count] = *step.resubscribe;
            const int reached = m_session->blockReached();
            if (m_reachedAtResubscribe == reached) {
                fail(QStringLiteral("no further tweak data from height %1").arg(next));
                break;
            }
            m_reachedAtResubscribe = reached;
            if (!subscribe(next, count)) {
                fail(QStringLiteral("the tweak subscription could not be made"));
                break;
            }
        }
        if (step.ended) {
            if (m_data.isRescan())
                scanNext();
            else
                finish();
        }
    }
    if (*alive)
        m_draining = false;
}

QCoro::Task<QDateTime> SilentPaymentScanWorker::blockDate(int height) {
    if (*m_data.network != btc::bitcoinMainnet())
        co_return QDateTime::currentDateTimeUtc();
    const auto alive = m_alive;
    try {
        QString base = m_data.blockExplorer.toString();
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        auto client = ProxyWrapper::instance().getHttpIOClient();
        m_dateLookup = &client->manager();
        struct Done {
            std::shared_ptr<bool> alive;
            QNetworkAccessManager** lookup;
            ~Done() {
                if (*alive)
                    *lookup = nullptr;
            }
        } done{alive, &m_dateLookup};
        const auto get = [&](const QString& path) {
            // A block's summary is small: a longer answer is refused unread.
            constexpr qint64 kMaxExplorerAnswerBytes = 1024 * 1024;
            return ProxyWrapper::make(*client, {}, RequestMethod::get, QUrl(base + path),
                                      kMaxExplorerAnswerBytes, std::nullopt, m_data.explorerTimeout);
        };
        const HttpResponse hashAnswer = co_await get(QStringLiteral("/api/block-height/%1").arg(height));
        if (!*alive)
            co_return QDateTime();
        const QString hash = hashAnswer.text().trimmed();
        if (hashAnswer.statusCode != 200 || hash.isEmpty())
            throw std::runtime_error("no block hash for height " + std::to_string(height));
        const HttpResponse block = co_await get(QStringLiteral("/api/block/") + hash);
        if (!*alive)
            co_return QDateTime();
        const QJsonValue timestamp =
            QJsonDocument::fromJson(block.body).object().value(QStringLiteral("timestamp"));
        if (block.statusCode != 200 || block.body.isEmpty() || !timestamp.isDouble())
            throw std::runtime_error("no block time for " + hash.toStdString());
        co_return QDateTime::fromSecsSinceEpoch(timestamp.toInteger(), Qt::UTC);
    } catch (const std::exception& e) {
        if (!*alive)
            co_return QDateTime();
        log(QStringLiteral("block date of %1 from the table: %2")
                .arg(height)
                .arg(QString::fromUtf8(e.what())));
    }
    co_return getDateByBitcoinHeight(height).toUTC();
}

void SilentPaymentScanWorker::fail(const QString& error) {
    if (m_finished)
        return;
    log(QStringLiteral("Error in _handleScanSilentPayments: ") + error);
    if (!m_data.isRescan())
        post({m_data.height, ScanSyncResponse::Kind::lostConnection, 0, 0});
    finish();
}

void SilentPaymentScanWorker::finish() {
    if (m_finished)
        return;
    m_finished = true;
    m_queue.clear();
    m_subject.reset();
    if (m_client)
        m_client->close();
    // As for a stop: the thread ends once the block date's look-up has unwound (drain tells then).
    if (m_dateLookup) {
        abortDateLookup();
        return;
    }
    emit done();
}

void SilentPaymentScanWorker::post(const ScanSyncResponse& response) {
    if (!stopped())
        emit syncResponse(response);
}

void SilentPaymentScanWorker::log(const QString& text) const {
    try {
        printV(QStringLiteral("[Scanning] ") + text, m_data.debugLogPath);
    } catch (const std::exception&) {
        // The console line is out; a log file that cannot be written does not stop a scan.
    }
}

// ---- the engine's handle ----

ScanWorker::ScanWorker(ScanData data, SilentPaymentScanSession::ScanFunction scan, QObject* parent)
    : QObject(parent) {
    auto* thread = new QThread;
    auto* worker = new SilentPaymentScanWorker(std::move(data), std::move(scan), m_stopped);
    worker->moveToThread(thread);
    m_thread = thread;
    connect(
        worker, &SilentPaymentScanWorker::syncResponse, this,
        [this](const ScanSyncResponse& r) {
            if (!m_killed)
                emit syncResponse(r);
        },
        Qt::QueuedConnection);
    connect(
        worker, &SilentPaymentScanWorker::transactionsFound, this,
        [this](const QList<FoundSilentPaymentTransaction>& found) {
            if (!m_killed)
                emit transactionsFound(found);
        },
        Qt::QueuedConnection);
    connect(worker, &SilentPaymentScanWorker::done, thread, &QThread::quit, Qt::DirectConnection);
    connect(this, &ScanWorker::stopRequested, worker, &SilentPaymentScanWorker::stop, Qt::QueuedConnection);
    connect(thread, &QThread::started, worker, &SilentPaymentScanWorker::start);
    // The worker goes on its own thread as it ends, before that thread's last round of deferred
    // deletions: the sockets its client drops are handed to deleteLater, which a deletion made in that
    // round leaves undone for good. The thread object goes afterwards, on ours.
    connect(
        thread, &QThread::finished, thread, [worker] { delete worker; }, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this] {
        if (!m_killed)
            emit finished();
    });
    thread->setObjectName(QStringLiteral("silent-payment-scan"));
    thread->start();
}

ScanWorker::~ScanWorker() {
    kill();
}

void ScanWorker::kill() {
    if (m_killed)
        return;
    m_killed = true;
    m_stopped->store(true);
    // Not a quit of the thread: the worker first lets go of what it waits for.
    emit stopRequested();
}

bool ScanWorker::isRunning() const {
    return m_thread && m_thread->isRunning();
}

} // namespace qv
