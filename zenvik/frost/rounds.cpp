#include "frost/rounds.h"

#include "bridge/error_chain.h"
#include "frost/record.h"
#include "init/log.h"

#include <sodium.h>

namespace zenvik::frost {

namespace {

using bridge::ChainedError;
using bridge::EngineError;
namespace fc = ::frost::codec;

using record::hex;

void info(const std::string& line) {
    log::emit(log::Level::info, "zenvik::frost", line);
}

VerifyingKey public_of(const std::array<std::uint8_t, 32>& seed) {
    VerifyingKey pk{};
    std::array<std::uint8_t, 64> sk{};
    crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data());
    sodium_memzero(sk.data(), sk.size());
    return pk;
}

std::optional<Bytes> stored_secret_of(const RoundContext& ctx, const char* column) {
    auto s = ctx.c.prepare(std::string("SELECT ") + column + " FROM dkg_state WHERE account = ? AND " +
                           column + " IS NOT NULL");
    s.bind(1, ctx.funding_account);
    if (!s.step())
        return std::nullopt;
    return s.blob(0);
}

// A participant's key of round 0 as the state holds it: this participant's own from its seed.
std::optional<VerifyingKey> key_of_round0(const DkgState0& state, std::uint8_t from) {
    if (from == state.self)
        return public_of(state.signing_seed);
    const auto it = state.peers.find(from);
    if (it == state.peers.end())
        return std::nullopt;
    return it->second;
}

struct Round0 {
    using Round = DkgRound0;
    using State = DkgState0;
    using Secret = std::array<std::uint8_t, 32>;
    using Public = VerifyingKey;
    static constexpr int number = 0;
    static constexpr std::string_view prefix = kRound0Prefix;
    static constexpr const char* column = "signing_keypair";

    static Bytes incoming(const Bytes& data) {
        const VerifyingKey key = verifying_key_from_bytes(data);
        return Bytes(key.begin(), key.end());
    }
    static Public load_public(std::uint8_t from, const Bytes& data) {
        if (data.size() != 32)
            throw EngineError("Invalid VerifyingKey length for participant " + std::to_string(from) +
                              ": expected 32, got " + std::to_string(data.size()));
        try {
            return verifying_key_from_bytes(data);
        } catch (const EngineError& e) {
            std::string reason = e.what();
            const std::string lead = "Invalid VerifyingKey: ";
            if (reason.rfind(lead, 0) == 0)
                reason = reason.substr(lead.size());
            throw EngineError("Invalid VerifyingKey for participant " + std::to_string(from) + ": " + reason);
        }
    }
    static Secret load_secret(const Bytes& data) {
        if (data.size() != 32)
            throw EngineError("Invalid SigningKey length in DB: expected 32, got " +
                              std::to_string(data.size()));
        Secret s{};
        std::copy(data.begin(), data.end(), s.begin());
        return s;
    }
    static Bytes secret_bytes(const Secret& s) { return Bytes(s.begin(), s.end()); }
    // The key a message must be signed by: the one it carries, this participant's own under its own index.
    static std::optional<VerifyingKey> signer(const Round& r, const RoundContext& ctx,
                                              const FrostMessage& m) {
        if (m.from_id == r.self) {
            const auto own = stored_secret_of(ctx, column);
            if (!own || own->size() != 32)
                return std::nullopt;
            std::array<std::uint8_t, 32> seed{};
            std::copy(own->begin(), own->end(), seed.begin());
            return public_of(seed);
        }
        try {
            return verifying_key_from_bytes(m.data);
        } catch (const EngineError&) {
            return std::nullopt;
        }
    }
    static std::array<std::uint8_t, 32> signing_seed(const Round&, const Secret& produced) {
        return produced;
    }
    static std::pair<Secret, Recipients> produce(const Round& r, const RoundContext& ctx) {
        info("DKG Round0: generating signing keypair (self_id=" + std::to_string(r.self) +
             ", n=" + std::to_string(r.n) + ", t=" + std::to_string(r.t) + ")");
        Secret seed{};
        randombytes_buf(seed.data(), seed.size());
        std::array<std::uint8_t, 32> pk{};
        std::array<std::uint8_t, 64> sk{};
        crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data());
        sodium_memzero(sk.data(), sk.size());
        info("DKG Round0: signing keypair generated, public key: " + hex(pk));
        return {seed, broadcast(ctx.broadcast_address, Bytes(pk.begin(), pk.end()))};
    }
    static State collect(const Round& r, const Secret& secret,
                         const std::vector<std::pair<std::uint8_t, Public>>& all) {
        State s;
        s.signing_seed = secret;
        for (const auto& [from, key] : all)
            if (from != r.self)
                s.peers[from] = key;
        s.self = r.self;
        s.n = r.n;
        s.t = r.t;
        info("DKG Round0: collected " + std::to_string(s.peers.size()) + " peer verifying keys");
        return s;
    }
};

Identifier identifier_of(std::uint8_t index) {
    if (index == 0)
        throw EngineError("Invalid identifier: zero");
    return index;
}

