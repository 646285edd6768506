#pragma once
// The node checks' network over the proxy wrapper: while the built-in Tor runs, a check's request and
// its socket go through Tor's SOCKS port like every other request of the application.

#include "core/node_network.h"

#include <chrono>

namespace qv {

class ProxyNodeNetwork : public NodeNetwork {
public:
    // `timeout` bounds each request and each socket opening, so a silent server cannot hold a check.
    explicit ProxyNodeNetwork(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    QCoro::Task<NodeHttpResponse> post(QUrl url, QByteArray body, NodeHttpHeaders headers) override;
    QCoro::Task<void> probeSocket(bool tls, QString host, int port) override;
    bool torEnabled() const override;
    int torPort() const override;

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace qv
