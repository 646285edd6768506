#pragma once
// A wallet account in a scratch engine database, paid by the test chain's faucet and served by the
// lightwalletd fake. The account's notes, spends and witnesses are written by a small fixture scanner that
// trial-decrypts every mined output with the account's keys and stores what it finds the way
// synchronisation stores it; it stands in for the synchronisation run, which these tests do not exercise.

#include "account/account.h"
#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/pool.h"
#include "fake_lightwalletd.h"
#include "pay/plan.h"
#include "pay/testprover/zero_prover.h"
#include "scratch_database.h"
#include "sync/run.h"
#include "tree_fixture.h"

#include "zcash_protocol/note_encryption.h"
#include "zcash_protocol/unified.h"
#include "zcash_trees/orchard.h"
#include "zcash_trees/sapling.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <functional>
#include <map>

namespace zenvik::test {

namespace zp = zcash_protocol;
namespace zt = zcash_trees::ruze;
namespace asio = boost::asio;

template <typename T> T run_task(asio::io_context& io, asio::awaitable<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
        failure = e;
        if (!e)
            result = std::move(value);
        done = true;
    });
    io.restart();
    while (!done)
        io.run_one();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

inline zp::Memo text_memo(const std::string& text) {
    zp::Memo m{};
    std::copy(text.begin(), text.end(), m.begin());
    return m;
}

inline std::string memo_text(const zp::Memo& m) {
    std::string s(m.begin(), m.end());
    s.erase(s.find_last_not_of('\0') + 1);
    return s;
}

// The synchronisation run over the given accounts of a database up to the fake's tip, each pass with a
// fresh client of the fake; the height reached.
inline std::optional<std::uint32_t> synchronize_on(asio::io_context& io, const zcash_trees::Network& network,
                                                   FakeLightwalletd& server, std::shared_ptr<coin::Pool> pool,
                                                   std::vector<std::uint32_t> accounts) {
    const std::string url = server.url();
    sync::ClientFactory open = [url]() -> asio::awaitable<std::unique_ptr<net::LwdServer>> {
        wire::Coin c;
        c.coin = 2;
        c.url = url;
        auto connect = coin::client(c);
        co_return co_await std::move(connect);
    };
    sync::RunSettings settings;
    settings.stall_period = std::chrono::milliseconds(10000);
    return run_task(io, sync::synchronize_impl(network, std::move(pool), std::move(open), std::move(accounts),
                                               server.tip_height(), settings,
                                               [](std::uint32_t, std::uint32_t) {}));
}

// The keys of a wallet made from a phrase, outside any database: recipients of the payments.
struct Wallet {
    zp::SaplingDiversifiableFullViewingKey sapling;
    zp::OrchardFullViewingKey orchard;
    zp::TransparentAddress transparent;
    explicit Wallet(std::uint8_t tag) {
        const std::vector<std::uint8_t> seed(32, tag);
        sapling = zp::SaplingExtendedSpendingKey::master(seed).to_dfvk();
        orchard = zp::OrchardExtendedSpendingKey::master(seed).to_full_viewing_key();
        transparent.kind = zp::TransparentAddress::Kind::P2pkh;
        transparent.hash.fill(tag);
    }
    zp::JubjubScalar sapling_ivk() const { return *zp::JubjubScalar::from_bytes(sapling.to_ivk().ivk); }
    zp::PallasScalar orchard_ivk() const { return *zp::PallasScalar::from_bytes(orchard.ivk().to_bytes()); }
    zp::OrchardPaymentAddress orchard_address() const { return orchard.address(zp::DiversifierIndex{}); }
    zp::SaplingPaymentAddress sapling_address() const { return sapling.default_address().second; }
};

struct Received {
    std::uint8_t pool = 0;
    std::uint64_t value = 0;
    std::string memo;
};

