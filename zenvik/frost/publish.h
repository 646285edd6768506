#pragma once
// Sending FROST messages: one zero-value shielded output per message, all in one transaction paid by the
// funding account.

#include "db/sqlite.h"
#include "frost/messages.h"
#include "net/lwd_server.h"
#include "zcash_trees/network.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace zenvik::frost {

// Plans, signs, extracts and sends; returns the server's answer, which must be a transaction id (an even
// number of hexadecimal digits), else it is the error.
boost::asio::awaitable<std::string> publish(zcash_trees::Network network, db::Connection& c,
                                            net::LwdServer& server, std::uint32_t funding_account,
                                            std::uint32_t height, const Recipients& messages);

} // namespace zenvik::frost
