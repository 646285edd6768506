#pragma once
// The transparent sweep scanner: the current account's external transparent addresses from index 0 up to
// and including a bound are derived (and stored when new) and their history on the chain is asked of the
// server; what it finds is stored as a synchronisation run stores it, and each step is told as a text line.

#include "db/sqlite.h"
#include "net/lwd_server.h"
#include "sync/cancel.h"
#include "sync/mempool.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace zenvik::sync {

using Lines = std::function<bool(const std::string& line)>;

// Ends when every index is scanned, when `cancel` fires (or its senders go), or when `lines` answers false.
// Throws what the server or the database throws.
boost::asio::awaitable<void> scan_transparent(zcash_trees::Network network, ConnectionOpener connection,
                                              ServerOpener open, std::uint32_t account, std::uint32_t height,
                                              std::uint32_t bound, Lines lines, CancelReceiver cancel);

} // namespace zenvik::sync
