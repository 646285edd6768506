#include "account/activity.h"

#include "account/account.h"
#include "db/keys.h"
#include "db/queries.h"
#include "key/key.h"

#include "zcash_protocol/ff1.h"
#include "zcash_protocol/unified.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace zenvik::db {

std::vector<wire::TAddressTxCount> fetch_transparent_address_tx_count(Connection& c, std::uint32_t account) {
    auto s = c.prepare(
        "SELECT ta.address, ta.scope, ta.dindex, SUM(r.value), COUNT(*), COALESCE(MAX(t.time), 0) FROM ("
        "  SELECT account, tx, value, taddress FROM notes WHERE pool = 0"
        "  UNION ALL"
        "  SELECT n.account, s.tx, s.value, n.taddress FROM spends s JOIN notes n ON n.id_note = s.id_note"
        "  WHERE s.pool = 0"
        ") r JOIN transparent_address_accounts ta ON ta.id_taddress = r.taddress "
        "JOIN transactions t ON t.id_tx = r.tx "
        "WHERE r.account = ?1 AND ta.account = ?1 "
        "GROUP BY ta.id_taddress ORDER BY ta.scope, ta.dindex");
    s.bind(1, account);
    std::vector<wire::TAddressTxCount> out;
    while (s.step()) {
        wire::TAddressTxCount row;
        row.pool = 0;
        row.address = s.text(0);
        row.scope = s.u8(1);
        row.dindex = s.u32(2);
        row.value = static_cast<std::uint64_t>(s.i64(3));
        row.txCount = s.u32(4);
        row.time = s.u32(5);
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace zenvik::db

namespace zenvik::account {

namespace {

struct Activity {
    std::uint64_t value = 0;
    std::uint32_t tx_count = 0;
    std::uint32_t time = 0;
};

Activity combined(const Activity& a, const Activity& b, const Activity& c) {
    return Activity{a.value + b.value + c.value, a.tx_count + b.tx_count + c.tx_count,
                    std::max({a.time, b.time, c.time})};
}

template <class Map, class Key> Activity lookup(const Map& m, const Key& k) {
    const auto it = m.find(k);
    return it == m.end() ? Activity{} : it->second;
}

wire::TAddressTxCount entry(std::uint8_t pool, std::string address, std::uint8_t scope, std::uint32_t index,
                            const Activity& a) {
    return wire::TAddressTxCount{pool, std::move(address), scope, index, a.value, a.tx_count, a.time};
}

} // namespace

std::vector<wire::TAddressTxCount> fetch_address_tx_count(const zcash_trees::Network& network,
                                                          db::Connection& c, std::uint32_t account,
                                                          bool unified, std::uint8_t pools) {
    return as_engine_errors([&] {
        const auto nt = network.network_type();
        const auto n = db::get_account_dindex(c, account);
        const auto transparent = db::select_account_transparent(c, account, n);
        const auto sapling = get_sapling_vk(c, account);
        const auto orchard = get_orchard_vk(c, account);

        const bool has_xvk = transparent.xvk.has_value();
        std::uint8_t effective = 0;
        if ((pools & kPoolTransparent) && (transparent.address || has_xvk))
            effective |= kPoolTransparent;
        if ((pools & kPoolSapling) && sapling)
            effective |= kPoolSapling;
        if ((pools & kPoolOrchard) && orchard)
            effective |= kPoolOrchard;
        const bool want_t = (effective & kPoolTransparent) && has_xvk;

        std::map<std::pair<std::uint8_t, std::uint32_t>, Activity> t_stats;
        for (const auto& r : db::fetch_transparent_slot_stats(c, account))
            t_stats[{r.scope, r.dindex}] = Activity{static_cast<std::uint64_t>(r.value), r.tx_count, r.time};
        std::map<std::tuple<std::uint8_t, std::uint8_t, std::uint32_t>, Activity> z_stats;
        for (const auto& r : db::fetch_shielded_slot_stats(c, account))
            z_stats[{r.pool, r.scope, r.diversifier_index}] =
                Activity{static_cast<std::uint64_t>(r.value), r.tx_count, r.time};

        std::optional<zcash_protocol::SaplingIncomingViewingKey> sapling_ivk[2];
        if (sapling) {
            sapling_ivk[0] = sapling->to_ivk();
            sapling_ivk[1] = sapling->derive_internal().to_ivk();
        }

        std::vector<wire::TAddressTxCount> out;
        for (std::uint8_t scope = 0; scope < 2; ++scope) {
            for (std::uint64_t i64 = 0; i64 <= n; ++i64) {
                const auto i = static_cast<std::uint32_t>(i64);
                const auto j = zcash_protocol::diversifier_index(i);
                const Activity t = lookup(t_stats, std::pair{scope, i});
                std::optional<zcash_protocol::SaplingPaymentAddress> saddr;
                if (sapling) {
                    saddr = sapling_ivk[scope]->address(j);
                    if (!saddr) {
                        if (i == 0 && want_t) {
                            const auto d = derive_transparent_address(*transparent.xvk, scope, 0);
                            out.push_back(entry(0, zcash_protocol::encode_transparent_address(d.address, nt),
                                                scope, 0, t));
                        }
                        continue;
                    }
                }
                const Activity s = lookup(z_stats, std::tuple{std::uint8_t(1), scope, i});
                const Activity o = lookup(z_stats, std::tuple{std::uint8_t(2), scope, i});

                zcash_protocol::UnifiedAddress ua;
                if (want_t)
                    ua.transparent = derive_transparent_address(*transparent.xvk, scope, i).address;
                if (effective & kPoolSapling)
                    ua.sapling = saddr;
                if (effective & kPoolOrchard)
                    ua.orchard = orchard->address(j, scope == 0 ? zcash_protocol::Scope::External
                                                                : zcash_protocol::Scope::Internal);

                if (unified) {
                    if (ua.sapling || ua.orchard)
                        out.push_back(entry(0, ua.encode(nt), scope, i, combined(t, s, o)));
                    continue;
                }
                if (ua.transparent)
                    out.push_back(entry(0, zcash_protocol::encode_transparent_address(*ua.transparent, nt),
                                        scope, i, t));
                if (ua.sapling)
                    out.push_back(
                        entry(1, zcash_protocol::encode_sapling_address(*ua.sapling, nt), scope, i, s));
                if (ua.orchard) {
                    zcash_protocol::UnifiedAddress only;
                    only.orchard = ua.orchard;
                    out.push_back(entry(2, only.encode(nt), scope, i, o));
                }
            }
        }
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return std::tie(a.scope, a.dindex, a.pool) < std::tie(b.scope, b.dindex, b.pool);
        });
        return out;
    });
}

} // namespace zenvik::account
