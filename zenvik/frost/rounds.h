#pragma once
// The three message rounds of a key generation. Each run rebuilds a round from the database: it stores the
// peer messages that arrived, produces this participant's contribution once (its secret stored and its
// messages published in one transaction, so neither exists without the other) and is complete once the
// values of all n − 1 peers are in.

#include "db/sqlite.h"
#include "frost/messages.h"
#include "zcash_trees/network.h"

#include <boost/asio/awaitable.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zenvik::frost {

namespace dkg = ::frost::dkg;
using ::frost::Identifier;

// Sends (address, message bytes) pairs in one transaction on the given connection (inside the round's open
// transaction) and returns the server's answer.
using Publisher = std::function<boost::asio::awaitable<std::string>(db::Connection&, const Recipients&)>;

struct DkgState0 {
    std::array<std::uint8_t, 32> signing_seed{}; // the Ed25519 key's seed
    std::map<std::uint8_t, VerifyingKey> peers;
    std::uint8_t self = 0, n = 0, t = 0;
};

struct DkgState1 {
    DkgState0 state0;
    dkg::Round1SecretPackage<Suite> secret;
    std::map<Identifier, dkg::Round1Package<Suite>> packages;
};

struct DkgState2 {
    DkgState1 state1;
    dkg::Round2SecretPackage<Suite> secret;
    std::map<Identifier, dkg::Round2Package<Suite>> packages;
};

struct DkgRound0 {
    std::uint8_t self = 0, n = 0, t = 0;
};
struct DkgRound1 {
    DkgState0 state0;
    std::uint8_t self = 0, n = 0, t = 0;
};
struct DkgRound2 {
    DkgState1 state1;
    std::uint8_t self = 0, n = 0, t = 0;
};

// Where a round reads and sends.
struct RoundContext {
    db::Connection& c;
    std::uint32_t funding_account = 0;
    std::uint32_t memo_account = 0; // whose memos carry the round's incoming messages
    std::string broadcast_address;
    std::vector<std::string> addresses; // participant i at position i − 1
    Publisher publish;
    DkgSession session{}; // `dkg_session` of the parameters and the addresses
};

// Every message a round sends is signed for the session by this participant's key of round 0. A message
// that comes in counts only when it is from a participant in 1..n, signed for this session by that
// participant's key: in round 0, the key the message carries (its own proof of possession, bound to the
// session), and no other key for the same participant than the first, nor another key under this
// participant's own index; in rounds 1 and 2, the sender's key of round 0. Anything else is refused and
// logged.
// nullopt: not complete yet.
boost::asio::awaitable<std::optional<DkgState0>> run_round(const DkgRound0& round, RoundContext& ctx);
boost::asio::awaitable<std::optional<DkgState1>> run_round(const DkgRound1& round, RoundContext& ctx);
boost::asio::awaitable<std::optional<DkgState2>> run_round(const DkgRound2& round, RoundContext& ctx);

// Turns FROST's own failures into the engine's error results.
template <class F> auto frost_errors(F&& f) {
    try {
        return f();
    } catch (const ::frost::Error& e) {
        throw bridge::EngineError(e.what());
    }
}

} // namespace zenvik::frost
