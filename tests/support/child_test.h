#pragma once
// This test binary started again to run one of its disabled tests as a process of its own, for what must
// not share the parent's process (a service registry, a key store, a second installation). The parent
// tells the child its folder and the rest through environment variables; the child inherits the parent's
// network namespace, so it reaches loopback only, as the parent does.

#include "wait_until.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace qv::test {

using ChildEnvironment = std::vector<std::pair<const char*, QString>>;

// Starts `test` ("Suite.DISABLED_Name") of this binary in `child` with the variables added to this
// process's environment.
inline void startChildTest(QProcess& child, const QString& test, const ChildEnvironment& variables,
                           QProcess::ProcessChannelMode channels = QProcess::MergedChannels) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables)
        environment.insert(QString::fromLatin1(name), value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(channels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_also_run_disabled_tests"),
                                                          QStringLiteral("--gtest_filter=") + test});
}

// Runs `test` as a child to its end. This process's event loop keeps turning meanwhile, so the fakes it
// serves answer the child. Succeeds when the child ended in time, exited with 0 and its one test passed;
// the failure carries the child's output.
inline ::testing::AssertionResult runChildTest(const QString& test, const ChildEnvironment& variables,
                                               int timeoutMs = 240000) {
    QProcess child;
    startChildTest(child, test, variables);
    const bool ended = waitUntil([&] { return child.state() == QProcess::NotRunning; }, timeoutMs);
    const QByteArray log = child.readAll();
    if (!ended)
        return ::testing::AssertionFailure() << test.toStdString() << " did not end:\n" << log.toStdString();
    if (child.exitCode() != 0)
        return ::testing::AssertionFailure()
               << test.toStdString() << " exited with " << child.exitCode() << ":\n"
               << log.toStdString();
    if (!log.contains("[  PASSED  ] 1 test"))
        return ::testing::AssertionFailure() << test.toStdString() << " did not pass:\n" << log.toStdString();
    return ::testing::AssertionSuccess();
}

// Whether the child was given an absolute folder in `variable`. A child run by hand, without its parent,
// has none and must refuse to run rather than write below the current directory or "/".
inline ::testing::AssertionResult hasChildFolder(const char* variable) {
    if (QDir::isAbsolutePath(qEnvironmentVariable(variable)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << variable << " is not an absolute folder";
}

} // namespace qv::test