struct PayFixture {
    const zcash_trees::Network network = zcash_trees::Network::regtest(false);
    const zp::NetworkType nt = zp::NetworkType::Regtest;
    FakeLightwalletd server{ZcashChain(zcash_trees::Network::regtest(false))};
    ScratchDatabase db;
    asio::io_context io;
    std::unique_ptr<net::LwdServer> client;
    std::uint32_t account = 0;
    zp::OrchardFullViewingKey orchard;
    zp::SaplingDiversifiableFullViewingKey sapling;
    std::uint32_t scanned = 1; // blocks up to this height are in the database
    std::map<std::pair<std::uint8_t, std::uint64_t>, std::uint32_t> positions; // (pool, position) -> note

    PayFixture() {
        wire::NewAccount na;
        na.name = "payer";
        na.restore = true;
        na.key =
            "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
        na.useInternal = true;
        na.birth = 1;
        account = account::new_account(network, db.c, na);
        orchard = *account::get_orchard_vk(db.c, account);
        sapling = *account::get_sapling_vk(db.c, account);
        wire::Coin c;
        c.url = server.url();
        auto connect = coin::client(c);
        client = run_task(io, std::move(connect));
    }

    template <typename T> T operator()(asio::awaitable<T> task) { return run_task(io, std::move(task)); }

    std::string orchard_ua(const zp::OrchardPaymentAddress& a) const {
        zp::UnifiedAddress ua;
        ua.orchard = a;
        return ua.encode(nt);
    }

    // Faucet payments to the account's own Sapling address, mined and scanned.
    void fund_sapling(const std::vector<std::uint64_t>& values) {
        std::vector<Recipient> rs;
        for (const auto v : values)
            rs.push_back(SaplingRecipient{sapling.default_address().second, v, {}});
        server.with_chain([&](ZcashChain& chain) {
            chain.pay(rs);
            chain.mine();
        });
        scan();
    }

    // Faucet payments to the account's own Orchard (or Ironwood) address, mined and scanned.
    void fund(const std::vector<std::uint64_t>& values, ShieldedPool pool = ShieldedPool::Orchard) {
        std::vector<Recipient> rs;
        for (const auto v : values)
            rs.push_back(OrchardRecipient{orchard.address(zp::DiversifierIndex{}), v, {}, pool});
        server.with_chain([&](ZcashChain& chain) {
            chain.pay(rs);
            chain.mine();
        });
        scan();
    }

    // The account's first external transparent address.
    zp::TransparentAddress transparent_address() {
        auto s =
            db.c.prepare("SELECT address FROM transparent_address_accounts WHERE account = ? AND scope = 0 "
                         "ORDER BY dindex LIMIT 1");
        s.bind(1, account);
        s.step();
        return zp::decode_transparent_address(s.text(0), nt);
    }

    // Faucet payments to that address, mined and scanned.
    void fund_transparent(const std::vector<std::uint64_t>& values) {
        std::vector<Recipient> rs;
        for (const auto v : values)
            rs.push_back(TransparentRecipient{transparent_address(), v});
        server.with_chain([&](ZcashChain& chain) {
            chain.pay(rs);
            chain.mine();
        });
        scan();
    }

    void mine_to(std::uint32_t height) {
        server.with_chain([&](ZcashChain& chain) { chain.mine_to(height); });
        scan();
    }

    wire::PcztPackage plan(std::vector<wire::Recipient> rs, std::uint8_t src = 4,
                           bool recipient_pays = false) {
        wire::PaymentOptions o;
        o.srcPools = src;
        o.recipientPaysFee = recipient_pays;
        return (*this)(pay::plan_transaction(network, db.c, *client, account, std::move(rs), o));
    }

    // Signs, extracts and sends; the fake mines it at once when it accepts it.
    std::string sign_and_send(const wire::PcztPackage& package) {
        const auto signed_package = pay::sign_transaction(network, db.c, account, package);
        const auto raw = pay::extract_transaction(signed_package);
        const auto answer = (*this)(pay::send(db.c, *client, server.tip_height(), raw));
        scan();
        return answer;
    }

    // The fixture scanner: every block above the last one scanned, its spends and the notes it pays the
    // account, then the witnesses of every unspent note at the new tip.
    void scan() {
        server.with_chain([&](ZcashChain& chain) {
            const zt::OrchardHasher oh;
            const zt::SaplingHasher sh;
            for (std::uint32_t h = scanned + 1; h <= chain.tip_height(); ++h)
                scan_block(chain, h);
            scanned = chain.tip_height();
            write_witnesses(chain, oh, sh);
        });
    }