struct Round1 {
    using Round = DkgRound1;
    using State = DkgState1;
    using Secret = dkg::Round1SecretPackage<Suite>;
    using Public = dkg::Round1Package<Suite>;
    static constexpr int number = 1;
    static constexpr std::string_view prefix = kRound1Prefix;
    static constexpr const char* column = "spkg1";

    static Bytes incoming(const Bytes& data) {
        return fc::to_bytes(fc::round1_package_from_bytes<Suite>(data));
    }
    static Public load_public(std::uint8_t, const Bytes& data) {
        return frost_errors([&] { return fc::round1_package_from_bytes<Suite>(data); });
    }
    static Secret load_secret(const Bytes& data) {
        return frost_errors([&] { return fc::round1_secret_package_from_bytes<Suite>(data); });
    }
    static Bytes secret_bytes(const Secret& s) { return fc::to_bytes(s); }
    static std::optional<VerifyingKey> signer(const Round& r, const RoundContext&, const FrostMessage& m) {
        return key_of_round0(r.state0, m.from_id);
    }
    static std::array<std::uint8_t, 32> signing_seed(const Round& r, const Secret&) {
        return r.state0.signing_seed;
    }
    static std::pair<Secret, Recipients> produce(const Round& r, const RoundContext& ctx) {
        info("DKG: calling dkg::part1 (self_id=" + std::to_string(r.self) + ", n=" + std::to_string(r.n) +
             ", t=" + std::to_string(r.t) + ")");
        auto part1 = frost_errors([&] { return dkg::part1<Suite>(identifier_of(r.self), r.n, r.t); });
        info("DKG: dkg::part1 completed successfully");
        return {part1.secret, broadcast(ctx.broadcast_address, fc::to_bytes(part1.package))};
    }
    static State collect(const Round& r, const Secret& secret,
                         const std::vector<std::pair<std::uint8_t, Public>>& all) {
        State s{r.state0, secret, {}};
        for (const auto& [from, package] : all)
            if (from != r.self)
                s.packages[identifier_of(from)] = package;
        return s;
    }
};

struct Round2 {
    using Round = DkgRound2;
    using State = DkgState2;
    using Secret = dkg::Round2SecretPackage<Suite>;
    using Public = dkg::Round2Package<Suite>;
    static constexpr int number = 2;
    static constexpr std::string_view prefix = kRound2Prefix;
    static constexpr const char* column = "spkg2";

    static Bytes incoming(const Bytes& data) {
        return fc::to_bytes(fc::round2_package_from_bytes<Suite>(data));
    }
    static Public load_public(std::uint8_t, const Bytes& data) {
        return frost_errors([&] { return fc::round2_package_from_bytes<Suite>(data); });
    }
    static Secret load_secret(const Bytes& data) {
        return frost_errors([&] { return fc::round2_secret_package_from_bytes<Suite>(data); });
    }
    static Bytes secret_bytes(const Secret& s) { return fc::to_bytes(s); }
    static std::optional<VerifyingKey> signer(const Round& r, const RoundContext&, const FrostMessage& m) {
        return key_of_round0(r.state1.state0, m.from_id);
    }
    static std::array<std::uint8_t, 32> signing_seed(const Round& r, const Secret&) {
        return r.state1.state0.signing_seed;
    }
    static std::pair<Secret, Recipients> produce(const Round& r, const RoundContext& ctx) {
        info("DKG: calling dkg::part2 (self_id=" + std::to_string(r.self) + ", n=" + std::to_string(r.n) +
             ", t=" + std::to_string(r.t) + ")");
        info("DKG: have " + std::to_string(r.state1.packages.size()) + " peer packages for part2");
        auto part2 = frost_errors([&] { return dkg::part2<Suite>(r.state1.secret, r.state1.packages); });
        info("DKG: dkg::part2 completed successfully");
        std::map<std::uint8_t, dkg::Round2Package<Suite>> by_index;
        for (std::uint32_t i = 1; i <= r.n; ++i)
            if (const auto it = part2.packages.find(Identifier(i)); it != part2.packages.end())
                by_index[std::uint8_t(i)] = it->second;
        return {part2.secret, per_peer(by_index, ctx.addresses)};
    }
    static State collect(const Round& r, const Secret& secret,
                         const std::vector<std::pair<std::uint8_t, Public>>& all) {
        State s{r.state1, secret, {}};
        for (const auto& [from, package] : all)
            if (from != r.self)
                s.packages[identifier_of(from)] = package;
        return s;
    }
};

template <class T> std::optional<Bytes> stored_secret(RoundContext& ctx) {
    return stored_secret_of(ctx, T::column);
}

