#include "wallets/bitcoin/payjoin/payjoin_manager.h"

#include "wallets/bitcoin/payjoin/payjoin_persisters.h"
#include "wallets/bitcoin/payjoin/payjoin_receiver_worker.h"
#include "wallets/bitcoin/payjoin/payjoin_sender_worker.h"
#include "wallets/bitcoin/psbt/psbt_utils.h"

#include "core_services/proxy_wrapper.h"

#include "qvcommon/encoding.h"
#include "qvcommon/random.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QThread>

#include <algorithm>

namespace qv::payjoin {
namespace {

const QString kConnectivityError = QStringLiteral("error sending request for url");
// A directory's key configuration is a few hundred bytes: a longer answer is refused unread.
constexpr qint64 kMaxKeysAnswerBytes = 64 * 1024;

QString text(const std::exception& e) {
    return QString::fromStdString(e.what());
}

QByteArray bytes(const qvcommon::Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

std::uint32_t randomBelow(std::uint32_t bound) {
    const auto r = qvcommon::secureRandom(4);
    const std::uint32_t v =
        (std::uint32_t(r[0]) << 24) | (std::uint32_t(r[1]) << 16) | (std::uint32_t(r[2]) << 8) | r[3];
    return v % bound;
}

// What the original pays the wallet.
QString outputAmountFromTx(const QString& txHex, const PayjoinWallet& wallet) {
    const auto tx = qvpayjoin::Tx::parse(qvcommon::fromHex(txHex.toStdString()));
    std::uint64_t sum = 0;
    for (const auto& out : tx.outputs) {
        if (wallet.isMine(bytes(out.script)))
            sum += out.value;
    }
    return QString::number(sum);
}

QString retryLine(int attempt) {
    return QStringLiteral("Retrying initReceiver ") + QString::number(attempt + 1) +
           QStringLiteral(" attempt");
}

HttpHeaders keysHeaders() {
    return {{QStringLiteral("Accept"), QString::fromLatin1(qvcommon::ohttp::kKeysContentType)}};
}

QString connectivityFailure(const QString& url, const QString& reason) {
    return kConnectivityError + QStringLiteral(" (") + url + QStringLiteral("): ") + reason;
}

CandidateInput withoutKey(const btc::UtxoWithPrivateKey& u) {
    return {{QStringLiteral("txHash"), QString::fromStdString(u.utxo.txHash)},
            {QStringLiteral("vout"), u.utxo.vout},
            {QStringLiteral("value"), qint64(u.utxo.value)},
            {QStringLiteral("address"), QString::fromStdString(u.utxo.ownerAddress)},
            {QStringLiteral("script"), bytes(u.utxo.ownerScript)}};
}

} // namespace

PayjoinEndpoints PayjoinEndpoints::defaults() {
    return {{QStringLiteral("https://pj-relay-1.corvane.app"),
             QStringLiteral("https://pj-relay-2.corvane.app"),
             QStringLiteral("https://pj-relay-3.corvane.app")},
            QStringLiteral("https://pj-directory.corvane.app")};
}

// --- sessions ----------------------------------------------------------------------------------------

PayjoinPollerSession::PayjoinPollerSession(PayjoinWorkerBase* worker, QObject* parent)
    : QObject(parent), m_thread(new QThread), m_worker(worker) {
    worker->moveToThread(m_thread);
    // The worker goes with its thread, on its thread.
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread->start();
    QMetaObject::invokeMethod(
        worker, [worker] { worker->start(); }, Qt::QueuedConnection);
}

PayjoinPollerSession::~PayjoinPollerSession() {
    close();
}

void PayjoinPollerSession::close(bool ending) {
    if (!m_closed) {
        m_closed = true;
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        m_worker = nullptr;
    }
    if (ending)
        end({});
}

void PayjoinSessionEnd::finish(const QString& why) {
    if (ended)
        return;
    ended = true;
    failure = why;
    // A waiter may drop the last other reference to this state: nothing here is touched after.
    const auto waiters = std::exchange(m_waiters, {});
    for (const auto waiter : waiters)
        waiter.resume();
}

void PayjoinPollerSession::end(const QString& failure) {
    // The caller may be a waiter's last keeper of the state.
    const auto state = m_end;
    state->finish(failure);
}

void PayjoinPollerSession::answer(const QVariantMap& message) {
    // The worker lives while its thread does, and the thread ends only in close().
    if (m_closed || !m_worker)
        return;
    PayjoinWorkerBase* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, message] { worker->handleMessage(message); }, Qt::QueuedConnection);
}

