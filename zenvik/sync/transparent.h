#pragma once
// The transparent side of a synchronisation run: the history of the accounts' derived transparent
// addresses over a range of heights, from the server's address index.
//
// An output paying one of an account's derived addresses becomes a pool-0 note whose nullifier is its
// outpoint as transactions serialise it (the transaction id in internal byte order, then the output index
// as 4 bytes little-endian); an input spending such a note becomes its spend. Transactions are stored
// with time 0 until their block header is known.

#include "db/sqlite.h"
#include "net/lwd_server.h"
#include "sync/cancel.h"

#include "zcash_protocol/address.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <vector>

namespace zenvik::sync {

// The outpoint form a pool-0 note keeps as its nullifier.
std::vector<std::uint8_t> outpoint_key(const zcash_protocol::OutPoint& outpoint);

// Scans, per account and per chain (external, internal), the first `addresses_per_chain` derived addresses
// over [start, end], and stores what it finds for each account in one transaction. False when `cancel`
// fired first; nothing of the account being scanned then is stored.
boost::asio::awaitable<bool> transparent_sync(const zcash_trees::Network& network, db::Connection& c,
                                              net::LwdServer& server, const std::vector<std::uint32_t>& accounts,
                                              std::uint32_t start, std::uint32_t end,
                                              std::uint32_t addresses_per_chain, const CancelReceiver& cancel);

// What one account's addresses say about the transactions given: the rows stored (notes and spends).
struct TransparentFindings {
    std::size_t notes = 0;
    std::size_t spends = 0;
    std::uint64_t received = 0;
};
// Stores the account's notes and spends of these transactions (in height order, so that an output is
// known before an input spends it), inside the caller's transaction.
TransparentFindings store_transparent(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account,
                                      std::vector<net::TransactionItem> items);

} // namespace zenvik::sync
