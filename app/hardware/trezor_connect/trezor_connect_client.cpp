#include "hardware/trezor_connect/trezor_connect_client.h"

#include "core_services/one_shot.h"
#include "core_services/print_v.h"

#include <QDateTime>
#include <QJsonDocument>

namespace qv::trezorconnect {

namespace {

qint64 wallClock() {
    return QDateTime::currentMSecsSinceEpoch();
}

// One waiting request's outcome, filled by its handler or its failure.
struct Pending {
    OneShot done;
    std::optional<QJsonValue> payload;
    std::exception_ptr error;
};

std::exception_ptr connectError(const QString& text) {
    return std::make_exception_ptr(TrezorConnectException(text));
}

std::optional<QJsonValue> outcome(const std::shared_ptr<Pending>& pending) {
    if (pending->error)
        std::rethrow_exception(pending->error);
    return pending->payload;
}

QString timeLimitText(std::chrono::milliseconds limit) {
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    return seconds % 60 == 0
               ? QStringLiteral("Trezor Connect did not answer within %1 minutes").arg(seconds / 60)
               : QStringLiteral("Trezor Connect did not answer within %1 seconds").arg(seconds);
}

} // namespace

TrezorConnectClient::TrezorConnectClient(TrezorConnectSettings settings, UrlOpener opener,
                                         reactive::Scheduler* scheduler, Clock clock)
    : m_settings(std::move(settings)), m_opener(std::move(opener)), m_scheduler(scheduler),
      m_clock(clock ? std::move(clock) : Clock(wallClock)) {}

TrezorConnectClient::~TrezorConnectClient() {
    cancelAll();
}

QString TrezorConnectClient::registerCallback(Handler handler, Failure failure) {
    m_lastId = std::max(m_clock(), m_lastId + 1);
    const QString id = QString::number(m_lastId);
    m_callbacks[id] = Entry{std::move(handler), std::move(failure)};
    if (m_scheduler != nullptr) {
        const std::weak_ptr<int> alive = m_alive;
        const QString text = timeLimitText(m_settings.timeLimit);
        m_scheduler->schedule(m_settings.timeLimit, [this, alive, id, text] {
            if (!alive.expired())
                fail(id, connectError(text));
        });
    }
    return id;
}

QString TrezorConnectClient::getDeeplink(const QString& method, const QByteArray& paramsJson,
                                         const QString& callback) const {
    return deeplinkBase(m_settings.environment, m_settings.endpoints) + QStringLiteral("?method=") + method +
           QStringLiteral("&params=") + formEscape(QString::fromUtf8(paramsJson)) +
           QStringLiteral("&callback=") + formEscape(callback) + QStringLiteral("&appName=") +
           formEscape(m_settings.appName);
}

bool TrezorConnectClient::launchDeeplink(Handler handler, const QString& method, const QByteArray& paramsJson,
                                         Failure failure, QString* id) {
    const QString requestId = registerCallback(std::move(handler), std::move(failure));
    if (id != nullptr)
        *id = requestId;
    const QString callback = m_settings.callbackUri + QStringLiteral("?id=") + requestId;
    const QUrl link(getDeeplink(method, paramsJson, callback), QUrl::StrictMode);
    // The answer is not awaited: a link that does not open ends at the time limit.
    return m_opener ? m_opener(link) : false;
}

QCoro::Task<std::optional<QJsonValue>> TrezorConnectClient::request(QString method, QJsonObject params) {
    QByteArray json = QJsonDocument(params).toJson(QJsonDocument::Compact);
    co_return co_await requestJson(std::move(method), std::move(json));
}

QCoro::Task<std::optional<QJsonValue>> TrezorConnectClient::requestJson(QString method,
                                                                        QByteArray paramsJson) {
    auto pending = std::make_shared<Pending>();
    std::weak_ptr<Pending> weak = pending;
    Handler handler = [weak](const QUrl& link) {
        const QJsonValue payload = readCallbackPayload(link);
        if (const std::shared_ptr<Pending> p = weak.lock()) {
            p->payload = payload;
            p->done.fire();
        }
    };
    Failure failure = [weak](std::exception_ptr error) {
        if (const std::shared_ptr<Pending> p = weak.lock()) {
            p->error = std::move(error);
            p->done.fire();
        }
    };
    launchDeeplink(std::move(handler), method, paramsJson, std::move(failure));
    (void)co_await pending->done.wait(std::chrono::milliseconds(-1));
    co_return outcome(pending);
}

bool TrezorConnectClient::deliverCallback(const QString& id, const QUrl& link) {
    const auto it = m_callbacks.find(id);
    if (it == m_callbacks.end()) {
        printV(QStringLiteral("Dropped a Trezor Connect callback for no waiting request (id %1)").arg(id));
        return false;
    }
    Entry entry = std::move(it->second);
    m_callbacks.erase(it);
    try {
        entry.handler(link);
    } catch (...) {
        if (entry.failure)
            entry.failure(std::current_exception());
        printV(QStringLiteral("A Trezor Connect request failed: ") + describeError(std::current_exception()),
               {}, LogLevel::error);
    }
    return true;
}

void TrezorConnectClient::fail(const QString& id, std::exception_ptr error) {
    const auto it = m_callbacks.find(id);
    if (it == m_callbacks.end())
        return;
    Entry entry = std::move(it->second);
    m_callbacks.erase(it);
    if (entry.failure)
        entry.failure(std::move(error));
}

void TrezorConnectClient::cancel(const QString& id) {
    fail(id, connectError(QStringLiteral("The Trezor Connect request was cancelled")));
}

void TrezorConnectClient::cancelAll() {
    for (const QString& id : waitingIds())
        cancel(id);
}

QStringList TrezorConnectClient::waitingIds() const {
    QStringList ids;
    for (const auto& [id, entry] : m_callbacks)
        ids.append(id);
    return ids;
}

} // namespace qv::trezorconnect
