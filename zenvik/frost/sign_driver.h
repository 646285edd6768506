#pragma once
// The threshold-signing driver: one call moves the stored signing session as far as the stored messages
// allow. Every participant commits to every input; the coordinator builds one signing package per input
// from the t lowest identifiers that committed and hands the packages out through the broadcast account;
// every signer of a package signs it; the coordinator aggregates the shares into spend authorisations
// under the randomised group key, completes the transaction and broadcasts it. A call never waits for the
// network: it reports what it waits for and ends, and the caller calls again after a synchronisation.

#include "db/sqlite.h"
#include "frost/dkg.h"
#include "zcash_trees/network.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace zenvik::frost {

// What a call streams; the tags are those of the bridge's record.
struct SignStatus {
    enum class Kind : std::uint8_t {
        SendingCommitments = 0,
        WaitingForCommitments = 1,
        SendingSigningPackages = 2,
        WaitingForSigningPackages = 3,
        SendingSignatureShares = 4,
        SignatureSharesSent = 5,
        WaitingForSignatureShares = 6,
        SignaturesComplete = 7,
        SendingTransaction = 8,
        TransactionSent = 9,
    };
    Kind kind;
    std::string text; // TransactionSent: the server's answer, as it came back
    bool operator==(const SignStatus&) const = default;
};

using StatusSink = std::function<void(const SignStatus&)>;
// Sends the completed transaction; returns the server's answer or throws its refusal.
using Broadcaster = std::function<boost::asio::awaitable<std::string>(Bytes raw)>;

// Where a call sends: its messages through `publish_with` (paid by the session's funding account), the
// completed transaction through `broadcast`.
struct SignPeers {
    PublisherFactory publish_with;
    Broadcaster broadcast;
};

// Does nothing when no session is stored or the synchronisation lock is held elsewhere. Fails with
// "Nothing to sign" for a session without an Orchard or Ironwood spend. The session is cleared only once
// the transaction was accepted: a refused broadcast keeps it, and the next call tries again.
boost::asio::awaitable<void> do_sign_impl(const zcash_trees::Network& network, db::Connection& c,
                                          const SignPeers& peers, std::uint32_t height,
                                          const StatusSink& status);

} // namespace zenvik::frost
