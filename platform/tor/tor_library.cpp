#include "tor/tor_library.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <map>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace qvtor {

namespace {

using namespace std::chrono_literals;

// One daemon per program for the whole process; the post routine ends them with the application.
std::map<QString, TorImplementationPtr>& registry() {
    static std::map<QString, TorImplementationPtr> implementations;
    return implementations;
}

void stopAllDaemons() {
    auto& all = registry();
    for (auto& [path, implementation] : all)
        implementation->stopNow(2s);
    all.clear();
}

void registerExitHandler() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        qAddPostRoutine(stopAllDaemons);
    }
}

// A Tor daemon left behind by a crashed wallet would keep a SOCKS port open for nobody.
void dieWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() == 1)
        ::_exit(1);
}

QStringList candidatePrograms(const QStringList& searchPaths) {
    QStringList found;
    if (searchPaths.isEmpty()) {
        found << QStandardPaths::findExecutable(QStringLiteral("tor"));
        // Debian installs tor in /usr/sbin, which an ordinary user's PATH often lacks.
        found << QStandardPaths::findExecutable(
            QStringLiteral("tor"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"),
                                    QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")});
    } else {
        found << QStandardPaths::findExecutable(QStringLiteral("tor"), searchPaths);
    }
    QStringList programs;
    for (const QString& path : found) {
        if (path.isEmpty())
            continue;
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty() && !programs.contains(canonical))
            programs << canonical;
    }
    return programs;
}

// Waits for `signal` or the time-out, whichever comes first. QCoro's own signal wait delivers the signal
// through a posted call that can reach the awaiter after the time-out has resumed and freed it; here the
// signal only re-arms a timer of this frame, through a connection that ends with the wait.
template <class Sender, class Signal>
QCoro::Task<> signalOrTimeout(Sender* sender, Signal signal, std::chrono::milliseconds timeout) {
    QTimer wake;
    wake.setSingleShot(true);
    const QMetaObject::Connection connection =
        QObject::connect(sender, signal, &wake, [&wake] { wake.start(0); });
    wake.start(timeout);
    co_await qCoro(wake).waitForTimeout();
    QObject::disconnect(connection);
}

// Waits on the process's signals, not QCoro's process waits, for the same reason.
// Fires once the process has ended; a program that fails to start never sends `finished`, only
// `errorOccurred`. (Awaiting QProcess's own state signal would bind its private tag argument.)
class ProcessEnd : public QObject {
    Q_OBJECT
public:
    explicit ProcessEnd(QProcess* process) {
        connect(process, &QProcess::finished, this, &ProcessEnd::ended);
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError) {
            if (process->state() == QProcess::NotRunning)
                emit ended();
        });
    }

signals:
    void ended();
};

QCoro::Task<bool> waitForFinished(QProcess* process, std::chrono::milliseconds timeout) {
    if (process->state() == QProcess::NotRunning)
        co_return true;
    ProcessEnd end(process);
    co_await signalOrTimeout(&end, &ProcessEnd::ended, timeout);
    co_return process->state() == QProcess::NotRunning;
}

QCoro::Task<std::optional<QString>> probeVersion(const QString& program) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, {QStringLiteral("--version")}, QIODevice::ReadOnly);
    const bool finished = co_await waitForFinished(process.get(), 10s);
    if (!finished) {
        process->kill();
        process->waitForFinished(1000);
        co_return std::nullopt;
    }
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        co_return std::nullopt;
    co_return parseTorVersion(QString::fromUtf8(process->readAll()));
}

} // namespace

std::optional<QString> parseTorVersion(const QString& output) {
    static const QRegularExpression pattern(QStringLiteral("(?:^|\\n)Tor version (\\S+)"));
    const auto match = pattern.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    QString version = match.captured(1);
    while (version.endsWith(QLatin1Char('.')))
        version.chop(1);
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

TorImplementation::TorImplementation(QString program, QString version)
    : m_program(std::move(program)), m_version(std::move(version)) {
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setChildProcessModifier(dieWithParent);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &TorImplementation::onOutput);
    connect(m_process, &QProcess::finished, this, [this](int exitCode) { onFinished(exitCode); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFinished(-1);
    });
}

