#include "secret_service_session.h"

#include "child_process.h"
#include "wait_until.h"

#include <QStandardPaths>

namespace qvsecure::test {
namespace {

// Prints the bus address, starts the daemon with an unlocked login keyring (created on the way), says
// "ready" once the Secret Service has its name on the bus, then waits until the test closes its input
// and ends the daemon; leaving ends the bus. The daemon runs in the foreground so that it can be ended:
// left to itself it outlives its bus.
const char* const kScript = R"(
echo "$DBUS_SESSION_BUS_ADDRESS"
printf 'test keyring password' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    if ! kill -0 "$daemon" 2>/dev/null; then
        echo "failed: gnome-keyring-daemon exited at start"
        exit 0
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "failed: no Secret Service on the bus after 10 seconds"
        kill "$daemon"
        exit 0
    fi
    sleep 0.1
done
echo ready
read _
kill "$daemon"
wait "$daemon"
)";

std::unique_ptr<SecretServiceSession>& current() {
    static std::unique_ptr<SecretServiceSession> session;
    return session;
}

} // namespace

SecretServiceSession& SecretServiceSession::instance() {
    if (!current())
        current().reset(new SecretServiceSession());
    return *current();
}

void SecretServiceSession::shutdown() {
    current().reset();
}

SecretServiceSession::SecretServiceSession() {
    for (const char* program : {"dbus-run-session", "dbus-send", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            m_missingProgram = QString::fromLatin1(program);
            return;
        }
    }
    QProcessEnvironment env = qv::test::childEnvironment(m_home.path());
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QString::fromLatin1(name));

    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->start(
        QStringLiteral("dbus-run-session"),
        {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(kScript)});

    // Ends at once when the script does.
    QStringList lines;
    qv::test::waitUntil(
        [&] {
            while (lines.size() < 2 && m_process->canReadLine())
                lines.push_back(QString::fromUtf8(m_process->readLine()).trimmed());
            return lines.size() == 2 || m_process->state() == QProcess::NotRunning;
        },
        30000);
    if (lines.size() == 2 && lines[1] == QLatin1String("ready") && !lines[0].isEmpty()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", lines[0].toUtf8());
        m_running = true;
        return;
    }
    const QString said = lines.size() == 2 ? lines[1] : QStringLiteral("no answer");
    m_skipReason = QStringLiteral("the Secret Service could not be started (%1; %2)")
                       .arg(said, QString::fromUtf8(m_process->readAllStandardError()).trimmed());
}

SecretServiceSession::~SecretServiceSession() {
    if (!m_process)
        return;
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

} // namespace qvsecure::test
