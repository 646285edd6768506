#include "app_core/sync_daemon.h"

#include "app_core/exception_handler.h"
#include "core_services/print_v.h"

#include <atomic_file/atomic_file.h>
#include <channels/method_channel.h>
#include <qvcommon/random.h>

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/types.h>
#include <unistd.h>

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

QDateTime fromMillis(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QString dateText(const QDateTime& time) {
    return ExceptionHandler::formatDate(time);
}

std::optional<qint64> optionalInt(const QJsonObject& json, const QString& key) {
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v.toInteger();
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1").arg(path).toStdString());
    return QString::fromUtf8(file.readAll());
}

QString currentHeartbeat() {
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

// Linux only: elsewhere no process is ever recognised, so none is ever signalled.
QString executableOf(const QString& procEntry) {
    return QFileInfo(procEntry + QStringLiteral("/exe")).symLinkTarget();
}

bool isOurProgram(pid_t pid) {
    const QString ours = executableOf(QStringLiteral("/proc/self"));
    return !ours.isEmpty() && executableOf(QStringLiteral("/proc/%1").arg(pid)) == ours;
}

// A zombie has exited already; only its parent's wait is outstanding.
bool isAlive(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || close + 2 >= text.size() || text.at(close + 2) != 'Z';
}

QCoro::Task<bool> waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (isAlive(pid)) {
        if (Clock::now() >= deadline)
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(25));
    }
    co_return true;
}

int drawRunId() {
    std::uint32_t value = 0;
    if (!qvcommon::secureRandomFill(&value, sizeof value))
        throw std::runtime_error("No secure random source");
    return int(value % 1000000);
}

} // namespace

QString formatDuration(qint64 milliseconds) {
    const qint64 totalSeconds = milliseconds / 1000;
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(totalSeconds / 3600) + QLatin1Char(':') + two(totalSeconds / 60 % 60) + QLatin1Char(':') +
           two(totalSeconds % 60);
}

LogEntry LogEntry::fromJson(const QJsonObject& json) {
    return {fromMillis(json.value(QStringLiteral("timestamp")).toInteger()),
            json.value(QStringLiteral("level")).toString(), json.value(QStringLiteral("message")).toString(),
            optionalInt(json, QStringLiteral("sessionId"))};
}

QJsonObject LogEntry::toJson() const {
    QJsonObject json{{QStringLiteral("timestamp"), timestamp.toMSecsSinceEpoch()},
                     {QStringLiteral("timestampFormatted"), dateText(timestamp)},
                     {QStringLiteral("level"), level},
                     {QStringLiteral("message"), message}};
    if (sessionId)
        json.insert(QStringLiteral("sessionId"), *sessionId);
    return json;
}

LogSession LogSession::fromJson(const QJsonObject& json) {
    LogSession s;
    s.id = json.value(QStringLiteral("id")).toInteger();
    s.name = json.value(QStringLiteral("name")).toString();
    s.startTime = fromMillis(json.value(QStringLiteral("startTime")).toInteger());
    if (auto end = optionalInt(json, QStringLiteral("endTime")))
        s.endTime = fromMillis(*end);
    s.durationMs = optionalInt(json, QStringLiteral("durationMs"));
    return s;
}

QJsonObject LogSession::toJson() const {
    QJsonObject json{{QStringLiteral("id"), id},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("startTime"), startTime.toMSecsSinceEpoch()},
                     {QStringLiteral("startTimeFormatted"), dateText(startTime)}};
    if (endTime) {
        json.insert(QStringLiteral("endTime"), endTime->toMSecsSinceEpoch());
        json.insert(QStringLiteral("endTimeFormatted"), dateText(*endTime));
    }
    if (durationMs) {
        json.insert(QStringLiteral("durationMs"), *durationMs);
        json.insert(QStringLiteral("durationFormatted"), formatDuration(*durationMs));
    }
    return json;
}

LogData LogData::fromJson(const QJsonObject& json) {
    LogData data;
    for (const QJsonValue& v : json.value(QStringLiteral("logs")).toArray())
        data.logs << LogEntry::fromJson(v.toObject());
    for (const QJsonValue& v : json.value(QStringLiteral("sessions")).toArray())
        data.sessions << LogSession::fromJson(v.toObject());
    return data;
}

