#pragma once
// Shortens the network time limits for one test, so that a silent peer fails the call at once, and puts
// back the process's limits afterwards.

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
    ~ShortDeadlines() { net::set_net_deadlines(m_saved); }
    ShortDeadlines(const ShortDeadlines&) = delete;
    ShortDeadlines& operator=(const ShortDeadlines&) = delete;

private:
    net::NetDeadlines m_saved;
};

} // namespace zenvik::test
