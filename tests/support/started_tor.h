#pragma once
// Tor as the proxy wrapper sees it: started, its SOCKS port a fake proxy's, so that every request
// goes out with its host name unresolved and the fake sees which hosts were asked.

#include "core_services/qova_tor_instance.h"

namespace qv::test {

class StartedTor : public QovaTorInstance {
public:
    explicit StartedTor(int socksPort) : m_port(socksPort) {}
    int port() const override { return m_port; }
    bool started() const override { return true; }
    bool bootstrapped() const override { return true; }
    bool enabled() const override { return true; }
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    QString className() const override { return QStringLiteral("StartedTor"); }

private:
    int m_port;
};

} // namespace qv::test