    // What the outputs of a mined transaction pay another wallet, by pool, trial-decrypted with its keys.
    std::vector<Received> received_by(const Wallet& w, const std::string& txid_display) {
        std::vector<Received> out;
        server.with_chain([&](ZcashChain& chain) {
            for (std::uint32_t h = 1; h <= chain.tip_height(); ++h) {
                for (const auto& t : chain.block(h).txs) {
                    if (ZcashChain::display_hex(t.txid) != txid_display)
                        continue;
                    for (const auto& o : t.tx.vout)
                        if (o.script_pubkey == ZcashChain::script_of(w.transparent))
                            out.push_back({0, std::uint64_t(o.value), {}});
                    if (t.tx.sapling)
                        for (const auto& o : t.tx.sapling->outputs)
                            if (auto d = zp::sapling_decrypt_note(w.sapling_ivk(), zp::Zip212::On,
                                                                  o.ephemeral_key, o.cmu, o.enc_ciphertext))
                                out.push_back({1, d->note.value, memo_text(d->memo)});
                    for (const auto* b : {&t.tx.orchard, &t.tx.ironwood}) {
                        if (!*b)
                            continue;
                        for (const auto& a : (*b)->actions)
                            if (auto d =
                                    zp::orchard_decrypt_note(w.orchard_ivk(), zp::Zip212::On, a.nullifier,
                                                             a.ephemeral_key, a.cmx, a.enc_ciphertext))
                                out.push_back({std::uint8_t(b == &t.tx.orchard ? 2 : 3), d->note.value,
                                               memo_text(d->memo)});
                    }
                }
            }
        });
        return out;
    }

    std::uint64_t unspent(std::uint8_t pool) {
        return std::uint64_t(
            db.count("SELECT COALESCE(SUM(value), 0) FROM notes n WHERE pool = ? AND NOT EXISTS (SELECT 1 "
                     "FROM spends s WHERE s.id_note = n.id_note)",
                     pool));
    }

private:
    std::uint32_t tx_row(const zp::Hash32& txid, std::uint32_t height) {
        db.c.prepare(
                "INSERT OR IGNORE INTO transactions(txid, height, account, time, value, fee) VALUES (?, ?, "
                "?, 0, 0, 0)")
            .bind_all(std::vector<std::uint8_t>(txid.begin(), txid.end()), height, account)
            .run();
        auto s = db.c.prepare("SELECT id_tx FROM transactions WHERE txid = ?");
        s.bind(1, std::vector<std::uint8_t>(txid.begin(), txid.end()));
        s.step();
        return s.u32(0);
    }

    void spend_if_ours(const zp::Hash32& nf, const zp::Hash32& txid, std::uint32_t height,
                       std::optional<std::vector<std::uint8_t>> key = std::nullopt) {
        auto s = db.c.prepare("SELECT id_note, pool, value FROM notes WHERE nullifier = ?");
        s.bind(1, key ? *key : std::vector<std::uint8_t>(nf.begin(), nf.end()));
        if (!s.step())
            return;
        const auto id = s.u32(0);
        const auto pool = s.u32(1);
        const auto value = s.i64(2);
        const auto tx = tx_row(txid, height);
        db.c.prepare("INSERT OR IGNORE INTO spends(id_note, height, account, pool, tx, value) VALUES (?, ?, "
                     "?, ?, ?, ?)")
            .bind_all(id, height, account, pool, tx, -value)
            .run();
    }

