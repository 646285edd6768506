#include "core_services/qova_tor_instance.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"

#include <atomic_file/atomic_file.h>

#include <QDir>
#include <QStandardPaths>

namespace qv {

namespace {

const char* boolText(bool value) {
    return value ? "true" : "false";
}

// Each thread (the program, a background worker) keeps its own instance, as it keeps its own logs.
thread_local QovaTorInstancePtr t_sharedInstance;

} // namespace

QovaTorInstancePtr sharedTorInstance() {
    return t_sharedInstance;
}

void setSharedTorInstance(QovaTorInstancePtr instance) {
    t_sharedInstance = std::move(instance);
}

bool torStarted() {
    const auto instance = sharedTorInstance();
    return instance && instance->started();
}

QString QovaTorInstance::toString() const {
    return QStringLiteral("%1(\n  port: %2,\n  started: %3,\n  bootstrapped: %4,\n  enabled: %5,\n)\n")
        .arg(className())
        .arg(port())
        .arg(QLatin1String(boolText(started())), QLatin1String(boolText(bootstrapped())),
             QLatin1String(boolText(enabled())));
}

QCoro::Task<QovaTorInstancePtr> QovaTorInstance::getInstance(Options options) {
    try {
        auto torch = co_await QovaTorTorch::getInstance(std::move(options));
        if (torch)
            co_return torch;
    } catch (const std::exception& error) {
        printV(QStringLiteral("Failed to find a Tor implementation: ") + QString::fromUtf8(error.what()));
    }
    co_return std::make_shared<QovaTorDisabled>();
}

std::atomic<bool> QovaTorTorch::s_launched{false};

QovaTorTorch::QovaTorTorch(std::vector<qvtor::TorImplementationPtr> torList, Options options)
    : m_torList(std::move(torList)), m_options(std::move(options)) {
    if (m_torList.empty())
        throw ArgumentException(QStringLiteral("QovaTorTorch needs at least one Tor implementation"));
}

QovaTorTorch::~QovaTorTorch() {
    QObject::disconnect(m_logConnection);
}

QCoro::Task<std::shared_ptr<QovaTorTorch>> QovaTorTorch::getInstance(Options options) {
    auto torList = co_await qvtor::torImplementations(options.searchPaths);
    if (torList.empty())
        co_return std::shared_ptr<QovaTorTorch>();
    co_return std::make_shared<QovaTorTorch>(std::move(torList), std::move(options));
}

QString QovaTorTorch::cacheDirectory() const {
    if (!m_options.cacheDirectory.isEmpty())
        return QDir(m_options.cacheDirectory).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString QovaTorTorch::torrcPath() const {
    return QDir(cacheDirectory()).absoluteFilePath(QStringLiteral("torrc"));
}

QString QovaTorTorch::toString() const {
    QString text = QovaTorInstance::toString();
    text.chop(3); // the closing line comes back after the list
    text += QStringLiteral("\n  torList:\n");
    for (const auto& tor : m_torList)
        text += QStringLiteral("    %1 %2\n").arg(tor->program(), tor->version());
    text += QStringLiteral(")\n");
    return text;
}

QCoro::Task<> QovaTorTorch::start() {
    const QString directory = cacheDirectory();
    const auto& tor = m_torList.front();
    printV(QStringLiteral("tor version: ") + tor->version());
    if (tor->isRunning()) {
        m_started = true;
        printV(QStringLiteral("Proxy is running"));
        co_return;
    }
    // Traffic goes to the SOCKS port from here on: while the daemon is not up yet, requests fail
    // rather than leave without Tor.
    s_launched = true;
    m_started = true;
    printV(QStringLiteral("Starting embedded tor"));
    printV(QStringLiteral("app docs: ") + directory);

    if (!QDir().mkpath(directory))
        throw QovaException(QStringLiteral("Cannot create the Tor directory ") + directory);
    QByteArray torrc;
    torrc += "SocksPort " + QByteArray::number(m_options.port) + "\n";
    torrc += "Log notice stdout\n";
    torrc += "RunAsDaemon 0\n";
    torrc += "DataDirectory " + QDir(directory).absoluteFilePath(QStringLiteral("tor-data")).toUtf8() + "\n";
    for (const QString& line : m_options.extraTorrcLines)
        torrc += line.toUtf8() + "\n";
    try {
        qvfile::writeFileAtomically(torrcPath(), torrc);
    } catch (const qvfile::FileError& e) {
        throw QovaException(QStringLiteral("Cannot write the Tor configuration: ") +
                            QString::fromUtf8(e.what()));
    }

    // The daemon's warnings and errors (a SOCKS port already taken, say) belong in the verbose log.
    QObject::disconnect(m_logConnection);
    m_logConnection =
        QObject::connect(tor.get(), &qvtor::TorImplementation::outputLine, [](const QString& line) {
            if (line.contains(QLatin1String("[warn]")) || line.contains(QLatin1String("[err]")))
                printV(QStringLiteral("tor: ") + line);
        });
    tor->start({QStringLiteral("nonexistent"), QStringLiteral("-f"), torrcPath()});
}

QCoro::Task<> QovaTorTorch::stop() {
    m_started = false;
    co_await m_torList.front()->stop();
}

QCoro::Task<bool> QovaTorTorch::waitUntilListening(std::chrono::milliseconds timeout) {
    return m_torList.front()->waitForSocksListener(timeout);
}

} // namespace qv
