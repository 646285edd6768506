#pragma once
// The built-in Tor client: traffic goes through its SOCKS port exactly while the shared instance
// reports `started`.

#include "tor/tor_library.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace qv {

class QovaTorTorch;

class QovaTorInstance {
public:
    virtual ~QovaTorInstance() = default;

    // The local SOCKS port, -1 when none.
    virtual int port() const = 0;
    // Whether traffic goes through this instance now.
    virtual bool started() const = 0;
    // Whether the Tor daemon has been launched in this process.
    virtual bool bootstrapped() const = 0;
    virtual bool enabled() const = 0;
    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<> stop() = 0;

    virtual QString className() const = 0;
    // The class name, then one line each for port, started, bootstrapped and enabled.
    virtual QString toString() const;

    struct Options {
        int port = 52142;
        // Where "torrc" and "tor-data" go; empty: the platform's application cache directory.
        QString cacheDirectory;
        // Appended to the torrc; tests use it to keep the daemon off the network.
        QStringList extraTorrcLines;
        // Where to look for the tor program; empty: the usual places.
        QStringList searchPaths;
    };

    // The Tor-backed instance when a Tor implementation is installed, else a QovaTorDisabled. Never fails.
    static QCoro::Task<std::shared_ptr<QovaTorInstance>> getInstance(Options options);
    static QCoro::Task<std::shared_ptr<QovaTorInstance>> getInstance() { return getInstance(Options{}); }
};

using QovaTorInstancePtr = std::shared_ptr<QovaTorInstance>;

// The shared instance of this thread (the program's, or a background worker's own); none until set.
QovaTorInstancePtr sharedTorInstance();
void setSharedTorInstance(QovaTorInstancePtr instance);
// Whether the shared instance exists and reports `started`.
bool torStarted();

// Tor over the installed `tor` program, run as a child process with our torrc.
class QovaTorTorch : public QovaTorInstance {
public:
    QovaTorTorch(std::vector<qvtor::TorImplementationPtr> torList, Options options);
    ~QovaTorTorch() override;

    // None when no Tor implementation is installed.
    static QCoro::Task<std::shared_ptr<QovaTorTorch>> getInstance(Options options);

    int port() const override { return m_options.port; }
    bool started() const override { return m_started; }
    bool bootstrapped() const override { return s_launched.load(); }
    bool enabled() const override { return s_launched.load(); }
    // Launches the daemon unless it already runs; does not wait for it to listen.
    QCoro::Task<> start() override;
    // Sends traffic direct again and ends the daemon.
    QCoro::Task<> stop() override;
    QString className() const override { return QStringLiteral("QovaTorTorch"); }
    QString toString() const override;

    const std::vector<qvtor::TorImplementationPtr>& torList() const { return m_torList; }
    QString cacheDirectory() const;
    QString torrcPath() const;
    // True once the daemon's SOCKS port is open; false when it ends or the time-out passes first.
    QCoro::Task<bool> waitUntilListening(std::chrono::milliseconds timeout);

private:
    std::vector<qvtor::TorImplementationPtr> m_torList;
    Options m_options;
    bool m_started = false;
    QMetaObject::Connection m_logConnection;
    static std::atomic<bool> s_launched;
};

// Used when no Tor implementation is available: nothing ever goes through Tor.
class QovaTorDisabled : public QovaTorInstance {
public:
    int port() const override { return -1; }
    bool started() const override { return false; }
    bool bootstrapped() const override { return false; }
    bool enabled() const override { return false; }
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    QString className() const override { return QStringLiteral("QovaTorDisabled"); }
};

} // namespace qv