    void store_orchard(const zp::OrchardNote& n, std::uint8_t scope, std::uint8_t pool,
                       std::uint64_t position, const zp::Hash32& cmx, const zp::Hash32& txid,
                       std::uint32_t height) {
        const auto key = scope ? orchard.derive_internal() : orchard;
        const auto nf = *zp::orchard_note_nullifier(n, key.nk);
        const auto tx = tx_row(txid, height);
        const auto rho = n.rho.to_bytes();
        db.c.prepare("INSERT INTO notes(height, account, pool, scope, nullifier, tx, value, cmx, position, "
                     "diversifier, rcm, rho) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind_all(height, account, std::uint32_t(pool), std::uint32_t(scope),
                      std::vector<std::uint8_t>(nf.begin(), nf.end()), tx, std::int64_t(n.value),
                      std::vector<std::uint8_t>(cmx.begin(), cmx.end()), std::int64_t(position),
                      std::vector<std::uint8_t>(n.d.begin(), n.d.end()),
                      std::vector<std::uint8_t>(n.rseed.begin(), n.rseed.end()),
                      std::vector<std::uint8_t>(rho.begin(), rho.end()))
            .run();
        positions[{pool, position}] = std::uint32_t(db.c.last_insert_rowid());
    }

    static std::vector<std::uint8_t> outpoint_key(const zp::Hash32& txid, std::uint32_t vout) {
        std::vector<std::uint8_t> k(txid.begin(), txid.end());
        for (int i = 0; i < 4; ++i)
            k.push_back(std::uint8_t(vout >> (8 * i)));
        return k;
    }

    // Outputs to the account's transparent addresses become pool-0 notes keyed by their outpoint; inputs
    // spending them their spends.
    void scan_transparent(const ChainTx& t, std::uint32_t height) {
        if (!t.tx.is_coinbase())
            for (const auto& in : t.tx.vin) {
                const auto key = outpoint_key(in.prevout.hash, in.prevout.index);
                spend_if_ours(*reinterpret_cast<const zp::Hash32*>(key.data()), t.txid, height, key);
            }
        for (std::uint32_t vout = 0; vout < t.tx.vout.size(); ++vout) {
            auto s = db.c.prepare(
                "SELECT id_taddress, address FROM transparent_address_accounts WHERE account = ?");
            s.bind(1, account);
            while (s.step()) {
                if (ZcashChain::script_of(zp::decode_transparent_address(s.text(1), nt)) !=
                    t.tx.vout[vout].script_pubkey)
                    continue;
                const auto tx = tx_row(t.txid, height);
                db.c.prepare("INSERT INTO notes(height, account, pool, nullifier, tx, value, taddress) "
                             "VALUES (?, ?, "
                             "0, ?, ?, ?, ?)")
                    .bind_all(height, account, outpoint_key(t.txid, vout), tx, t.tx.vout[vout].value,
                              s.u32(0))
                    .run();
            }
        }
    }

    // Stored with the commitment trapdoor itself, as synchronisation stores Sapling notes.
    void store_sapling(const zp::SaplingNote& n, std::uint8_t scope, std::uint64_t position,
                       const zp::Hash32& cmu, const zp::Hash32& txid, std::uint32_t height) {
        const auto key = scope ? sapling.derive_internal() : sapling;
        const auto cm = *zp::sapling_note_commitment(n);
        const auto nf = zp::sapling_nullifier(key.fvk.nk.to_bytes(), cm, position);
        const auto rcm = zp::sapling_rcm(n.lead_byte, n.rseed)->to_bytes();
        const auto tx = tx_row(txid, height);
        db.c.prepare("INSERT INTO notes(height, account, pool, scope, nullifier, tx, value, cmx, position, "
                     "diversifier, rcm) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind_all(height, account, std::uint32_t(scope), std::vector<std::uint8_t>(nf.begin(), nf.end()),
                      tx, std::int64_t(n.value), std::vector<std::uint8_t>(cmu.begin(), cmu.end()),
                      std::int64_t(position), std::vector<std::uint8_t>(n.d.begin(), n.d.end()),
                      std::vector<std::uint8_t>(rcm.begin(), rcm.end()))
            .run();
        positions[{1, position}] = std::uint32_t(db.c.last_insert_rowid());
    }