// Whether an arrived message counts: from a participant, signed for this session by the key it must carry;
// a refusal is logged with its reason.
template <class T>
bool authentic(const typename T::Round& round, const RoundContext& ctx, const FrostMessage& m) {
    const std::string head = "dkg: rejecting a round " + std::to_string(T::number) +
                             " message from participant " + std::to_string(m.from_id);
    if (m.from_id < 1 || m.from_id > round.n) {
        info(head + ", no participant of this key generation");
        return false;
    }
    if (!m.signature) {
        info(head + " that was not signed");
        return false;
    }
    const auto key = T::signer(round, ctx, m);
    if (!key) {
        info(head + " without a known key");
        return false;
    }
    if (!verify_dkg_message(m, ctx.session, T::prefix, *key)) {
        info(head + " due to invalid signature");
        return false;
    }
    return true;
}

template <class T>
boost::asio::awaitable<std::optional<typename T::State>> run(const typename T::Round& round,
                                                             RoundContext& ctx) {
    const std::string account = std::to_string(ctx.funding_account);
    // Messages in: each parsed, then stored in its own form; the first row of a sender stays. Senders that
    // are no participant of this key generation are ignored: they could neither complete nor fail a round.
    const std::vector<FrostMessage> arrived = decode_dkg_memos(ctx.c, ctx.memo_account, T::prefix);
    for (const FrostMessage& m : arrived) {
        if (!authentic<T>(round, ctx, m))
            continue;
        Bytes stored;
        try {
            stored = T::incoming(m.data);
        } catch (const std::exception&) {
            info("dkg: skipping an undecodable round " + std::to_string(T::number) +
                 " message from participant " + std::to_string(m.from_id));
            continue;
        }
        ctx.c.prepare("INSERT OR IGNORE INTO dkg_peers(account, round, from_id, data) VALUES (?, ?, ?, ?)")
            .bind_all(ctx.funding_account, T::number, int(m.from_id), stored)
            .run();
        if (ctx.c.changes() == 0) {
            auto first =
                ctx.c.prepare("SELECT data FROM dkg_peers WHERE account = ? AND round = ? AND from_id = ?");
            first.bind_all(ctx.funding_account, T::number, int(m.from_id));
            if (first.step() && first.blob(0) != stored)
                info("dkg: rejecting a second, different round " + std::to_string(T::number) +
                     " message from participant " + std::to_string(m.from_id) + ": the first one stays");
        }
    }

    if (!stored_secret<T>(ctx)) {
        std::pair<typename T::Secret, Recipients> produced;
        try {
            produced = T::produce(round, ctx);
        } catch (const std::exception& e) {
            throw ChainedError("Round produce failed for account " + account, e);
        }
        Recipients messages;
        const auto seed = T::signing_seed(round, produced.first);
        for (auto& [address, payload] : produced.second) {
            FrostMessage m{round.self, payload, std::nullopt};
            sign_dkg_message(m, ctx.session, T::prefix, seed);
            messages.emplace_back(address, encode_with_prefix(m, T::prefix));
        }
        // The secret stays only when its messages went out.
        ctx.c.exec("BEGIN IMMEDIATE");
        try {
            ctx.c.prepare("INSERT OR IGNORE INTO dkg_state(account) VALUES (?)")
                .bind(1, ctx.funding_account)
                .run();
            ctx.c.prepare(std::string("UPDATE dkg_state SET ") + T::column + " = ? WHERE account = ?")
                .bind_all(T::secret_bytes(produced.first), ctx.funding_account)
                .run();
            if (!messages.empty())
                co_await ctx.publish(ctx.c, messages);
            ctx.c.exec("COMMIT");
        } catch (...) {
            sqlite3_exec(ctx.c.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::vector<std::pair<std::uint8_t, typename T::Public>> publics;
    {
        auto s = ctx.c.prepare("SELECT from_id, data FROM dkg_peers WHERE account = ? AND round = ?");
        s.bind_all(ctx.funding_account, T::number);
        while (s.step()) {
            const std::uint8_t from = s.u8(0);
            publics.emplace_back(from, T::load_public(from, s.blob(1)));
        }
    }
    std::size_t others = 0;
    for (const auto& entry : publics)
        others += entry.first != round.self ? 1 : 0;
    if (others + 1 < round.n)
        co_return std::nullopt;

    const auto secret = T::load_secret(*stored_secret<T>(ctx));
    std::optional<typename T::State> state;
    try {
        state = T::collect(round, secret, publics);
    } catch (const std::exception& e) {
        throw ChainedError("Round collect failed for account " + account, e);
    }
    co_return state;
}

} // namespace

boost::asio::awaitable<std::optional<DkgState0>> run_round(const DkgRound0& round, RoundContext& ctx) {
    std::optional<DkgState0> state = co_await run<Round0>(round, ctx);
    co_return state;
}
boost::asio::awaitable<std::optional<DkgState1>> run_round(const DkgRound1& round, RoundContext& ctx) {
    std::optional<DkgState1> state = co_await run<Round1>(round, ctx);
    co_return state;
}
boost::asio::awaitable<std::optional<DkgState2>> run_round(const DkgRound2& round, RoundContext& ctx) {
    std::optional<DkgState2> state = co_await run<Round2>(round, ctx);
    co_return state;
}

} // namespace zenvik::frost