// --- manager -----------------------------------------------------------------------------------------

PayjoinManager::PayjoinManager(PayjoinStorage storage, PayjoinWallet& wallet, PayjoinEndpoints endpoints,
                               QObject* parent)
    : QObject(parent), m_storage(std::move(storage)), m_wallet(wallet), m_endpoints(std::move(endpoints)),
      m_print([](const QString& line) { qInfo().noquote() << line; }) {}

PayjoinManager::~PayjoinManager() {
    cleanupSessions();
}

void PayjoinManager::print(const QString& line) const {
    m_print(line);
}

std::optional<qvpayjoin::Network> PayjoinManager::network() const {
    return qvpayjoin::networkByName(m_wallet.payjoinNetwork().toStdString());
}

bool PayjoinManager::isAvailable() const {
    return network().has_value() && m_endpoints.relays.size() == 3;
}

QCoro::Task<void> PayjoinManager::initPayjoin() {
    initLogging();
    if (!m_libraryReady) {
        if (!isAvailable())
            throw std::runtime_error("failed to initialize payjoin");
        m_libraryReady = true;
    }
    co_return;
}

void PayjoinManager::initLogging() {
    m_logOpen = false;
    m_logFile.reset();
    try {
        const QString dir = m_wallet.walletDirectory();
        QDir().mkpath(dir);
        auto file = std::make_unique<QFile>(QDir(dir).filePath(QStringLiteral("payjoin.log")));
        if (!file->open(QIODevice::Append | QIODevice::Text))
            qWarning().noquote() << "payjoin log cannot be opened: " + file->errorString();
        else
            m_logFile = std::move(file);
    } catch (const std::exception& e) {
        qWarning().noquote() << "payjoin log cannot be opened: " + text(e);
    }
    m_logOpen = true;
}

void PayjoinManager::writePayjoinLog(const QString& line) {
    if (!m_logOpen)
        return;
    emit logLine(line);
    if (m_logFile) {
        // Best effort: a failed append is reported and the session goes on.
        if (m_logFile->write((line + QLatin1Char('\n')).toUtf8()) < 0 || !m_logFile->flush())
            qWarning().noquote() << "payjoin log cannot be written: " + m_logFile->errorString();
    }
}

QString PayjoinManager::randomRelay() const {
    return m_endpoints.relays.at(int(randomBelow(std::uint32_t(m_endpoints.relays.size()))));
}