QJsonObject LogData::toJson() const {
    QJsonArray logArray;
    for (const LogEntry& e : logs)
        logArray.append(e.toJson());
    QJsonArray sessionArray;
    for (const LogSession& s : sessions)
        sessionArray.append(s.toJson());
    return {{QStringLiteral("logs"), logArray}, {QStringLiteral("sessions"), sessionArray}};
}

SyncDaemon::SyncDaemon(qv::channels::BinaryMessenger* messenger, SyncDaemonOptions options, QObject* parent)
    : QObject(parent), m_messenger(messenger), m_options(std::move(options)) {
    const QString base =
        m_options.temporaryDirectory.isEmpty() ? QDir::tempPath() : m_options.temporaryDirectory;
    const QString dir = QDir(base).filePath(QStringLiteral("sync_daemon_background"));
    m_markerPath = QDir(dir).filePath(QStringLiteral("__daemonfile"));
    m_pidPath = m_markerPath + QStringLiteral(".pid");
}

SyncDaemon::~SyncDaemon() {
    stopHeartbeat();
}

std::optional<QDateTime> SyncDaemon::parseHeartbeat(const QString& text) {
    const QString trimmed = text.trimmed();
    QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QCoro::Task<bool> SyncDaemon::markBackgroundSync() {
    printV(QStringLiteral("Marking background sync"));
    co_await QCoro::sleepFor(m_options.markDelay);
    const QString dir = QFileInfo(m_markerPath).absolutePath();
    if (!QDir().mkpath(dir))
        throw std::runtime_error(QStringLiteral("Cannot create %1").arg(dir).toStdString());
    if (QFile::exists(m_markerPath)) {
        const QString text = co_await readMarker();
        if (const auto beat = parseHeartbeat(text)) {
            const qint64 minutes = beat->secsTo(QDateTime::currentDateTime()) / 60;
            if (minutes < staleAfter.count()) {
                printV(
                    QStringLiteral("Daemon already running (last heartbeat: %1 minutes ago)").arg(minutes));
                co_return true;
            }
        } else {
            printV(QStringLiteral("Error parsing timestamp: not a time (%1 characters)").arg(text.size()));
        }
    } else {
        qvfile::writeFileAtomically(m_markerPath, {});
    }
    qvfile::writeFileAtomically(m_pidPath, QByteArray::number(qint64(::getpid())));
    startHeartbeat(drawRunId());
    co_return false;
}

void SyncDaemon::startHeartbeat(int runId) {
    stopHeartbeat();
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
    }
    m_heartbeatRunning = true;
    m_heartbeat = std::thread([this, runId, marker = m_markerPath, interval = m_options.heartbeatInterval] {
        bool stoppedByOwner = false;
        for (;;) {
            // Never re-create a marker that someone removed: that removal is the request to stop.
            QFile file(marker);
            if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
                break;
            // Overwritten in place with one write, never truncated first, so that a reader does not
            // catch an empty marker between two beats.
            const QByteArray beat = currentHeartbeat().toUtf8();
            file.write(beat);
            if (file.size() > beat.size())
                file.resize(beat.size());
            file.close();
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, interval, [this] { return m_stopRequested; })) {
                stoppedByOwner = true;
                break;
            }
        }
        m_heartbeatRunning = false;
        if (stoppedByOwner)
            return;
        printV(QStringLiteral("[%1] Stopping background sync").arg(runId));
        QMetaObject::invokeMethod(
            this,
            [this] {
                [[maybe_unused]] auto detached = [](SyncDaemon* self) -> QCoro::Task<> {
                    try {
                        co_await self->invoke(QStringLiteral("backgroundSyncComplete"));
                    } catch (const std::exception& e) {
                        printV(QStringLiteral("backgroundSyncComplete failed: %1")
                                   .arg(QString::fromUtf8(e.what())),
                               {}, LogLevel::error);
                    }
                }(this);
            },
            Qt::QueuedConnection);
    });
}

void SyncDaemon::stopHeartbeat() {
    if (!m_heartbeat.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    m_heartbeat.join();
}

QCoro::Task<QString> SyncDaemon::readMarker() const {
    // A running instance rewrites the marker at every beat: read again before concluding that it
    // holds no time.
    QString text = readText(m_markerPath);
    for (int attempt = 0; attempt < 2 && !parseHeartbeat(text); ++attempt) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (!QFile::exists(m_markerPath))
            break;
        text = readText(m_markerPath);
    }
    co_return text;
}

