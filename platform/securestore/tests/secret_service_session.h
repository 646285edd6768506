#pragma once
// A private Secret Service for the tests: gnome-keyring-daemon on its own session bus, started under
// dbus-run-session with its keyring files in a temporary home. This process is pointed at that bus, so
// the tests never see the keyring of whoever runs them.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace qvsecure::test {

class SecretServiceSession {
public:
    // Starts the session on first use. Programs that install-deps provides and that are missing are a
    // failure of the set-up (fatal); a daemon that is present but cannot start gives skipReason().
    static SecretServiceSession& instance();
    // Ends the session (closing the bus ends the daemon); called while the application object lives.
    static void shutdown();
    ~SecretServiceSession();

    bool running() const { return m_running; }
    const QString& skipReason() const { return m_skipReason; }
    const QString& missingProgram() const { return m_missingProgram; }

private:
    SecretServiceSession();

    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_process;
    bool m_running = false;
    QString m_skipReason;
    QString m_missingProgram;
};

} // namespace qvsecure::test