QCoro::Task<qvpayjoin::Receiver> PayjoinManager::initReceiver(QString address, int attempt) {
    for (;; ++attempt) {
        if (attempt > 0)
            writePayjoinLog(retryLine(attempt));
        QString failure;
        try {
            const auto net = network();
            if (!net)
                throw std::runtime_error("payjoin is not available on this network");
            const QString url = QString::fromStdString(
                qvpayjoin::ohttpKeysUrl(randomRelay().toStdString(), m_endpoints.directory.toStdString()));
            HttpResponse response;
            // Built before the co_await: g++ 12 cannot keep a string literal's array across a suspension.
            const HttpHeaders accept = keysHeaders();
            std::optional<QString> transportFailure;
            try {
                response = co_await ProxyWrapper::instance().get(QUrl(url), kMaxKeysAnswerBytes, accept);
            } catch (const std::exception& e) {
                transportFailure = text(e);
            }
            if (transportFailure)
                throw std::runtime_error(connectivityFailure(url, *transportFailure).toStdString());
            const auto keys =
                qvpayjoin::parseOhttpKeys(qvcommon::Bytes(response.body.begin(), response.body.end()));
            // No expiry of our own: the library's default.
            const auto created =
                qvpayjoin::Receiver::create(address.toStdString(), m_endpoints.directory.toStdString(), keys,
                                            *net, std::uint64_t(QDateTime::currentSecsSinceEpoch()));
            PayjoinReceiverPersister persister;
            const qvpayjoin::Receiver receiver = persister.load(persister.save(created));
            m_storage.insertReceiverSession(QString::fromStdString(receiver.id()),
                                            QString::fromStdString(receiver.toJson()), m_wallet.walletId());
            co_return receiver;
        } catch (const std::exception& e) {
            failure = text(e);
        }
        writePayjoinLog(failure);
        // Connectivity failures are tried six times in all, at once; anything else goes to the caller.
        if (!failure.contains(kConnectivityError) || attempt >= 5)
            throw std::runtime_error(failure.toStdString());
    }
}

QCoro::Task<qvpayjoin::Receiver> PayjoinManager::getUnusedReceiver(QString address) {
    const auto stored = m_storage.getUnusedActiveReceiverSession(m_wallet.walletId());
    if (stored)
        co_return qvpayjoin::Receiver::fromJson(stored->receiver->toStdString());
    co_return co_await initReceiver(address);
}

PayjoinPollerSession* PayjoinManager::start(const QString& key, PayjoinWorkerBase* worker) {
    // One worker per key: a session started again replaces (and ends) the one before.
    if (const auto it = m_sessions.find(key); it != m_sessions.end())
        cleanupSession(key);
    auto* session = new PayjoinPollerSession(worker, this);
    m_sessions[key] = session;
    return session;
}

QCoro::Task<void> PayjoinManager::waitFor(std::shared_ptr<PayjoinSessionEnd> end) {
    co_await end->wait();
    if (!end->failure.isEmpty())
        throw PayjoinSessionError(end->failure);
}

QCoro::Task<void> PayjoinManager::spawnReceiver(qvpayjoin::Receiver receiver) {
    const QString id = QString::fromStdString(receiver.id());
    auto* worker = new PayjoinReceiverWorker(QString::fromStdString(receiver.toJson()), m_endpoints.relays);
    QPointer<PayjoinPollerSession> session = start(id, worker);
    connect(worker, &PayjoinWorkerBase::message, session,
            [this, id, session](const QVariantMap& message) { onReceiverMessage(id, session, message); });
    co_await waitFor(session->endState());
}

qvpayjoin::Sender PayjoinManager::initSender(const QString& uri, const QString& originalPsbt,
                                             double feeRate) {
    try {
        const auto net = network();
        if (!net)
            throw std::runtime_error("payjoin is not available on this network");
        // The library takes satoshis per 1000 weight units.
        const auto minFeeRate = std::uint64_t(std::llround(feeRate * 250.0));
        const auto created =
            qvpayjoin::Sender::create(originalPsbt.toStdString(), uri.toStdString(), minFeeRate, *net);
        PayjoinSenderPersister persister;
        return persister.load(persister.save(created));
    } catch (const std::exception& e) {
        throw PayjoinSenderInitException(QStringLiteral("Error initializing Payjoin Sender: ") + text(e));
    }
}

QCoro::Task<void> PayjoinManager::spawnNewSender(QString amount, QString uri, qvpayjoin::Sender sender) {
    Q_UNUSED(uri);
    const QString pj = QString::fromStdString(sender.endpoint());
    m_storage.insertSenderSession(QString::fromStdString(sender.toJson()), pj, m_wallet.walletId(), amount);
    co_await spawnSender(pj, std::move(sender));
}