QCoro::Task<bool> SyncDaemon::heartbeatIsFresh() const {
    if (!QFile::exists(m_markerPath))
        co_return false;
    const auto beat = parseHeartbeat(co_await readMarker());
    if (!beat)
        co_return false;
    const qint64 seconds = beat->secsTo(QDateTime::currentDateTime());
    co_return seconds >= 0 && seconds / 60 < staleAfter.count();
}

QCoro::Task<bool> SyncDaemon::unmarkBackgroundSync() {
    if (QFile::exists(m_pidPath)) {
        const QString text = readText(m_pidPath).trimmed();
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        const bool decimal = ok && !text.isEmpty() && text.front().isDigit();
        if (decimal && value > 0 && value != qint64(::getpid()) && value <= qint64(INT32_MAX)) {
            const pid_t pid = pid_t(value);
            // A pid can be reused by any process, and a stale marker names an instance that is gone:
            // only a live instance of this very program with a fresh heartbeat is asked to stop.
            bool ours = isAlive(pid) && isOurProgram(pid);
            if (ours)
                ours = co_await heartbeatIsFresh();
            if (ours) {
                printV(QStringLiteral("Stopping background sync process %1").arg(value));
                ::kill(pid, SIGTERM);
                const bool exited = co_await waitForExit(pid, m_options.stopTimeout);
                if (!exited && isOurProgram(pid)) {
                    printV(QStringLiteral("Background sync process %1 did not stop; killing it").arg(value));
                    ::kill(pid, SIGKILL);
                    co_await waitForExit(pid, std::chrono::milliseconds(2000));
                }
            } else {
                printV(
                    QStringLiteral("Not signalling process %1: not a running background sync of this program")
                        .arg(value));
            }
        }
    }
    if (QFile::exists(m_markerPath) && !QFile::remove(m_markerPath))
        throw std::runtime_error(QStringLiteral("Cannot remove %1").arg(m_markerPath).toStdString());
    co_return true;
}

QCoro::Task<QVariant> SyncDaemon::invoke(QString method, QVariant arguments) {
    qv::channels::MethodChannel channel(QString::fromLatin1(channelName), m_messenger);
    co_return co_await channel.invokeMethod(std::move(method), std::move(arguments));
}

namespace {
QString logsMethod() {
    return QStringLiteral("getLogs");
}
} // namespace

QCoro::Task<bool> SyncDaemon::hasNativeSide() {
    // Reading the logs changes nothing; only a missing handler fails with MissingPluginException.
    try {
        auto reading = invoke(logsMethod());
        co_await std::move(reading);
    } catch (const qv::channels::MissingPluginException&) {
        co_return false;
    } catch (...) {
    }
    co_return true;
}

QCoro::Task<QString> SyncDaemon::startBackgroundSync(int intervalMinutes) {
    QVariantMap args;
    args.insert(QStringLiteral("intervalMinutes"), intervalMinutes);
    const QVariant answer = co_await invoke(QStringLiteral("startBackgroundSync"), args);
    co_return answer.isNull() ? QStringLiteral("Failed to start background sync") : answer.toString();
}

QCoro::Task<QString> SyncDaemon::stopBackgroundSync() {
    const QVariant answer = co_await invoke(QStringLiteral("stopBackgroundSync"));
    co_return answer.isNull() ? QStringLiteral("Failed to stop background sync") : answer.toString();
}

QCoro::Task<LogData> SyncDaemon::getLogs() {
    const QVariant answer = co_await invoke(QStringLiteral("getLogs"));
    const QString text = answer.isNull() ? QStringLiteral("{}") : answer.toString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw std::runtime_error(QStringLiteral("Background sync logs are not a JSON object: %1")
                                     .arg(error.errorString())
                                     .toStdString());
    co_return LogData::fromJson(doc.object());
}

QCoro::Task<bool> SyncDaemon::clearLogs() {
    const QVariant answer = co_await invoke(QStringLiteral("clearLogs"));
    co_return answer.isNull() ? false : answer.toBool();
}

} // namespace qv
