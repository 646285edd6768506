#pragma once
// What a test gives the programs it starts: a home of their own inside the test's temporary folder, and
// a report of how one ended when it ended too early.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <utility>
#include <vector>

namespace qv::test {

// This process's environment with HOME and the XDG folders below `root` (created here), so that whatever
// a child keeps per user (a distribution wrapper's configuration, caches, a keyring) stays in the test's
// folder and no state of the invoking user's home reaches the child.
inline QProcessEnvironment childEnvironment(const QString& root) {
    const QDir home(QDir(root).filePath(QStringLiteral("home")));
    const QString runtime = QDir(root).filePath(QStringLiteral("runtime"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const auto& [name, sub] : {std::pair{"XDG_DATA_HOME", ".local/share"},
                                    {"XDG_STATE_HOME", ".local/state"},
                                    {"XDG_CONFIG_HOME", ".config"},
                                    {"XDG_CACHE_HOME", ".cache"}}) {
        home.mkpath(QString::fromLatin1(sub));
        environment.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(sub)));
    }
    // Only its owner may use a runtime folder; programs refuse one that others can read.
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

// Points this process's own HOME and XDG folders below `root` while it lives: for code under test that
// finds its folders there, and for the children it starts with the process's environment.
class ScopedHome {
public:
    explicit ScopedHome(const QString& root) {
        const QProcessEnvironment environment = childEnvironment(root);
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME",
                                 "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            qputenv(name, environment.value(QString::fromLatin1(name)).toLocal8Bit());
        }
    }
    ~ScopedHome() {
        for (const Saved& saved : m_saved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};

// The last `count` lines of a program's output.
inline QByteArray lastLines(const QByteArray& output, int count = 20) {
    // Trimmed, no line break is first: the search below never starts before the text.
    const QByteArray text = output.trimmed();
    qsizetype from = text.size();
    for (int n = 0; n < count; ++n) {
        from = text.lastIndexOf('\n', from - 1);
        if (from < 0)
            return text;
    }
    return text.mid(from + 1);
}

// "<name> exited with status 1 during start-up" (or "was killed by a signal") and the last lines of
// what it said, for a child that ended while a test waited for it to become ready.
inline QString earlyExitReport(const QString& name, QProcess& process, const QByteArray& output) {
    const QString how = process.exitStatus() == QProcess::NormalExit
                            ? QStringLiteral("exited with status %1").arg(process.exitCode())
                            : QStringLiteral("was killed by a signal");
    const QByteArray said = lastLines(output);
    return QStringLiteral("%1 %2 during start-up%3")
        .arg(name, how,
             said.isEmpty() ? QStringLiteral(", saying nothing")
                            : QStringLiteral("; its last lines:\n") + QString::fromUtf8(said));
}

} // namespace qv::test
