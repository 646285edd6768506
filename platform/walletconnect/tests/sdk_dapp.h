#pragma once
// Runs the dapp script (tests/fakes/walletconnect/dapp.cjs) under node and talks to it in JSON lines.

#include <QJsonObject>
#include <QProcess>

namespace qvwc::test {

class SdkDapp {
public:
    // A failure to start node fails the calling test through GoogleTest.
    SdkDapp();
    ~SdkDapp();

    // The script's answer to one request, waited for; an empty object (and a test failure) when none came.
    QJsonObject ask(const QJsonObject& request);

private:
    QProcess m_process;
};

} // namespace qvwc::test
