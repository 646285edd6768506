#pragma once
// Shortens the network time limits for one test, so that a silent peer fails the call at once, and puts
// back the process's limits afterwards. A test whose exchange must also get through steps under the same
// limit (a TLS handshake, the first messages of a stream) gives the limits it needs, so that a loaded
// machine does not fail it.

#include "net/deadline.h"

#include <chrono>

namespace zenvik::test {

class ShortDeadlines {
public:
    explicit ShortDeadlines(std::chrono::milliseconds limit = std::chrono::milliseconds(300))
        : m_saved(net::net_deadlines()) {
        net::NetDeadlines shortened;
        shortened.proxy_handshake = limit;
        shortened.node_exchange = limit;
        shortened.grpc_call = limit;
        shortened.grpc_stream_idle = limit;
        net::set_net_deadlines(shortened);
    }
    explicit ShortDeadlines(const net::NetDeadlines& limits) : m_saved(net::net_deadlines()) {
        net::set_net_deadlines(limits);
    }
    ~ShortDeadlines() { net::set_net_deadlines(m_saved); }
    ShortDeadlines(const ShortDeadlines&) = delete;
    ShortDeadlines& operator=(const ShortDeadlines&) = delete;

private:
    net::NetDeadlines m_saved;
};

} // namespace zenvik::test