QCoro::Task<void> PayjoinManager::spawnSender(QString pj, qvpayjoin::Sender sender) {
    const QString json = QString::fromStdString(sender.toJson());
    auto* worker = new PayjoinSenderWorker(json, pj, m_endpoints.relays);
    QPointer<PayjoinPollerSession> session = start(pj, worker);
    session->senderJson = json;
    connect(worker, &PayjoinWorkerBase::message, session,
            [this, pj, session](const QVariantMap& message) { onSenderMessage(pj, session, message); });
    co_await waitFor(session->endState());
}

QCoro::Task<void> PayjoinManager::resumeSessions() {
    initLogging();
    std::vector<QCoro::Task<void>> running;
    for (const auto& [key, record] : m_storage.readAllOpenSessions(m_wallet.walletId())) {
        try {
            if (!record.sender) {
                auto receiver =
                    qvpayjoin::Receiver::fromJson(record.receiver.value_or(QString()).toStdString());
                const QString id = QString::fromStdString(receiver.id());
                if (isRunning(id))
                    continue; // already polling: it keeps going
                print(QStringLiteral("Resuming Payjoin Receiver Session ") + id);
                running.push_back(spawnReceiver(std::move(receiver)));
            } else {
                const QString pj = record.pjUri.value_or(QString());
                if (isRunning(pj))
                    continue;
                print(QStringLiteral("Resuming Payjoin Sender Session ") + pj);
                auto sender = qvpayjoin::Sender::fromJson(record.sender->toStdString());
                running.push_back(spawnSender(pj, std::move(sender)));
            }
        } catch (const qvpayjoin::PayjoinError& e) {
            if (e.kind() != qvpayjoin::ErrorKind::Deserialization)
                throw;
            m_storage.markOutdated(key);
        }
    }
    print(QStringLiteral("Resumed ") + QString::number(running.size()) + QStringLiteral(" Payjoin Sessions"));
    for (auto& task : running) {
        try {
            co_await std::move(task);
        } catch (const std::exception&) {
            // Each session's failure is its own and is recorded; the others go on.
        }
    }
}

void PayjoinManager::cleanupSession(const QString& key, bool ending) {
    const auto it = m_sessions.find(key);
    if (it == m_sessions.end())
        return;
    writePayjoinLog(QStringLiteral("Cleaning ") + key);
    QPointer<PayjoinPollerSession> session = it->second;
    m_sessions.erase(it);
    if (session) {
        session->close(ending);
        session->deleteLater();
    }
}

void PayjoinManager::cleanupSessions() {
    std::vector<QString> keys;
    for (const auto& [key, session] : m_sessions)
        keys.push_back(key);
    for (const auto& key : keys)
        cleanupSession(key);
    m_logOpen = false;
    m_logFile.reset();
}

// --- handlers ----------------------------------------------------------------------------------------

