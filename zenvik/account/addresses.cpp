// An account's receiving and change addresses, and the conversions between unified texts and receivers.

#include "account/account.h"

#include "db/keys.h"
#include "ledger/ledger.h"

#include "qvcommon/bip32.h"

namespace zenvik::account {

namespace {

using bridge::EngineError;
using qvcommon::bip32::kHardened;
using zcash_protocol::NetworkType;

std::string orchard_only(const zcash_protocol::OrchardPaymentAddress& a, NetworkType nt) {
    zcash_protocol::UnifiedAddress ua;
    ua.orchard = a;
    return ua.encode(nt);
}

// The external row at an index, with its secret key when the account has its private key.
void store_external_row(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account,
                        const db::TransparentKeys& keys, std::uint32_t index) {
    std::optional<Blob> sk;
    if (keys.xsk) {
        try {
            sk = to_blob(derive_transparent_sk(*keys.xsk, 0, index));
        } catch (const EngineError&) {
            sk.reset();
        }
    }
    const auto d = derive_transparent_address(*keys.xvk, 0, index);
    db::store_account_transparent_addr(
        c, account, 0, index, sk, d.pk,
        zcash_protocol::encode_transparent_address(d.address, network.network_type()), false);
}

} // namespace

wire::Addresses get_addresses(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account,
                              std::uint8_t pools) {
    return as_engine_errors([&] {
        const auto nt = network.network_type();
        const std::uint32_t dindex = db::get_account_dindex(c, account);
        const auto tkeys = db::select_account_transparent(c, account, dindex);
        const auto skeys = db::select_account_sapling(c, account);
        const auto okeys = db::select_account_orchard(c, account);

        wire::Addresses out;
        out.dindex = dindex;
        std::optional<zcash_protocol::TransparentAddress> derived;
        if (tkeys.xvk) {
            derived = derive_transparent_address(*tkeys.xvk, 0, dindex).address;
            out.taddr = zcash_protocol::encode_transparent_address(*derived, nt);
        } else {
            out.taddr = tkeys.address;
        }
        std::optional<zcash_protocol::OrchardPaymentAddress> orchard;
        if (okeys)
            orchard = zcash_protocol::OrchardFullViewingKey::from_bytes(okeys->fvk)
                          .address(zcash_protocol::diversifier_index(dindex));
        std::optional<zcash_protocol::SaplingPaymentAddress> sapling;
        if (skeys)
            sapling = zcash_protocol::decode_sapling_address(skeys->address, nt);

        zcash_protocol::UnifiedAddress ua;
        if ((pools & kPoolOrchard) && orchard)
            ua.orchard = orchard;
        if ((pools & kPoolSapling) && sapling)
            ua.sapling = sapling;
        if ((pools & kPoolTransparent) && derived)
            ua.transparent = derived;
        if (ua.orchard || ua.sapling)
            out.ua = ua.encode(nt);
        if (sapling)
            out.saddr = zcash_protocol::encode_sapling_address(*sapling, nt);
        if (orchard)
            out.oaddr = orchard_only(*orchard, nt);
        return out;
    });
}

std::string get_account_full_address(const zcash_trees::Network& network, db::Connection& c,
                                     std::uint32_t account, std::uint8_t scope, std::uint8_t hw) {
    return as_engine_errors([&] {
        const auto nt = network.network_type();
        zcash_protocol::UnifiedAddress ua;
        auto t =
            c.prepare("SELECT t.address FROM transparent_address_accounts t JOIN accounts a ON t.account = "
                      "a.id_account AND t.dindex = a.dindex WHERE t.account = ? AND t.scope = 0");
        t.bind(1, account);
        if (t.step())
            ua.transparent = zcash_protocol::decode_transparent_address(t.text(0), nt);
        if (const auto s = db::select_account_sapling(c, account)) {
            if (scope == 1 && hw == 0) {
                const auto dfvk = zcash_protocol::SaplingDiversifiableFullViewingKey::from_bytes(s->dfvk);
                ua.sapling = dfvk.derive_internal().default_address().second;
            } else {
                ua.sapling = zcash_protocol::decode_sapling_address(s->address, nt);
            }
        }
        if (const auto o = db::select_account_orchard(c, account)) {
            const auto fvk = zcash_protocol::OrchardFullViewingKey::from_bytes(o->fvk);
            ua.orchard =
                fvk.address(zcash_protocol::diversifier_index(db::get_account_dindex(c, account)),
                            scope == 0 ? zcash_protocol::Scope::External : zcash_protocol::Scope::Internal);
        }
        if (ua.orchard || ua.sapling)
            return ua.encode(nt);
        if (ua.transparent)
            return zcash_protocol::encode_transparent_address(*ua.transparent, nt);
        throw EngineError("Account has no address");
    });
}

std::uint32_t generate_next_dindex(const zcash_trees::Network& network, db::Connection& c,
                                   std::uint32_t account) {
    return as_engine_errors([&] {
        return db::in_transaction(c, [&] {
            const auto nt = network.network_type();
            const auto device = ledger::get_ledger(c, account);
            auto s = c.prepare("SELECT aindex, dindex FROM accounts WHERE id_account = ?");
            s.bind(1, account);
            if (!s.step())
                throw db::NoRows();
            const std::uint32_t aindex = s.u32(0), dindex = s.u32(1);
            const std::uint8_t hw = db::get_account_hw(c, account);

            const auto tkeys = db::select_account_transparent(c, account, dindex);
            // Transparent keys exist only below the first hardened child: nothing follows the last one.
            if ((tkeys.xvk || hw != 0) && dindex >= kHardened - 1)
                throw EngineError("No further transparent address");
            if (tkeys.xvk) {
                // Stored rows are kept as they are, so only the gaps between them need deriving.
                std::vector<std::uint64_t> stored;
                auto rows =
                    c.prepare("SELECT dindex FROM transparent_address_accounts WHERE account = ?1 AND "
                              "scope = 0 AND dindex <= ?2 ORDER BY dindex");
                rows.bind_all(account, dindex);
                while (rows.step())
                    stored.push_back(rows.u32(0));
                stored.push_back(std::uint64_t(dindex) + 1);
                std::uint64_t i = 0;
                for (const std::uint64_t present : stored) {
                    for (; i < present; ++i)
                        store_external_row(network, c, account, tkeys, std::uint32_t(i));
                    i = present + 1;
                }
            }

            const std::uint64_t next = std::uint64_t(dindex) + 1;
            std::uint64_t found = next;
            if (const auto vk = get_sapling_vk(c, account)) {
                std::string address;
                if (hw != 0) {
                    if (next > 0xFFFFFFFFull)
                        throw EngineError("No further diversifier index");
                    auto [j, text] =
                        device->get_hw_next_diversifier_address(network, aindex, std::uint32_t(next));
                    found = j;
                    address = std::move(text);
                } else {
                    const auto hit = vk->to_ivk().find_address(zcash_protocol::diversifier_index(next));
                    const auto value =
                        hit ? zcash_protocol::diversifier_index_value(hit->first) : std::nullopt;
                    if (!value || *value > 0xFFFFFFFFull)
                        throw EngineError("No further diversifier index");
                    found = *value;
                    address = zcash_protocol::encode_sapling_address(hit->second, nt);
                }
                c.prepare("UPDATE sapling_accounts SET address = ?2 WHERE account = ?1")
                    .bind_all(account, address)
                    .run();
            }
            if (found > 0xFFFFFFFFull)
                throw EngineError("No further diversifier index");
            if (found >= kHardened && (tkeys.xvk || hw != 0))
                throw EngineError("No further transparent address");
            const std::uint32_t new_index = std::uint32_t(found);
            c.prepare("UPDATE accounts SET dindex = ? WHERE id_account = ?")
                .bind_all(new_index, account)
                .run();

            const auto now = db::select_account_transparent(c, account, new_index);
            if (now.xvk) {
                store_external_row(network, c, account, now, new_index);
            } else if (hw != 0) {
                const auto t = device->get_hw_transparent_address(network, aindex, 0, new_index);
                const auto address = zcash_protocol::decode_transparent_address(t.address, nt);
                db::store_account_transparent_addr(c, account, 0, new_index, std::nullopt, t.pk,
                                                   zcash_protocol::encode_transparent_address(address, nt),
                                                   false);
            }
            return new_index;
        });
    });
}

std::optional<std::string> generate_next_change_address(const zcash_trees::Network& network,
                                                        db::Connection& c, std::uint32_t account) {
    return as_engine_errors([&]() -> std::optional<std::string> {
        auto m =
            c.prepare("SELECT MAX(dindex) FROM transparent_address_accounts WHERE account = ? AND scope = 1");
        m.bind(1, account);
        m.step();
        const std::uint64_t next = m.is_null(0) ? 0 : std::uint64_t(m.i64(0)) + 1;
        if (next >= kHardened)
            throw EngineError("No further transparent change address");
        auto k = c.prepare("SELECT xsk, xvk FROM transparent_accounts WHERE account = ?");
        k.bind(1, account);
        if (!k.step() || k.is_null(1))
            return std::nullopt;
        const Blob xvk = k.blob(1);
        if (xvk.size() != 65)
            throw db::DecodeError("invalid transparent account public key");
        std::optional<Blob> sk;
        if (!k.is_null(0)) {
            // Copies of the account's private key are wiped however the derivation ends.
            struct Wiped {
                Blob bytes;
                ~Wiped() { qvcommon::secureWipe(bytes.data(), bytes.size()); }
            } stored{k.blob(0)}, xprv{Blob(78)};
            if (stored.bytes.size() != 74)
                throw db::DecodeError("invalid transparent account private key");
            static const std::uint8_t version[] = {0x04, 0x88, 0xAD, 0xE4};
            std::copy(std::begin(version), std::end(version), xprv.bytes.begin());
            std::copy(stored.bytes.begin(), stored.bytes.end(), xprv.bytes.begin() + 4);
            sk = to_blob(derive_transparent_sk(xprv.bytes, 1, std::uint32_t(next)));
        }
        const auto d = derive_transparent_address(xvk, 1, std::uint32_t(next));
        const auto address = zcash_protocol::encode_transparent_address(d.address, network.network_type());
        db::store_account_transparent_addr(c, account, 1, std::uint32_t(next), sk, d.pk, address, false);
        return address;
    });
}

std::vector<std::string> list_owned_addresses(const zcash_trees::Network& network, db::Connection& c,
                                              std::uint32_t account) {
    const std::uint8_t hw = db::get_account_hw(c, account);
    std::vector<std::string> out;
    auto s = c.prepare("SELECT address FROM transparent_address_accounts WHERE account = ?");
    s.bind(1, account);
    while (s.step())
        out.push_back(s.text(0));
    for (std::uint8_t scope : {0, 1}) {
        try {
            auto a = get_account_full_address(network, c, account, scope, hw);
            if (!a.empty())
                out.push_back(std::move(a));
        } catch (const EngineError&) {
            // An account without a full address still owns the others.
        }
    }
    const auto a = get_addresses(network, c, account, 15);
    for (const auto* v : {&a.taddr, &a.saddr, &a.oaddr, &a.ua})
        if (*v)
            out.push_back(**v);
    return out;
}

std::string ua_from_ufvk(const zcash_trees::Network& network, const std::string& ufvk,
                         std::optional<std::uint32_t> dindex) {
    const auto nt = network.network_type();
    zcash_protocol::UnifiedFullViewingKey key;
    try {
        key = zcash_protocol::UnifiedFullViewingKey::decode(ufvk, nt);
    } catch (const std::exception&) {
        throw EngineError("Invalid Key");
    }
    return as_engine_errors([&] {
        if (!dindex)
            return default_unified_address(key).second.encode(nt);
        const auto a = key.to_uivk().address(zcash_protocol::diversifier_index(*dindex));
        if (!a)
            throw EngineError("No address at diversifier index " + std::to_string(*dindex));
        return a->encode(nt);
    });
}

wire::Receivers receivers_from_ua(const zcash_trees::Network& network, const std::string& text) {
    const auto nt = network.network_type();
    zcash_protocol::UnifiedAddress ua;
    try {
        ua = zcash_protocol::UnifiedAddress::decode(text, nt);
    } catch (const zcash_protocol::AddressError& own) {
        for (const auto other : {NetworkType::Main, NetworkType::Test, NetworkType::Regtest}) {
            if (other == nt)
                continue;
            try {
                zcash_protocol::UnifiedAddress::decode(text, other);
            } catch (const zcash_protocol::AddressError&) {
                continue;
            }
            throw EngineError("Invalid Network");
        }
        throw EngineError(own.what());
    } catch (const zcash_protocol::KeyError& e) {
        throw EngineError(e.what());
    }
    wire::Receivers r;
    if (ua.orchard)
        r.oaddr = orchard_only(*ua.orchard, nt);
    if (ua.sapling)
        r.saddr = zcash_protocol::encode_sapling_address(*ua.sapling, nt);
    if (ua.transparent)
        r.taddr = zcash_protocol::encode_transparent_address(*ua.transparent, nt);
    return r;
}

} // namespace zenvik::account
