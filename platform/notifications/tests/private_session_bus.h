#pragma once
// A session bus of the test's own: dbus-daemon --session in the test's temporary folder, with a home of
// its own, ended with the object.

#include "child_process.h"
#include "wait_until.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace qvnotifications::test {

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            m_error = QStringLiteral("dbus-daemon is missing (scripts/install-deps installs it)");
            return;
        }
        m_process.setProcessEnvironment(qv::test::childEnvironment(m_dir.path()));
        m_process.start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--print-address"),
                         QStringLiteral("--address=unix:path=") + m_dir.filePath(QStringLiteral("bus"))});
        qv::test::waitUntil(
            [&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 30000);
        m_address = QString::fromUtf8(m_process.readLine()).trimmed();
        if (m_address.isEmpty())
            m_error = QStringLiteral("dbus-daemon gave no address: ") +
                      QString::fromUtf8(m_process.readAllStandardError());
    }
    ~PrivateSessionBus() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    const QString& address() const { return m_address; }
    const QString& error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
    QString m_error;
};

} // namespace qvnotifications::test