QCoro::Task<void> PayjoinManager::onReceiverMessage(QString id, QPointer<PayjoinPollerSession> session,
                                                    QVariantMap message) {
    const QString prefix = QStringLiteral("Receiver(") + id + QStringLiteral(") ");
    // Held here: the session object may be gone by the time this handler has recorded its outcome.
    const auto end = session ? session->endState() : nullptr;
    if (message.contains(QStringLiteral("error"))) {
        const QString kind = message.value(QStringLiteral("error")).toString();
        const QString text = message.value(QStringLiteral("message")).toString();
        cleanupSession(id, false);
        writePayjoinLog(QStringLiteral("[ERROR] ") + prefix + kind + QLatin1Char('(') + text +
                        QLatin1Char(')'));
        try {
            if (kind == QLatin1String(kUnrecoverableError))
                m_storage.markReceiverSessionUnrecoverable(id, text);
        } catch (const std::exception& e) {
            writePayjoinLog(QStringLiteral("[ERROR] ") + prefix + QString::fromStdString(e.what()));
        }
        // A recoverable failure keeps the record as it is; the next resume starts it again.
        if (end)
            end->finish({});
        co_return;
    }
    const auto type = PayjoinReceiverRequestTypes(message.value(QStringLiteral("type")).toInt());
    const QString requestId = message.value(QStringLiteral("requestId")).toString();
    const auto reply = [&](const QVariant& result) {
        const QVariantMap answer{{QStringLiteral("requestId"), requestId},
                                 {QStringLiteral("result"), result}};
        if (m_answerObserver)
            m_answerObserver(answer);
        if (session)
            session->answer(answer);
    };
    try {
        switch (type) {
        case PayjoinReceiverRequestTypes::processOriginalTx:
            if (session)
                session->amount =
                    outputAmountFromTx(message.value(QStringLiteral("tx")).toString(), m_wallet);
            break;
        case PayjoinReceiverRequestTypes::proposalSent: {
            const QString psbt = message.value(QStringLiteral("psbt")).toString();
            const QString amount = session ? session->amount : QStringLiteral("0");
            // The session ends once the payment is recorded, so that its waiter finds it.
            cleanupSession(id, false);
            writePayjoinLog(prefix + QStringLiteral("PayjoinReceiverRequestTypes.proposalSent: ") + psbt);
            m_storage.markReceiverSessionComplete(id, btc::getTxIdFromPsbtV0(psbt), amount);
            break;
        }
        case PayjoinReceiverRequestTypes::getCandidateInputs: {
            auto candidates = co_await m_wallet.getUtxoWithPrivateKeys(true);
            if (candidates.empty()) {
                co_await m_wallet.updateAllUnspents();
                candidates = co_await m_wallet.getUtxoWithPrivateKeys(true);
            }
            // Fisher-Yates with the secure generator: which coin is offered first must not be guessable.
            for (std::size_t i = candidates.size(); i > 1; --i)
                std::swap(candidates[i - 1], candidates[randomBelow(std::uint32_t(i))]);
            QVariantList list;
            for (const auto& c : candidates)
                list << withoutKey(c);
            if (session)
                session->candidates = std::move(candidates);
            reply(list);
            break;
        }
        case PayjoinReceiverRequestTypes::checkIsOwned: {
            m_storage.markReceiverSessionInProgress(id);
            // The receive page shows a fresh endpoint for the next payer.
            [](PayjoinWallet& wallet) -> QCoro::Task<void> {
                try {
                    co_await wallet.newPayjoinReceiver();
                } catch (const std::exception& e) {
                    qWarning().noquote()
                        << "new payjoin receiver failed: " + QString::fromStdString(e.what());
                }
            }(m_wallet);
            reply(m_wallet.isMine(message.value(QStringLiteral("input_script")).toByteArray()));
            break;
        }
        case PayjoinReceiverRequestTypes::checkIsReceiverOutput:
            reply(m_wallet.isMine(message.value(QStringLiteral("output_script")).toByteArray()));
            break;
        case PayjoinReceiverRequestTypes::processPsbt: {
            const QString psbt = message.value(QStringLiteral("psbt")).toString();
            writePayjoinLog(prefix + QStringLiteral("PayjoinReceiverRequestTypes.processPsbt: ") + psbt);
            auto candidates = session ? session->candidates : std::vector<btc::UtxoWithPrivateKey>{};
            reply(co_await m_wallet.signPsbt(psbt, std::move(candidates)));
            break;
        }
        }
    } catch (const std::exception& e) {
        const QString error = text(e);
        // The session fails with the error once it is recorded, not before.
        cleanupSession(id, false);
        writePayjoinLog(QStringLiteral("[ERROR] ") + prefix + error);
        try {
            m_storage.markReceiverSessionUnrecoverable(id, error);
        } catch (const std::exception& e) {
            writePayjoinLog(QStringLiteral("[ERROR] ") + prefix +
                            QStringLiteral("cannot record the failure: ") + text(e));
        }
        if (end)
            end->finish(error);
        co_return;
    }
    if (type == PayjoinReceiverRequestTypes::proposalSent && end)
        end->finish({});
}

