// The process's Tor client as an operation of the application: it completes once the client is ready.

#include "bridge_ops.h"
#include "net/tor.h"

namespace zenvik::api::coin {

boost::asio::awaitable<void> get_tor_client() {
    co_await zenvik::net::get_tor_client();
}

} // namespace zenvik::api::coin