TorImplementation::~TorImplementation() {
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

bool TorImplementation::start(const QStringList& argv) {
    if (QThread::currentThread() != thread()) {
        bool started = false;
        QMetaObject::invokeMethod(
            this, [&] { return start(argv); }, Qt::BlockingQueuedConnection, &started);
        return started;
    }
    if (m_process->state() != QProcess::NotRunning)
        return false;
    m_pending.clear();
    m_socksPort = -1;
    m_bootstrap = 0;
    m_running = true;
    m_process->setProgram(m_program);
    m_process->setArguments(argv.mid(1));
    m_process->start(QIODevice::ReadOnly);
    emit stateChanged();
    return true;
}

QCoro::Task<> TorImplementation::stop(std::chrono::milliseconds grace) {
    if (QThread::currentThread() != thread()) {
        stopNow(grace);
        co_return;
    }
    if (m_process->state() == QProcess::NotRunning)
        co_return;
    m_process->terminate();
    // GCC 12 miscompiles a co_await inside an if condition: await into a variable first.
    const bool exited = co_await waitForFinished(m_process, grace);
    if (!exited) {
        m_process->kill();
        co_await waitForFinished(m_process, grace);
    }
}

void TorImplementation::stopNow(std::chrono::milliseconds grace) {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [&] { stopNow(grace); }, Qt::BlockingQueuedConnection);
        return;
    }
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(int(grace.count()))) {
        m_process->kill();
        m_process->waitForFinished(int(grace.count()));
    }
}

std::optional<int> TorImplementation::socksPort() const {
    const int port = m_socksPort.load();
    if (port < 0)
        return std::nullopt;
    return port;
}

qint64 TorImplementation::processId() const {
    return m_process->processId();
}

QCoro::Task<bool> TorImplementation::waitForSocksListener(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (socksPort())
            co_return true;
        if (!isRunning())
            co_return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            co_return false;
        co_await signalOrTimeout(this, &TorImplementation::stateChanged, left);
    }
}

void TorImplementation::onOutput() {
    m_pending += m_process->readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        if (!line.isEmpty())
            parseLine(line);
    }
}

void TorImplementation::parseLine(const QString& line) {
    static const QRegularExpression listener(
        QStringLiteral("Opened Socks listener connection \\(ready\\) on (?:\\[[^\\]]*\\]|[^\\s:]+):(\\d+)"));
    static const QRegularExpression bootstrap(QStringLiteral("Bootstrapped (\\d{1,3})%"));
    emit outputLine(line);
    if (const auto match = listener.match(line); match.hasMatch()) {
        const int port = match.captured(1).toInt();
        m_socksPort = port;
        emit socksListenerOpened(port);
        emit stateChanged();
    } else if (const auto progress = bootstrap.match(line); progress.hasMatch()) {
        const int percent = progress.captured(1).toInt();
        m_bootstrap = percent;
        emit bootstrapProgressChanged(percent);
        emit stateChanged();
    }
}

void TorImplementation::onFinished(int exitCode) {
    if (!m_running.exchange(false))
        return;
    onOutput();
    m_socksPort = -1;
    m_bootstrap = 0;
    emit stopped(exitCode);
    emit stateChanged();
}

QCoro::Task<std::vector<TorImplementationPtr>> torImplementations(QStringList searchPaths) {
    registerExitHandler();
    std::vector<TorImplementationPtr> result;
    for (const QString& program : candidatePrograms(searchPaths)) {
        if (auto known = registry().find(program); known != registry().end()) {
            result.push_back(known->second);
            continue;
        }
        const auto version = co_await probeVersion(program);
        if (!version)
            continue;
        // Another caller may have probed the same program meanwhile; the first one stays.
        auto [entry, inserted] =
            registry().try_emplace(program, std::make_shared<TorImplementation>(program, *version));
        result.push_back(entry->second);
    }
    co_return result;
}

} // namespace qvtor

#include "tor_library.moc"
