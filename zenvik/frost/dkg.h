#pragma once
// The key-generation driver: one call advances the rounds as far as the stored messages allow and, once all
// are complete, makes the shared Orchard account. Everything between calls lives in the database.

#include "db/sqlite.h"
#include "frost/rounds.h"
#include "zcash_trees/network.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace zenvik::frost {

// What one call streams: waiting for round 1 (tag 3), for round 2 (tag 5), or the shared address (tag 7).
// None when the synchronisation lock is held elsewhere and nothing was done.
struct DkgProgress {
    enum class Kind { WaitingForRound1 = 3, WaitingForRound2 = 5, SharedAddress = 7 };
    Kind kind;
    std::string address;
};

// `publish_with` sends a round's messages from the funding account at the call's height.
using PublisherFactory = std::function<Publisher(std::uint32_t funding_account)>;

boost::asio::awaitable<std::optional<DkgProgress>>
do_dkg_impl(const zcash_trees::Network& network, db::Connection& c, const PublisherFactory& publish_with,
            std::uint32_t funding_account, std::uint32_t height);

// The last steps, all in one transaction: the key package, the shared viewing key and account, the rows
// moved to it and the key generation's leftovers removed. Returns the shared address.
std::string finish_dkg(const zcash_trees::Network& network, db::Connection& c, const DkgState2& state,
                       std::uint32_t funding_account, std::uint32_t mailbox_account,
                       std::uint32_t broadcast_account, std::uint32_t height);

// Moves the key generation's rows from the funding account to the shared one, keeps the mailbox phrase
// with them and deletes the two internal accounts.
void dkg_finalize(db::Connection& c, std::uint32_t funding_account, std::uint32_t new_account,
                  std::uint32_t mailbox_account, std::uint32_t broadcast_account);

} // namespace zenvik::frost