    void scan_block(const ZcashChain& chain, std::uint32_t height) {
        // Leaves before this block, per pool.
        const auto& prev = chain.block(height - 1);
        std::uint64_t next_pos[4] = {0, prev.sapling.size, prev.orchard.size, prev.ironwood.size};
        for (const auto& t : chain.block(height).txs) {
            scan_transparent(t, height);
            if (t.tx.sapling) {
                for (const auto& sp : t.tx.sapling->spends)
                    spend_if_ours(sp.nullifier, t.txid, height);
                for (const auto& o : t.tx.sapling->outputs) {
                    const std::uint64_t position = next_pos[1]++;
                    for (const std::uint8_t scope : {std::uint8_t(0), std::uint8_t(1)}) {
                        const auto key = scope ? sapling.derive_internal() : sapling;
                        const auto ivk = *zp::JubjubScalar::from_bytes(key.to_ivk().ivk);
                        if (auto d = zp::sapling_decrypt_note(ivk, zp::Zip212::On, o.ephemeral_key, o.cmu,
                                                              o.enc_ciphertext)) {
                            store_sapling(d->note, scope, position, o.cmu, t.txid, height);
                            break;
                        }
                    }
                }
            }
            for (const std::uint8_t pool : {std::uint8_t(2), std::uint8_t(3)}) {
                const auto& b = pool == 2 ? t.tx.orchard : t.tx.ironwood;
                if (!b)
                    continue;
                for (const auto& a : b->actions) {
                    spend_if_ours(a.nullifier, t.txid, height);
                    const std::uint64_t position = next_pos[pool]++;
                    for (const std::uint8_t scope : {std::uint8_t(0), std::uint8_t(1)}) {
                        const auto ivk = *zp::PallasScalar::from_bytes(
                            orchard.ivk(scope ? zp::Scope::Internal : zp::Scope::External).to_bytes());
                        if (auto d = zp::orchard_decrypt_note(ivk, zp::Zip212::On, a.nullifier,
                                                              a.ephemeral_key, a.cmx, a.enc_ciphertext)) {
                            store_orchard(d->note, scope, pool, position, a.cmx, t.txid, height);
                            break;
                        }
                    }
                }
            }
        }
    }

    template <class H> std::vector<zt::Hash> leaves(const ZcashChain& chain, std::uint8_t pool) {
        std::vector<zt::Hash> out;
        for (std::uint32_t h = 1; h <= chain.tip_height(); ++h)
            for (const auto& t : chain.block(h).txs) {
                if (pool == 1 && t.tx.sapling)
                    for (const auto& o : t.tx.sapling->outputs)
                        out.push_back(o.cmu);
                const auto& b = pool == 2 ? t.tx.orchard : t.tx.ironwood;
                if (pool != 1 && b)
                    for (const auto& a : b->actions)
                        out.push_back(a.cmx);
            }
        return out;
    }

    void write_witnesses(const ZcashChain& chain, const zt::OrchardHasher& oh, const zt::SaplingHasher& sh) {
        const auto tip = chain.tip_height();
        if (const auto all = leaves<zt::SaplingHasher>(chain, 1); !all.empty()) {
            zt::test::WholeTree<zt::SaplingHasher> whole(sh, all);
            for (const auto& [key, id] : positions)
                if (key.first == 1)
                    db.c.prepare("INSERT OR REPLACE INTO witnesses(account, note, height, witness) VALUES "
                                 "(?, ?, ?, ?)")
                        .bind_all(account, id, tip, whole.witness(std::uint32_t(key.second)).encode())
                        .run();
        }
        for (const std::uint8_t pool : {std::uint8_t(2), std::uint8_t(3)}) {
            const auto all = leaves<zt::OrchardHasher>(chain, pool);
            if (all.empty())
                continue;
            zt::test::WholeTree<zt::OrchardHasher> whole(oh, all);
            for (const auto& [key, id] : positions) {
                if (key.first != pool)
                    continue;
                db.c.prepare("INSERT OR REPLACE INTO witnesses(account, note, height, witness) VALUES (?, ?, "
                             "?, ?)")
                    .bind_all(account, id, tip, whole.witness(std::uint32_t(key.second)).encode())
                    .run();
            }
        }
    }
};

} // namespace zenvik::test
