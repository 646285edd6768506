#pragma once
// Runs a dapp script of tests/fakes/walletconnect (dapp.cjs unless named) under node and talks to it in JSON
// lines; node gets a home of its own in a temporary folder.

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qvwc::test {

class SdkDapp {
public:
    // A failure to start node fails the calling test through GoogleTest.
    explicit SdkDapp(const QString& script = QStringLiteral("dapp.cjs"));
    ~SdkDapp();

    // The script's answer to one request, waited for; an empty object (and a test failure) when none came.
    QJsonObject ask(const QJsonObject& request);

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

} // namespace qvwc::test