QCoro::Task<void> PayjoinManager::fallBack(QString pj, QString senderJson, QString reason) {
    // The user was told the payment went out: when no payjoin happens, the signed original does.
    try {
        const auto sender = qvpayjoin::Sender::fromJson(senderJson.toStdString());
        const QString txId = co_await m_wallet.commitPsbt(QString::fromStdString(sender.originalBase64()));
        writePayjoinLog(QStringLiteral("Sender(") + pj + QStringLiteral(") fallback broadcast: ") + txId);
        m_storage.markSenderSessionFellBack(pj, reason, txId);
    } catch (const std::exception& e) {
        writePayjoinLog(QStringLiteral("[ERROR] Sender(") + pj + QStringLiteral(") ") + text(e));
        try {
            m_storage.markSenderSessionUnrecoverable(
                pj, reason + QStringLiteral("; broadcasting the original failed too: ") + text(e));
        } catch (const std::exception& recordFailure) {
            writePayjoinLog(QStringLiteral("[ERROR] Sender(") + pj +
                            QStringLiteral(") cannot record the failure: ") + text(recordFailure));
        }
    }
}

QCoro::Task<void> PayjoinManager::onSenderMessage(QString pj, QPointer<PayjoinPollerSession> session,
                                                  QVariantMap message) {
    const QString prefix = QStringLiteral("Sender(") + pj + QStringLiteral(") ");
    const QString senderJson = session ? session->senderJson : QString();
    // The session ends only once the payment or its fallback is recorded; the session object may be
    // gone by then.
    const auto end = session ? session->endState() : nullptr;
    if (message.contains(QStringLiteral("error"))) {
        const QString kind = message.value(QStringLiteral("error")).toString();
        const QString text = message.value(QStringLiteral("message")).toString();
        cleanupSession(pj, false);
        writePayjoinLog(QStringLiteral("[ERROR] ") + prefix + kind + QLatin1Char('(') + text +
                        QLatin1Char(')'));
        if (kind == QLatin1String(kUnrecoverableError))
            co_await fallBack(pj, senderJson, text);
        if (end)
            end->finish({});
        co_return;
    }
    const auto type = PayjoinSenderRequestTypes(message.value(QStringLiteral("type")).toInt());
    if (type == PayjoinSenderRequestTypes::requestPosted) {
        writePayjoinLog(QStringLiteral("Sender(") + pj +
                        QStringLiteral(") PayjoinSenderRequestTypes.requestPosted"));
        co_return;
    }
    std::optional<QString> failure;
    try {
        const QString proposal = message.value(QStringLiteral("psbt")).toString();
        writePayjoinLog(QStringLiteral("Sender(") + pj +
                        QStringLiteral(") PayjoinSenderRequestTypes.psbtToSign"));
        writePayjoinLog(prefix + QStringLiteral("proposedPSBT: ") + proposal);
        const QString finalized =
            co_await m_wallet.signPsbt(proposal, co_await m_wallet.getUtxoWithPrivateKeys(false));
        writePayjoinLog(prefix + QStringLiteral("finalizedPsbt: ") + finalized);
        const QString expected = btc::getTxIdFromPsbtV0(finalized);
        writePayjoinLog(prefix + QStringLiteral("expected: ") + expected);
        cleanupSession(pj, false);
        // Recorded only once the node took it: a failed broadcast is not a payment.
        const QString accepted = co_await m_wallet.commitPsbt(finalized);
        m_storage.markSenderSessionComplete(pj, accepted);
    } catch (const std::exception& e) {
        failure = text(e);
    }
    if (failure) {
        writePayjoinLog(QStringLiteral("[ERROR] ") + prefix + *failure);
        cleanupSession(pj, false);
        co_await fallBack(pj, senderJson, *failure);
    }
    if (end)
        end->finish({});
}

} // namespace qv::payjoin
