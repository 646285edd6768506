#include "memo/memo.h"

#include "account/account.h"
#include "bridge/error_chain.h"
#include "bridge/wire.h"
#include "init/log.h"
#include "ruze/issuance.h"

#include "qvcommon/encoding.h"
#include "zcash_protocol/address.h"
#include "zcash_protocol/keys.h"
#include "zcash_protocol/notes.h"
#include "zcash_protocol/unified.h"

#include <algorithm>
#include <limits>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::memo {
namespace {

namespace zp = zcash_protocol;

constexpr const char* kTarget = "zenvik::memo";

void debug(const std::string& text) {
    log::emit(log::Level::debug, kTarget, text);
}

std::string hex(std::span<const std::uint8_t> bytes) {
    return qvcommon::toHex(bytes);
}

std::vector<std::uint8_t> to_vector(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

// The shielded keys of one account for one transaction: the external incoming keys prepared once, the
// outgoing keys beside them.
struct SaplingKeys {
    zp::JubjubScalar ivk;
    zp::Bytes32 ovk{};
};
struct OrchardKeys {
    zp::PallasScalar ivk;
    zp::Bytes32 ovk{};
};

// A key row exists, empty, from the account's creation until its key is stored: no key yet.
bool key_stored(db::Connection& c, const char* sql, std::uint32_t account) {
    auto s = c.prepare(sql);
    s.bind(1, account);
    return s.step() && !s.is_null(0) && s.i64(0) > 0;
}

std::optional<SaplingKeys> sapling_keys(db::Connection& c, std::uint32_t account) {
    if (!key_stored(c, "SELECT length(xvk) FROM sapling_accounts WHERE account = ?", account))
        return std::nullopt;
    const auto vk = account::as_engine_errors([&] { return account::get_sapling_vk(c, account); });
    if (!vk)
        return std::nullopt;
    const auto ivk = zp::JubjubScalar::from_bytes(vk->to_ivk().ivk);
    if (!ivk)
        throw bridge::EngineError("The account's Sapling incoming viewing key is not a scalar");
    return SaplingKeys{*ivk, vk->fvk.ovk};
}

std::optional<OrchardKeys> orchard_keys(db::Connection& c, std::uint32_t account) {
    if (!key_stored(c, "SELECT length(xvk) FROM orchard_accounts WHERE account = ?", account))
        return std::nullopt;
    const auto vk = account::as_engine_errors([&] { return account::get_orchard_vk(c, account); });
    if (!vk)
        return std::nullopt;
    const auto ivk = zp::PallasScalar::from_bytes(vk->ivk(zp::Scope::External).to_bytes());
    if (!ivk)
        throw bridge::EngineError("The account's Orchard incoming viewing key is not a scalar");
    return OrchardKeys{*ivk, vk->dk_ovk(zp::Scope::External).second};
}

std::uint32_t find_transaction(db::Connection& c, std::uint32_t account, std::span<const std::uint8_t> txid) {
    try {
        auto s = c.prepare("SELECT id_tx FROM transactions WHERE account = ? AND txid = ?");
        s.bind_all(account, to_vector(txid));
        if (!s.step())
            throw db::NoRows();
        return s.u32(0);
    } catch (const db::SqlError& e) {
        throw bridge::ChainedError("Failed to find transaction", e);
    }
}

std::optional<std::uint32_t> note_by_cmx(db::Connection& c, std::uint32_t account, const zp::Bytes32& cmx) {
    auto s = c.prepare("SELECT id_note FROM notes WHERE account = ? AND cmx = ?");
    s.bind_all(account, std::vector<std::uint8_t>(cmx.begin(), cmx.end()));
    if (!s.step())
        return std::nullopt;
    return s.u32(0);
}

std::string orchard_only_address(const Network& network, const zp::OrchardNote& note) {
    std::array<std::uint8_t, 43> raw{};
    std::copy(note.d.begin(), note.d.end(), raw.begin());
    std::copy(note.pk_d.begin(), note.pk_d.end(), raw.begin() + 11);
    zp::UnifiedAddress ua;
    ua.orchard = zp::OrchardPaymentAddress::from_bytes(raw);
    return ua.encode(network.network_type());
}

std::string sapling_address(const Network& network, const zp::SaplingNote& note) {
    std::array<std::uint8_t, 43> raw{};
    std::copy(note.d.begin(), note.d.end(), raw.begin());
    std::copy(note.pk_d.begin(), note.pk_d.end(), raw.begin() + 11);
    return zp::encode_sapling_address(zp::SaplingPaymentAddress::from_bytes(raw), network.network_type());
}

std::int64_t signed_value(std::uint64_t value) {
    // A note value never exceeds the money supply, far below the signed range; clamp rather than wrap.
    return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(value);
}

// Everything one transaction's outputs are written against.
struct Context {
    const Network& network;
    db::Connection& c;
    std::uint32_t account;
    std::uint32_t height;
    std::uint32_t id_tx;
    zp::Zip212 zip212;
};

// An outgoing Orchard-family output: the receiver as an Orchard-only unified address, the output row and
// its memo.
void store_outgoing_orchard(const Context& x, const zp::OrchardNote& note, const zp::Memo& memo,
                            std::uint32_t vout, std::uint8_t pool) {
    const std::string address =
        account::as_engine_errors([&] { return orchard_only_address(x.network, note); });
    const auto output =
        store_output(address, signed_value(note.value), x.c, x.account, x.height, x.id_tx, vout, pool);
    process_memo(std::nullopt, output, x.c, memo, x.account, x.height, x.id_tx, vout, pool);
}

// An action of the issued-asset form carries the 612-byte note, whose tag is past the 580 bytes the plain
// attempts read: only the issued-asset decryption can open it. Issued assets live in the Orchard pool only.
void process_asset_action(const Context& x, const OrchardKeys& keys, const zp::OrchardAction& action,
                          std::uint32_t vout, std::uint8_t pool) {
    const auto asset = pool == kOrchardPool
                           ? ruze::try_zsa_decrypt(action, zp::note_ciphertext(action), keys.ivk, keys.ovk)
                           : std::nullopt;
    if (!asset) {
        debug("decrypt_memo: both ivk and ovk decrypt failed for vout=" + std::to_string(vout) +
              " pool=" + std::to_string(pool));
        return;
    }
    // A lookup that fails counts as not found: the note is then taken for one the account sent.
    std::optional<std::uint32_t> note;
    if (const auto cmx = zp::orchard_cmx(asset->note)) {
        try {
            note = note_by_cmx(x.c, x.account, *cmx);
        } catch (const db::SqlError&) {
        }
    }
    if (note)
        process_memo(note, std::nullopt, x.c, asset->memo, x.account, x.height, x.id_tx, vout, pool);
    else
        store_outgoing_orchard(x, asset->note, asset->memo, vout, pool);
}

void process_action(const Context& x, const OrchardKeys& keys, const zp::OrchardAction& action,
                    std::uint32_t vout, std::uint8_t pool) {
    if (action.enc_ciphertext_tail) {
        process_asset_action(x, keys, action, vout, pool);
        return;
    }
    const std::string where = std::to_string(vout) + " pool=" + std::to_string(pool);
    if (const auto hit = zp::orchard_decrypt_note(keys.ivk, x.zip212, action.nullifier, action.ephemeral_key,
                                                  action.cmx, action.enc_ciphertext)) {
        debug("decrypt_memo: ivk decrypt ok for vout=" + where);
        const auto cmx = zp::orchard_cmx(hit->note);
        std::optional<std::uint32_t> note;
        try {
            if (!cmx)
                throw db::NoRows();
            note = note_by_cmx(x.c, x.account, *cmx);
            if (!note)
                throw db::NoRows();
        } catch (const db::SqlError& e) {
            throw bridge::ChainedError("Failed to find note", e);
        }
        process_memo(note, std::nullopt, x.c, hit->memo, x.account, x.height, x.id_tx, vout, pool);
        return;
    }
    if (const auto sent =
            zp::orchard_recover_output(keys.ovk, x.zip212, action.nullifier, action.cv, action.cmx,
                                       action.ephemeral_key, action.enc_ciphertext, action.out_ciphertext)) {
        store_outgoing_orchard(x, sent->note, sent->memo, vout, pool);
        return;
    }
    debug("decrypt_memo: both ivk and ovk decrypt failed for vout=" + where);
}

} // namespace

ClassifiedMemo classify_memo(std::span<const std::uint8_t> memo) {
    if (memo.empty())
        return {MemoKind::empty, std::nullopt};
    const std::uint8_t first = memo[0];
    const bool rest_zero = std::all_of(memo.begin() + 1, memo.end(), [](std::uint8_t b) { return b == 0; });
    if (first == 0xF6 && rest_zero)
        return {MemoKind::empty, std::nullopt};
    if (first <= 0xF4) {
        auto last = memo.size();
        while (last > 0 && memo[last - 1] == 0)
            --last;
        std::string text(reinterpret_cast<const char*>(memo.data()), last);
        if (!wire::is_valid_utf8(text))
            return {MemoKind::text, std::nullopt};
        return {MemoKind::text, std::move(text)};
    }
    if (first == 0xFF)
        return {MemoKind::arbitrary, std::nullopt};
    return {MemoKind::future, std::nullopt};
}

std::uint64_t fee_estimate(const ActionCounts& n) {
    constexpr std::uint64_t kMarginalFee = 5000;
    constexpr std::uint64_t kGraceActions = 2;
    const auto bundle = [](std::uint64_t a, std::uint64_t b) -> std::uint64_t {
        return a == 0 && b == 0 ? 0 : std::max<std::uint64_t>({a, b, 2});
    };
    const std::uint64_t terms[] = {
        std::max(n.transparent_inputs, n.transparent_outputs),
        bundle(n.sapling_spends, n.sapling_outputs),
        bundle(n.orchard_inputs, n.orchard_outputs),
        bundle(n.ironwood_inputs, n.ironwood_outputs),
    };
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t logical = 0;
    for (const std::uint64_t term : terms)
        logical = term > kMax - logical ? kMax : logical + term;
    logical = std::max(logical, kGraceActions);
    return logical > kMax / kMarginalFee ? kMax : kMarginalFee * logical;
}

std::string transparent_address_of(const Network& network, std::span<const std::uint8_t> script) {
    zp::TransparentAddress address;
    if (script.size() == 25 && script[0] == 0x76 && script[1] == 0xA9 && script[2] == 0x14 &&
        script[23] == 0x88 && script[24] == 0xAC) {
        address.kind = zp::TransparentAddress::Kind::P2pkh;
        std::copy(script.begin() + 3, script.begin() + 23, address.hash.begin());
    } else if (script.size() == 23 && script[0] == 0xA9 && script[1] == 0x14 && script[22] == 0x87) {
        address.kind = zp::TransparentAddress::Kind::P2sh;
        std::copy(script.begin() + 2, script.begin() + 22, address.hash.begin());
    } else {
        return {};
    }
    return zp::encode_transparent_address(address, network.network_type());
}

TxSummary summarize_tx(db::Connection& c, std::uint32_t id_tx) {
    TxSummary out;
    std::int64_t fee = 0;
    {
        auto s =
            c.prepare("SELECT SUM(u.value), t.fee FROM (SELECT value, tx FROM notes WHERE id_asset IS NULL "
                      "UNION ALL SELECT s.value, s.tx FROM spends s JOIN notes n ON s.id_note = n.id_note "
                      "WHERE n.id_asset IS NULL) u JOIN transactions t ON t.id_tx = u.tx WHERE u.tx = ?");
        s.bind(1, id_tx);
        if (s.step()) {
            out.value = s.i64(0);
            fee = s.i64(1);
        }
    }
    {
        // Groups in asset order, so that "the first" is the same on every run.
        auto s =
            c.prepare("SELECT id_asset, SUM(value) FROM (SELECT value, id_asset, tx FROM notes WHERE "
                      "id_asset IS NOT NULL UNION ALL SELECT s.value, n.id_asset, s.tx FROM spends s JOIN "
                      "notes n ON s.id_note = n.id_note WHERE n.id_asset IS NOT NULL) WHERE tx = ? "
                      "GROUP BY id_asset ORDER BY id_asset LIMIT 1");
        s.bind(1, id_tx);
        if (s.step()) {
            const std::int64_t asset = s.i64(0);
            if (asset < std::numeric_limits<std::int32_t>::min() ||
                asset > std::numeric_limits<std::int32_t>::max())
                throw db::DecodeError("asset id out of range: " + std::to_string(asset));
            out.asset_id = static_cast<std::int32_t>(asset);
            out.zsa_value = s.i64(1);
        }
    }
    // The one fee whose negation overflows is no fee a transaction can have.
    const bool below_fee = fee != std::numeric_limits<std::int64_t>::min() && out.value < -fee;
    if (out.value > 0 || out.zsa_value > 0) {
        out.tpe = 1;
    } else if (out.zsa_value < 0 || below_fee) {
        out.tpe = 2;
    } else {
        auto spent = c.prepare("SELECT 1 FROM spends WHERE tx = ? AND pool = 0");
        spent.bind(1, id_tx);
        const bool transparent_spent = spent.step();
        auto created = c.prepare("SELECT 1 FROM notes WHERE tx = ? AND pool = 0");
        created.bind(1, id_tx);
        const bool transparent_created = created.step();
        out.tpe = static_cast<std::uint8_t>((transparent_spent ? 8 : 0) + (transparent_created ? 4 : 0));
    }
    return out;
}

void process_memo(std::optional<std::uint32_t> note, std::optional<std::uint32_t> output, db::Connection& c,
                  std::span<const std::uint8_t> memo, std::uint32_t account, std::uint32_t height,
                  std::uint32_t tx, std::uint32_t vout, std::uint8_t pool) {
    // A memo is the user's private text: the log gets its size only.
    debug("memo of " + std::to_string(memo.size()) + " bytes");
    const ClassifiedMemo kind = classify_memo(memo);
    if (kind.kind == MemoKind::empty || (kind.kind == MemoKind::text && !kind.text))
        return;
    if (kind.kind == MemoKind::text) {
        c.prepare("INSERT OR IGNORE INTO memos(account, height, tx, pool, vout, note, output, memo_text, "
                  "memo_bytes) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind_all(account, height, tx, std::uint32_t(pool), vout, note, output, *kind.text,
                      to_vector(memo))
            .run();
        return;
    }
    c.prepare("INSERT OR IGNORE INTO memos(account, height, tx, pool, vout, note, output, memo_bytes) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(account, height, tx, std::uint32_t(pool), vout, note, output, to_vector(memo))
        .run();
}

std::uint32_t store_output(const std::string& address, std::int64_t value, db::Connection& c,
                           std::uint32_t account, std::uint32_t height, std::uint32_t tx, std::uint32_t vout,
                           std::uint8_t pool) {
    c.prepare(
         "INSERT OR IGNORE INTO outputs(account, height, tx, pool, vout, value, address) VALUES (?, ?, ?, ?, "
         "?, ?, ?)")
        .bind_all(account, height, tx, std::uint32_t(pool), vout, value, address)
        .run();
    try {
        auto s = c.prepare("SELECT id_output FROM outputs WHERE tx = ? AND pool = ? AND vout = ?");
        s.bind_all(tx, std::uint32_t(pool), vout);
        if (!s.step())
            throw db::NoRows();
        return s.u32(0);
    } catch (const db::SqlError& e) {
        throw bridge::ChainedError("Failed to find output", e);
    }
}

void decrypt_transaction(const Network& network, db::Connection& c, std::uint32_t account,
                         std::span<const std::uint8_t> txid, std::uint32_t height, const zp::Transaction& tx) {
    const std::uint32_t id_tx = find_transaction(c, account, txid);
    const auto sapling = sapling_keys(c, account);
    const Context x{
        network, c,
        account, height,
        id_tx,   zp::zip212_enforcement(height, network.activation_height(zp::NetworkUpgrade::Canopy))};
    ActionCounts counts;

    counts.transparent_inputs = tx.vin.size();
    for (std::size_t i = 0; i < tx.vout.size(); ++i) {
        ++counts.transparent_outputs;
        const auto& out = tx.vout[i];
        store_output(transparent_address_of(network, out.script_pubkey), out.value, c, account, height, id_tx,
                     static_cast<std::uint32_t>(i), kTransparentPool);
    }

    if (tx.sapling) {
        counts.sapling_spends = tx.sapling->spends.size();
        counts.sapling_outputs = tx.sapling->outputs.size();
        for (std::size_t i = 0; sapling && i < tx.sapling->outputs.size(); ++i) {
            const auto& o = tx.sapling->outputs[i];
            const auto vout = static_cast<std::uint32_t>(i);
            if (const auto hit = zp::sapling_decrypt_note(sapling->ivk, x.zip212, o.ephemeral_key, o.cmu,
                                                          o.enc_ciphertext)) {
                // A received note the synchronizer did not record keeps its memo, with no note.
                std::optional<std::uint32_t> note;
                if (const auto cmu = zp::sapling_cmu(hit->note))
                    note = note_by_cmx(c, account, *cmu);
                process_memo(note, std::nullopt, c, hit->memo, account, height, id_tx, vout, kSaplingPool);
            } else if (const auto sent =
                           zp::sapling_recover_output(sapling->ovk, x.zip212, o.cv, o.cmu, o.ephemeral_key,
                                                      o.enc_ciphertext, o.out_ciphertext)) {
                const std::string address =
                    account::as_engine_errors([&] { return sapling_address(network, sent->note); });
                const auto output = store_output(address, signed_value(sent->note.value), c, account, height,
                                                 id_tx, vout, kSaplingPool);
                process_memo(std::nullopt, output, c, sent->memo, account, height, id_tx, vout, kSaplingPool);
            }
        }
    }

    const auto orchard = orchard_keys(c, account);
    if (tx.orchard) {
        const auto& actions = tx.orchard->actions;
        debug("decrypt_memo: orchard bundle with " + std::to_string(actions.size()) + " actions");
        counts.orchard_inputs = counts.orchard_outputs = actions.size();
        for (std::size_t i = 0; orchard && i < actions.size(); ++i)
            process_action(x, *orchard, actions[i], static_cast<std::uint32_t>(i), kOrchardPool);
    }
    if (!tx.ironwood) {
        debug("decrypt_memo: no ironwood bundle in tx " + hex(txid));
    } else {
        const auto& actions = tx.ironwood->actions;
        debug("decrypt_memo: ironwood bundle with " + std::to_string(actions.size()) + " actions");
        counts.ironwood_inputs = counts.ironwood_outputs = actions.size();
        for (std::size_t i = 0; orchard && i < actions.size(); ++i)
            process_action(x, *orchard, actions[i], static_cast<std::uint32_t>(i), kIronwoodPool);
    }

    const std::uint64_t fee = fee_estimate(counts);
    c.prepare("UPDATE transactions SET fee = ? WHERE id_tx = ?")
        .bind_all(
            static_cast<std::int64_t>(std::min<std::uint64_t>(fee, std::numeric_limits<std::int64_t>::max())),
            id_tx)
        .run();
}

boost::asio::awaitable<void> decrypt_memo(Network network, db::Connection& c, net::LwdServer& client,
                                          std::uint32_t account, std::vector<std::uint8_t> txid) {
    debug("decrypt_memo " + std::to_string(account) + " " + hex(txid));
    auto download = client.transaction(network, txid);
    const auto [height, tx] = co_await std::move(download);
    // What the server sent is stored under the id asked for only if it is that transaction.
    const auto got = zp::txid(tx);
    if (!std::equal(got.begin(), got.end(), txid.begin(), txid.end()))
        throw bridge::EngineError("The server sent another transaction than " + hex(txid));
    decrypt_transaction(network, c, account, txid, height, tx);
}

boost::asio::awaitable<void> fetch_tx_details(Network network, db::Connection& c, net::LwdServer& client,
                                              std::uint32_t account) {
    debug("fetch_tx_details");
    struct Pending {
        std::uint32_t id_tx;
        std::vector<std::uint8_t> txid;
    };
    std::vector<Pending> pending;
    {
        auto s = c.prepare("SELECT id_tx, txid FROM transactions WHERE account = ? AND details = 0");
        s.bind(1, account);
        while (s.step())
            pending.push_back({s.u32(0), s.blob(1)});
    }
    for (auto& row : pending) {
        auto details = decrypt_memo(network, c, client, account, row.txid);
        co_await std::move(details);
        const TxSummary summary = summarize_tx(c, row.id_tx);
        c.prepare("UPDATE transactions SET details = 1, tpe = ?, value = ?, zsa_value = ?, asset_id = ? "
                  "WHERE id_tx = ?")
            .bind_all(std::uint32_t(summary.tpe), summary.value, summary.zsa_value,
                      summary.asset_id ? std::optional<std::int64_t>(*summary.asset_id) : std::nullopt,
                      row.id_tx)
            .run();
    }
}

} // namespace zenvik::memo
