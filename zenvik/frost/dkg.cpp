#include "frost/dkg.h"

#include "account/account.h"
#include "db/keys.h"
#include "frost/accounts.h"
#include "frost/session.h"
#include "init/log.h"
#include "sync/syncing.h"

#include "zcash_protocol/unified.h"

namespace zenvik::frost {

namespace {

using bridge::EngineError;
namespace fc = ::frost::codec;

void info(const std::string& line) {
    log::emit(log::Level::info, "zenvik::frost", line);
}

} // namespace

void dkg_finalize(db::Connection& c, std::uint32_t funding_account, std::uint32_t new_account,
                  std::uint32_t mailbox_account, std::uint32_t broadcast_account) {
    for (const char* table : {"dkg_params", "dkg_state", "dkg_peers", "dkg_addresses"})
        c.prepare(std::string("UPDATE ") + table + " SET account = ?1 WHERE account = ?2")
            .bind_all(new_account, funding_account)
            .run();
    c.exec("DELETE FROM props WHERE key LIKE 'dkg_%'");
    const auto seed = account::get_account_seed(c, mailbox_account);
    if (!seed)
        throw EngineError("mailbox seed not found");
    c.prepare("UPDATE dkg_params SET seed = ?1 WHERE account = ?2")
        .bind_all(seed->mnemonic, new_account)
        .run();
    db::delete_account(c, mailbox_account);
    db::delete_account(c, broadcast_account);
}

std::string finish_dkg(const zcash_trees::Network& network, db::Connection& c, const DkgState2& state,
                       std::uint32_t funding_account, std::uint32_t mailbox_account,
                       std::uint32_t broadcast_account, std::uint32_t height) {
    const auto& s0 = state.state1.state0;
    // A failure anywhere leaves the key generation as it was before this step: no key package without its
    // public package, no shared account without the rows moved to it.
    return db::in_transaction(c, [&] {
        ::frost::KeyPackage<Suite> key;
        ::frost::PublicKeyPackage<Suite> pub;
        auto stored = c.prepare("SELECT key_pkg FROM dkg_state WHERE account = ? AND key_pkg IS NOT NULL");
        stored.bind(1, funding_account);
        if (stored.step()) {
            key = frost_errors([&] { return fc::key_package_from_bytes<Suite>(stored.blob(0)); });
            auto row = c.prepare("SELECT data FROM dkg_peers WHERE account = ? AND round = 3 LIMIT 1");
            row.bind(1, funding_account);
            if (!row.step())
                throw db::NoRows();
            pub = frost_errors([&] { return fc::public_key_package_from_bytes<Suite>(row.blob(0)); });
        } else {
            info("DKG: calling dkg::part3 (self_id=" + std::to_string(s0.self) +
                 ", n=" + std::to_string(s0.n) + ", t=" + std::to_string(s0.t) + ")");
            auto part3 = frost_errors(
                [&] { return dkg::part3<Suite>(state.secret, state.state1.packages, state.packages); });
            info("DKG: dkg::part3 completed successfully");
            // Orchard wants a spend validating key with an even y: the group key and every share follow it.
            key = ::frost::pallas::into_even_y(part3.key_package);
            pub = ::frost::pallas::into_even_y(part3.public_package);
            c.prepare("UPDATE dkg_state SET key_pkg = ?1 WHERE account = ?2")
                .bind_all(fc::to_bytes(key), funding_account)
                .run();
            c.prepare("INSERT OR IGNORE INTO dkg_peers(account, round, from_id, data) VALUES (?, 3, ?, ?)")
                .bind_all(funding_account, int(s0.self), fc::to_bytes(pub))
                .run();
        }

        const auto broadcast_fvk = account::get_orchard_vk(c, broadcast_account);
        if (!broadcast_fvk)
            throw EngineError("broadcast account vk not found");
        auto bytes = broadcast_fvk->to_bytes();
        const auto even = ::frost::pallas::into_even_y(pub);
        const auto ak = even.group_key.to_bytes();
        std::copy(ak.begin(), ak.end(), bytes.begin());
        zcash_protocol::OrchardFullViewingKey shared;
        try {
            shared = zcash_protocol::OrchardFullViewingKey::from_bytes(bytes);
        } catch (const std::exception&) {
            throw EngineError("Failed to create shared FVK");
        }
        zcash_protocol::UnifiedAddress ua;
        ua.orchard = shared.address(zcash_protocol::DiversifierIndex{});
        const std::string address = ua.encode(network.network_type());
        info("Shared address: " + address);

        auto name = c.prepare("SELECT name FROM dkg_params WHERE account = ?");
        name.bind(1, funding_account);
        if (!name.step())
            throw db::NoRows();
        // Its payments send their change to its internal address: the synchronisation must look there too.
        const std::uint32_t account =
            db::store_account_metadata(c, name.text(0), std::nullopt, std::nullopt, height, true, false);
        db::init_account_orchard(c, network, account, height);
        const auto fvk = shared.to_bytes();
        db::store_account_orchard_vk(c, account, db::Blob(fvk.begin(), fvk.end()));

        dkg_finalize(c, funding_account, account, mailbox_account, broadcast_account);
        c.prepare("UPDATE dkg_state SET key_pkg = ?1 WHERE account = ?2")
            .bind_all(fc::to_bytes(key), account)
            .run();
        cancel_dkg(c, funding_account);
        return address;
    });
}

boost::asio::awaitable<std::optional<DkgProgress>>
do_dkg_impl(const zcash_trees::Network& network, db::Connection& c, const PublisherFactory& publish_with,
            std::uint32_t funding_account, std::uint32_t height) {
    info("dkg: " + std::to_string(funding_account));
    auto lock = sync::try_lock_syncing();
    if (!lock)
        co_return std::nullopt;
    const DKGParams params = get_dkg_params(c, funding_account);
    const auto mailbox = get_mailbox_account(network, c, funding_account, params.birth_height, params.id);
    const auto broadcast =
        get_coordinator_broadcast_account(network, c, funding_account, params.birth_height);
    RoundContext ctx{c,
                     funding_account,
                     broadcast.first,
                     broadcast.second,
                     get_addresses(c, funding_account, params.n),
                     publish_with(funding_account)};
    ctx.session = dkg_session(params.n, params.t, ctx.addresses);

    // Named rounds and results: g++ 12 mishandles temporaries inside co_await expressions.
    const DkgRound0 round0{params.id, params.n, params.t};
    std::optional<DkgState0> state0 = co_await run_round(round0, ctx);
    if (!state0)
        co_return DkgProgress{DkgProgress::Kind::WaitingForRound1, {}};
    info("Round 0 complete - collected " + std::to_string(state0->peers.size()) + " peer signing keys");
    const DkgRound1 round1{*state0, params.id, params.n, params.t};
    std::optional<DkgState1> state1 = co_await run_round(round1, ctx);
    if (!state1)
        co_return DkgProgress{DkgProgress::Kind::WaitingForRound1, {}};
    info("Round 1 complete");
    ctx.memo_account = mailbox.first;
    const DkgRound2 round2{*state1, params.id, params.n, params.t};
    std::optional<DkgState2> state2 = co_await run_round(round2, ctx);
    if (!state2)
        co_return DkgProgress{DkgProgress::Kind::WaitingForRound2, {}};
    info("Round 2 complete");
    const std::string address =
        finish_dkg(network, c, *state2, funding_account, mailbox.first, broadcast.first, height);
    co_return DkgProgress{DkgProgress::Kind::SharedAddress, address};
}

} // namespace zenvik::frost
