#include "migrate/migrate.h"

#include "account/account.h"
#include "bridge/dispatch.h"
#include "pay/plan.h"

#include "zcash_protocol/unified.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::migrate {

namespace zp = zcash_protocol;

namespace {

struct OrchardNotes {
    std::uint64_t balance = 0; // unspent native Orchard notes, locked ones included
    std::vector<std::uint32_t> eligible;
    std::uint64_t eligible_value = 0; // the sum of the eligible notes' values
};

OrchardNotes orchard_notes(db::Connection& c, std::uint32_t account) {
    OrchardNotes out;
    std::uint32_t checkpoint = 0;
    {
        auto s = c.prepare("SELECT MAX(height) FROM witnesses WHERE account = ?1");
        s.bind(1, account);
        if (s.step())
            checkpoint = s.u32(0);
    }
    auto s =
        c.prepare("SELECT n.id_note, n.value, n.locked, EXISTS(SELECT 1 FROM witnesses w WHERE w.note = "
                  "n.id_note AND w.height = ?2) FROM notes n LEFT JOIN spends s ON s.id_note = n.id_note "
                  "WHERE n.account = ?1 AND n.pool = 2 AND s.id_note IS NULL AND n.id_asset IS NULL "
                  "ORDER BY n.value DESC, n.id_note");
    s.bind_all(account, checkpoint);
    while (s.step()) {
        const auto value = static_cast<std::uint64_t>(s.i64(1));
        out.balance += value;
        if (!s.i64(2) && s.i64(3) && value >= kMigrationThreshold &&
            out.eligible.size() < kMigrationInputCap) {
            out.eligible.push_back(s.u32(0));
            out.eligible_value += value;
        }
    }
    return out;
}

} // namespace

boost::asio::awaitable<wire::MigrationEvent> step_migration(zcash_trees::Network network, db::Connection& c,
                                                            net::LwdServer& server, std::uint32_t account) {
    using Event = wire::MigrationEvent;
    std::string failure;
    try {
        const auto notes = orchard_notes(c, account);
        if (notes.balance == 0) {
            co_return Event{Event::complete{}};
        }
        if (notes.eligible.empty()) {
            co_return Event{Event::nothingToDo{}};
        }
        const auto fvk = account::get_orchard_vk(c, account);
        if (!fvk)
            throw bridge::EngineError("The account has no Orchard key");
        zp::UnifiedAddress own;
        own.orchard = fvk->address(zp::DiversifierIndex{});
        wire::Recipient to;
        to.address = own.encode(network.network_type());
        to.amount = notes.eligible_value;
        to.pools = pay::pool_bit(pay::kIronwood);
        wire::PaymentOptions options;
        options.srcPools = pay::pool_bit(pay::kOrchard);
        options.recipientPaysFee = true;
        options.migration = true;
        auto planning = pay::plan_from_notes(network, c, server, account, {to}, options, notes.eligible);
        const auto package = co_await std::move(planning);
        const auto signed_package = pay::sign_transaction(network, c, account, package);
        auto raw = pay::extract_transaction(signed_package);
        const std::uint64_t fee = pay::to_plan(package).fee;
        auto tip_call = server.latest_height();
        const std::uint32_t tip = co_await std::move(tip_call);
        auto sending = pay::send(c, server, tip, std::move(raw));
        co_await std::move(sending);
        co_return Event{Event::migrateComplete{fee}};
    } catch (const std::exception& e) {
        failure = e.what();
    }
    co_return Event{Event::error{failure}};
}

} // namespace zenvik::migrate
