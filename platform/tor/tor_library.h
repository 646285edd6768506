#pragma once
// Stands in for an embedded Tor client library: every `tor` program installed on this machine is one
// implementation, run as a child process with the caller's arguments. It offers no control port,
// onion services or SOCKS relay of its own; traffic goes through the SOCKS port the torrc names.

#include <QCoroTask>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace qvtor {

class TorImplementation : public QObject {
    Q_OBJECT
public:
    TorImplementation(QString program, QString version);
    ~TorImplementation() override;

    const QString& program() const { return m_program; }
    // The version the program reports, e.g. "0.4.9.11".
    const QString& version() const { return m_version; }

    // Runs the program with argv[1..]; argv[0] names the caller as in a C main and is not passed on,
    // so "-f" and a torrc path pick the configuration. Returns at once; progress arrives through the
    // signals. Returns false, changing nothing, while a daemon started here is still running.
    // The daemon ends with this process, also when the process dies without cleaning up.
    bool start(const QStringList& argv);
    // Asks the daemon to exit and waits for it, killing it when it has not gone after `grace`.
    QCoro::Task<> stop(std::chrono::milliseconds grace = std::chrono::seconds(5));
    // The same, blocking; for the end of the process.
    void stopNow(std::chrono::milliseconds grace = std::chrono::seconds(5));

    // Safe from any thread.
    bool isRunning() const { return m_running.load(); }
    // Once the daemon's output says its SOCKS listener is open: the port it listens on.
    std::optional<int> socksPort() const;
    // The last "Bootstrapped N%" the daemon printed, 0 before any.
    int bootstrapProgress() const { return m_bootstrap.load(); }
    qint64 processId() const;

    // True as soon as the SOCKS listener is open; false when the daemon ends or `timeout` passes first.
    QCoro::Task<bool> waitForSocksListener(std::chrono::milliseconds timeout);

signals:
    void outputLine(const QString& line);
    void socksListenerOpened(int port);
    void bootstrapProgressChanged(int percent);
    void stopped(int exitCode);
    // Any of the above changed what the getters report.
    void stateChanged();

private:
    void onOutput();
    void onFinished(int exitCode);
    void parseLine(const QString& line);

    QString m_program;
    QString m_version;
    QProcess* m_process = nullptr;
    QByteArray m_pending;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_socksPort{-1};
    std::atomic<int> m_bootstrap{0};
};

using TorImplementationPtr = std::shared_ptr<TorImplementation>;

// The implementations found on this machine, looked up once per program path and then shared by the
// whole process, so every caller sees the same daemon. `searchPaths` empty: the PATH and the usual
// sbin folders. Empty when no runnable `tor` is installed. Call from the application's thread.
QCoro::Task<std::vector<TorImplementationPtr>> torImplementations(QStringList searchPaths = {});

// The version text of `tor --version` output ("Tor version 0.4.9.11." gives "0.4.9.11"), or none.
std::optional<QString> parseTorVersion(const QString& output);

} // namespace qvtor
