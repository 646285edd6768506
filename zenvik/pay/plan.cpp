#include "pay/plan.h"

#include "account/account.h"
#include "account/spendable.h"
#include "bridge/dispatch.h"
#include "bridge/error_chain.h"
#include "key/key.h"

#include "zcash_protocol/address.h"
#include "zcash_protocol/note_encryption.h"
#include "zcash_protocol/reddsa.h"
#include "zcash_protocol/sinsemilla.h"
#include "zcash_protocol/transaction.h"
#include "zcash_protocol/unified.h"
#include "zcash_trees/legacy.h"
#include "zcash_trees/orchard.h"
#include "zcash_trees/sapling.h"

#include "qvcommon/random.h"
#include "qvcommon/secp256k1.h"

#include <algorithm>
#include <optional>
#include <variant>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::pay {

namespace zp = zcash_protocol;
namespace zt = zcash_trees::ruze;
using bridge::EngineError;

namespace {

Bytes32 random32() {
    Bytes32 out{};
    if (!qvcommon::secureRandomFill(out.data(), out.size()))
        throw EngineError("the system's random source failed");
    return out;
}

template <class Scalar> Scalar random_scalar() {
    std::array<std::uint8_t, 64> wide{};
    if (!qvcommon::secureRandomFill(wide.data(), wide.size()))
        throw EngineError("the system's random source failed");
    return Scalar::from_bytes_wide(wide);
}

// One output of the transaction, its pool chosen.
struct Target {
    std::uint8_t pool = kTransparent;
    std::string address;
    zp::TransparentAddress transparent;
    std::optional<zp::SaplingPaymentAddress> sapling;
    std::optional<zp::OrchardPaymentAddress> orchard;
    std::uint64_t amount = 0;
    zp::Memo memo{};
    std::string memo_text;
    bool change = false;
};

zp::Memo memo_of(const wire::Recipient& r, std::string& shown) {
    zp::Memo memo{};
    if (r.memoBytes) {
        if (r.memoBytes->size() > zp::kMemoSize)
            throw EngineError("Memo too long");
        std::copy(r.memoBytes->begin(), r.memoBytes->end(), memo.begin());
        if (r.memoBytes->empty())
            memo[0] = 0xF6;
        return memo;
    }
    if (r.memo && !r.memo->empty()) {
        if (r.memo->size() > zp::kMemoSize)
            throw EngineError("Memo too long");
        std::copy(r.memo->begin(), r.memo->end(), memo.begin());
        shown = *r.memo;
        return memo;
    }
    // No memo (ZIP 302).
    memo[0] = 0xF6;
    return memo;
}

bool native_asset(const Bytes& asset) {
    return std::all_of(asset.begin(), asset.end(), [](std::uint8_t b) { return b == 0; }) &&
           (asset.empty() || asset.size() == 32);
}

// The receiver a payment goes to: an explicit pool restriction first, else the most private receiver the
// transaction can carry (Ironwood while it is active and the sources include it, then Orchard, Sapling,
// transparent).
Target resolve(const zcash_trees::Network& network, const wire::Recipient& r, std::uint8_t src, bool v6) {
    const auto nt = network.network_type();
    Target t;
    t.address = r.address;
    t.amount = r.amount;
    if (!native_asset(r.asset))
        throw EngineError("Only ZEC can be sent from this account");
    t.memo = memo_of(r, t.memo_text);
    // A memo has no place in a transparent output: refused rather than lost.
    const bool has_memo = (r.memoBytes && !r.memoBytes->empty()) || (r.memo && !r.memo->empty());
    const char* no_memo = "A transparent address cannot receive a memo";
    if (key::is_tex_address(network, r.address)) {
        // A TEX address takes funds from transparent inputs only (ZIP 320).
        if (src != pool_bit(kTransparent))
            throw EngineError("A TEX address can only be paid from transparent funds");
        t.transparent.kind = zp::TransparentAddress::Kind::P2pkh;
        t.transparent.hash = zp::decode_tex_address(r.address, nt);
        if (has_memo)
            throw EngineError(no_memo);
        return t;
    }
    std::optional<zp::TransparentAddress> ta;
    std::optional<zp::SaplingPaymentAddress> sa;
    std::optional<zp::OrchardPaymentAddress> oa;
    try {
        ta = zp::decode_transparent_address(r.address, nt);
    } catch (const zp::AddressError&) {
    }
    if (!ta) {
        try {
            sa = zp::decode_sapling_address(r.address, nt);
        } catch (const zp::AddressError&) {
        }
    }
    if (!ta && !sa) {
        try {
            const auto ua = zp::UnifiedAddress::decode(r.address, nt);
            ta = ua.transparent;
            sa = ua.sapling;
            oa = ua.orchard;
        } catch (const zp::AddressError&) {
            throw EngineError("Invalid address: " + r.address);
        }
    }
    const std::uint8_t allowed = r.pools ? *r.pools : 0xFF;
    const auto allows = [&](std::uint8_t pool) { return (allowed & pool_bit(pool)) != 0; };
    const bool ironwood_first = v6 && (src & pool_bit(kIronwood)) != 0;
    if (oa) {
        std::vector<std::uint8_t> order;
        if (ironwood_first)
            order = {kIronwood, kOrchard};
        else
            order = {kOrchard};
        if (v6 && !ironwood_first)
            order.push_back(kIronwood);
        for (const auto pool : order) {
            if (allows(pool)) {
                t.pool = pool;
                t.orchard = oa;
                return t;
            }
        }
    }
    if (sa && allows(kSapling)) {
        t.pool = kSapling;
        t.sapling = sa;
        return t;
    }
    if (ta && allows(kTransparent)) {
        t.pool = kTransparent;
        t.transparent = *ta;
        if (has_memo)
            throw EngineError(no_memo);
        return t;
    }
    throw EngineError("No receiver of " + r.address + " is in the pools asked for");
}

struct Candidate {
    std::uint32_t id = 0;
    std::uint8_t pool = 0;
    std::uint64_t value = 0;
};

std::vector<Candidate> candidates(db::Connection& c, std::uint32_t account, std::uint8_t src,
                                  std::uint32_t checkpoint, bool v6, std::uint32_t next) {
    std::vector<Candidate> out;
    if (src & pool_bit(kTransparent)) {
        // Coins of the account's derived addresses, keyed by their outpoint.
        auto s = c.prepare(
            "SELECT n.id_note, n.value FROM notes n LEFT JOIN spends s ON s.id_note = n.id_note "
            "WHERE n.account = ?1 AND n.pool = 0 AND s.id_note IS NULL AND NOT n.locked AND "
            "n.id_asset IS NULL AND n.taddress IS NOT NULL AND length(n.nullifier) = 36 AND NOT "
            "EXISTS (SELECT 1 FROM reserved_notes r WHERE r.nullifier = n.nullifier AND r.expiry >= "
            "?2)");
        s.bind_all(account, next);
        while (s.step())
            out.push_back({s.u32(0), kTransparent, static_cast<std::uint64_t>(s.i64(1))});
    }
    for (const std::uint8_t pool : {kSapling, kOrchard, kIronwood}) {
        if (!(src & pool_bit(pool)) || (pool == kIronwood && !v6))
            continue;
        auto s = c.prepare(
            "SELECT n.id_note, n.value FROM notes n JOIN witnesses w ON w.note = n.id_note "
            "AND w.height = ?3 LEFT JOIN spends s ON s.id_note = n.id_note WHERE n.account = ?1 "
            "AND n.pool = ?2 AND s.id_note IS NULL AND NOT n.locked AND n.id_asset IS NULL AND NOT EXISTS "
            "(SELECT 1 FROM reserved_notes r WHERE r.nullifier = n.nullifier AND r.expiry >= ?4)");
        s.bind_all(account, std::uint32_t(pool), checkpoint, next);
        while (s.step())
            out.push_back({s.u32(0), pool, static_cast<std::uint64_t>(s.i64(1))});
    }
    // Largest first: the fewest inputs, so the smallest fee.
    std::stable_sort(out.begin(), out.end(),
                     [](const Candidate& a, const Candidate& b) { return a.value > b.value; });
    return out;
}

// Change goes to the most private pool among the notes spent: transparent change only when nothing
// shielded is spent.
std::uint8_t change_pool(const std::vector<Candidate>& selected) {
    if (selected.empty())
        return kSapling;
    std::uint8_t best = kTransparent;
    for (const auto& n : selected)
        best = std::max(best, n.pool);
    return best;
}

FeeShape shape_of(const std::vector<Candidate>& selected, const std::vector<Target>& targets,
                  std::optional<std::uint8_t> change) {
    std::array<std::size_t, 4> spends{}, outputs{};
    for (const auto& n : selected)
        ++spends[n.pool];
    for (const auto& t : targets)
        ++outputs[t.pool];
    if (change)
        ++outputs[*change];
    const auto actions = [&](std::uint8_t pool) -> std::size_t {
        const auto n = std::max(spends[pool], outputs[pool]);
        return n == 0 ? 0 : std::max<std::size_t>(n, 2);
    };
    FeeShape s;
    s.transparent_inputs = spends[kTransparent];
    s.transparent_outputs = outputs[kTransparent];
    s.sapling_spends = spends[kSapling];
    s.sapling_outputs = outputs[kSapling];
    s.orchard_actions = actions(kOrchard);
    s.ironwood_actions = actions(kIronwood);
    return s;
}

// What the chain looked like at the checkpoint: the roots and the edges the notes' paths are completed
// with.
struct Trees {
    zt::AuthPath sapling_edge, orchard_edge, ironwood_edge;
    Bytes32 sapling_root{}, orchard_root{}, ironwood_root{};
};

template <class H>
std::pair<zt::AuthPath, Bytes32> edge_of(const Bytes& frontier, const H& hasher, const char* pool) {
    zt::Edge edge;
    if (!frontier.empty()) {
        const auto f = zt::legacy::CommitmentTreeFrontier::read(frontier);
        if (!f)
            throw EngineError(std::string("the server's ") + pool + " tree does not read: " + f.error());
        edge = f->to_edge(hasher);
    }
    return edge.to_auth_path_and_root(hasher);
}

Path to_path(const account::AuthenticationPath& p) {
    Path out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = p[i];
    return out;
}

struct Keys {
    std::optional<zp::OrchardFullViewingKey> orchard;
    std::optional<zp::SaplingDiversifiableFullViewingKey> sapling;

    // The Sapling key's internal (change) scope, derived once at its first use; `sapling` must be set.
    const zp::SaplingDiversifiableFullViewingKey& sapling_internal() {
        if (!m_sapling_internal)
            m_sapling_internal = sapling->derive_internal();
        return *m_sapling_internal;
    }

private:
    std::optional<zp::SaplingDiversifiableFullViewingKey> m_sapling_internal;
};

// The action-form bundle of one pool, with what signing and proving need of each action.
struct ActionBundle {
    zp::OrchardBundle bundle;
    std::vector<ActionData> data;
};

// A note of value 0 to a random address (a random diversifier and a random transmission key): what fills
// the actions a bundle has beyond its real outputs or spends. The group has prime order, so a random multiple
// of the spend authorisation base is as uniform a transmission key as a random multiple of g_d, and its
// table makes it cheap. The note's commitment is `cm` and its diversified base `g_d`.
zp::OrchardNote dummy_note(const zp::PallasBase& rho, std::uint8_t lead, zp::PallasPoint& cm,
                           zp::PallasPoint& g_d) {
    zp::OrchardNote n;
    for (;;) {
        zp::PallasScalar k = random_scalar<zp::PallasScalar>();
        if (k.is_zero())
            continue;
        const auto r = random32();
        std::copy(r.begin(), r.begin() + 11, n.d.begin());
        g_d = zp::orchard_diversify_hash(n.d);
        n.pk_d = zp::orchard_spend_auth_base_table().mul(k).to_bytes();
        n.rho = rho;
        n.lead_byte = lead;
        n.rseed = random32();
        if (const auto c = zp::orchard_note_commitment(n, g_d)) {
            cm = *c;
            return n;
        }
    }
}

struct ActionOutput {
    const Target* target = nullptr; // none for a dummy output
    std::optional<Bytes32> ovk;
};

ActionBundle build_actions(std::uint8_t pool, const std::vector<account::OrchardInput>& inputs,
                           const std::vector<ActionOutput>& outputs, const zp::OrchardFullViewingKey* fvk,
                           const Bytes32& anchor) {
    const bool ironwood = pool == kIronwood;
    const std::uint8_t lead = ironwood ? 3 : 2;
    ActionBundle out;
    out.bundle.flags = 0x03;
    out.bundle.anchor = anchor;
    // rk = ak + [alpha]G for every real spend: the account's ak decoded once.
    std::optional<zp::PallasPoint> ak;
    if (!inputs.empty()) {
        ak = zp::PallasPoint::from_bytes(fvk->ak.to_bytes());
        if (!ak || ak->is_identity())
            throw EngineError("the account's Orchard key does not randomise");
    }
    const std::size_t n = std::max<std::size_t>({inputs.size(), outputs.size(), 2});
    for (std::size_t i = 0; i < n; ++i) {
        ActionData d;
        zp::PallasBase nk;
        zp::PallasPoint cm, g_d;
        if (i < inputs.size()) {
            d.spent = inputs[i].note;
            d.scope = inputs[i].scope;
            d.position = inputs[i].position;
            d.path = to_path(inputs[i].path);
            cm = inputs[i].cm;
            nk = fvk->nk;
        } else {
            // A dummy spend of value 0 under keys of its own: a random spend authorising key and
            // nullifier deriving key, a note to a random address.
            d.dummy = true;
            zp::PallasScalar ask = random_scalar<zp::PallasScalar>();
            while (ask.is_zero())
                ask = random_scalar<zp::PallasScalar>();
            d.dummy_ask = ask.to_bytes();
            nk = random_scalar<zp::PallasBase>();
            d.spent = dummy_note(random_scalar<zp::PallasBase>(), lead, cm, g_d);
        }
        const Bytes32 nf =
            zp::orchard_nullifier(nk, d.spent.rho, zp::orchard_psi(d.spent.rseed, d.spent.rho), cm);
        const auto rho = *zp::PallasBase::from_bytes(nf);

        zp::Memo memo{};
        memo[0] = 0xF6;
        std::optional<Bytes32> ovk;
        zp::PallasPoint out_cm;
        if (i < outputs.size() && outputs[i].target) {
            const Target& t = *outputs[i].target;
            d.output.d = t.orchard->d;
            d.output.pk_d = t.orchard->pk_d.to_bytes();
            d.output.value = t.amount;
            d.output.rho = rho;
            d.output.lead_byte = lead;
            g_d = zp::orchard_diversify_hash(d.output.d);
            for (;;) {
                d.output.rseed = random32();
                if (const auto c = zp::orchard_note_commitment(d.output, g_d)) {
                    out_cm = *c;
                    break;
                }
            }
            memo = t.memo;
            ovk = outputs[i].ovk;
        } else {
            d.output = dummy_note(rho, lead, out_cm, g_d);
        }
        const Bytes32 cmx = zp::extract_p(out_cm).to_bytes();

        const auto alpha = random_scalar<zp::PallasScalar>();
        const auto rcv = random_scalar<zp::PallasScalar>();
        d.alpha = alpha.to_bytes();
        d.rcv = rcv.to_bytes();
        const std::int64_t v = std::int64_t(d.spent.value) - std::int64_t(d.output.value);
        const Bytes32 cv = zp::orchard_value_commitment(
                               zp::signed_value<zp::PallasScalar>(std::uint64_t(v < 0 ? -v : v), v < 0), rcv)
                               .to_bytes();
        const auto enc = zp::orchard_encrypt_note(d.output, memo, ovk, cv, g_d, cmx);
        if (!enc)
            throw EngineError("an output note does not encrypt");

        // rk = ak + [alpha]G, from the randomised key itself for a dummy; for a real spend the account's
        // ak is what the signer will match.
        zp::OrchardAction a;
        a.cv = cv;
        a.nullifier = nf;
        if (d.dummy) {
            const auto ask = *zp::PallasScalar::from_bytes(d.dummy_ask);
            a.rk = zp::redpallas::verification_key(zp::SigKind::SpendAuth,
                                                   zp::redpallas::randomize_signing_key(ask, alpha));
        } else {
            a.rk = (*ak + zp::orchard_spend_auth_base_table().mul(alpha)).to_bytes();
        }
        a.cmx = cmx;
        a.ephemeral_key = enc->ephemeral_key;
        zp::set_note_ciphertext(a, enc->enc_ciphertext);
        a.out_ciphertext = enc->out_ciphertext;
        out.bundle.actions.push_back(a);
        out.bundle.value_balance += v;
        out.data.push_back(d);
    }
    out.bundle.proof.assign(orchard_proof_size(out.bundle.actions.size()), 0);
    return out;
}

std::string shielded_address_text(const zcash_trees::Network& network, const Target& t) {
    if (t.sapling)
        return zp::encode_sapling_address(*t.sapling, network.network_type());
    zp::UnifiedAddress ua;
    ua.orchard = t.orchard;
    return ua.encode(network.network_type());
}

} // namespace

std::uint64_t conventional_fee(const FeeShape& s) {
    const auto ceil_div = [](std::size_t a, std::size_t b) { return (a + b - 1) / b; };
    // Standard P2PKH sizes: an input is 150 bytes, an output 34, so each counts as one.
    const std::size_t transparent =
        std::max(ceil_div(s.transparent_inputs * 150, 150), ceil_div(s.transparent_outputs * 34, 34));
    const std::size_t logical =
        transparent + std::max(s.sapling_spends, s.sapling_outputs) + s.orchard_actions + s.ironwood_actions;
    return kMarginalFee * std::max<std::uint64_t>(kGraceActions, logical);
}

std::string format_zec(std::uint64_t zatoshis) {
    std::string out = std::to_string(zatoshis / 100000000);
    std::uint64_t fraction = zatoshis % 100000000;
    if (fraction == 0)
        return out;
    std::string digits = std::to_string(fraction);
    digits.insert(0, 8 - digits.size(), '0');
    while (digits.back() == '0')
        digits.pop_back();
    return out + "." + digits;
}

namespace {

boost::asio::awaitable<wire::PcztPackage> plan(zcash_trees::Network network, db::Connection& c,
                                               net::LwdServer& server, std::uint32_t account,
                                               std::vector<wire::Recipient> recipients,
                                               wire::PaymentOptions options,
                                               std::optional<std::vector<std::uint32_t>> only) {
    if (recipients.empty())
        throw EngineError("No recipient");
    auto tip_call = server.latest_height();
    const std::uint32_t tip = co_await std::move(tip_call);
    const std::uint32_t next = tip + 1;
    const bool v6 = network.is_nu_active(zp::NetworkUpgrade::Nu6_3, next);
    const std::uint8_t src = options.srcPools;

    // No amount above the 21 million ZEC there can ever be, so that no sum below wraps around.
    constexpr std::uint64_t kMaxMoney = 21000000ull * 100000000ull;
    std::uint64_t asked = 0;
    std::vector<Target> targets;
    for (const auto& r : recipients) {
        asked += r.amount;
        if (r.amount > kMaxMoney || asked > kMaxMoney)
            throw EngineError("Invalid amount: more than 21,000,000 ZEC");
        targets.push_back(resolve(network, r, src, v6));
    }

    std::uint32_t checkpoint = 0;
    {
        auto s = c.prepare("SELECT MAX(height) FROM witnesses WHERE account = ?1");
        s.bind(1, account);
        if (s.step())
            checkpoint = s.u32(0);
    }
    // A reservation whose payment can no longer be mined has ended.
    c.prepare("DELETE FROM reserved_notes WHERE expiry < ?1").bind_all(next).run();
    auto pool_notes = candidates(c, account, src, checkpoint, v6, next);
    if (only) {
        std::erase_if(pool_notes, [&](const Candidate& n) {
            return std::find(only->begin(), only->end(), n.id) == only->end();
        });
        if (pool_notes.size() != only->size())
            throw EngineError("A note to spend is spent, locked, reserved by a payment not yet mined or has "
                              "no witness at the checkpoint");
    }

    // Note selection: largest first until the outputs and the fee for that shape are covered. A remainder
    // too small to pay for its own change output goes to the fee.
    std::uint64_t total = 0;
    for (const auto& t : targets)
        total += t.amount;
    std::vector<Candidate> selected;
    std::uint64_t sum = 0, fee = 0;
    std::optional<std::uint8_t> change;
    std::size_t next_note = 0;
    for (;;) {
        const std::uint64_t fee0 = conventional_fee(shape_of(selected, targets, std::nullopt));
        const std::uint8_t cp = change_pool(selected);
        const std::uint64_t fee1 = conventional_fee(shape_of(selected, targets, cp));
        const std::uint64_t need0 = options.recipientPaysFee ? total : total + fee0;
        if (!selected.empty() && sum >= need0) {
            const std::uint64_t need1 = options.recipientPaysFee ? total : total + fee1;
            if (sum > need1) {
                change = cp;
                fee = fee1;
            } else {
                // Exactly the amount when the recipient pays the fee; otherwise a leftover that cannot pay
                // for a change output of its own, which the fee takes.
                fee = options.recipientPaysFee ? fee0 : sum - total;
            }
            break;
        }
        if (next_note == pool_notes.size())
            throw EngineError("Not enough funds, " + format_zec(need0 - sum) + " more ZEC required");
        selected.push_back(pool_notes[next_note++]);
        sum += selected.back().value;
    }
    if (options.recipientPaysFee) {
        // The first recipient must receive something once the fee is taken.
        if (targets.front().amount <= fee)
            throw EngineError("Not enough funds, " + format_zec(fee - targets.front().amount + 1) +
                              " more ZEC required");
        targets.front().amount -= fee;
    }
    // Above zero whenever there is change: the selection keeps change only for a sum above what is needed.
    const std::uint64_t change_value = sum - total - (options.recipientPaysFee ? 0 : fee);

    Keys keys;
    keys.orchard = account::get_orchard_vk(c, account);
    keys.sapling = account::get_sapling_vk(c, account);
    if (change) {
        Target t;
        t.pool = *change;
        t.amount = change_value;
        t.change = true;
        t.memo[0] = 0xF6;
        // The synchronisation scans the change scope only of accounts that use it; any other account gets
        // its change on its own default address, or it would never see it.
        auto own = c.prepare("SELECT use_internal, def_dindex FROM accounts WHERE id_account = ?");
        own.bind(1, account);
        if (!own.step())
            throw EngineError("No account " + std::to_string(account));
        const bool use_internal = own.boolean(0);
        const std::uint32_t def_dindex = own.u32(1);
        if (*change == kTransparent) {
            auto s =
                use_internal
                    ? c.prepare("SELECT address FROM transparent_address_accounts WHERE account = ?1 "
                                "ORDER BY scope DESC, dindex LIMIT 1")
                    : c.prepare("SELECT t.address FROM transparent_address_accounts t JOIN accounts a ON "
                                "a.id_account = t.account WHERE t.account = ?1 AND t.scope = 0 ORDER BY "
                                "t.dindex = a.def_dindex DESC, t.dindex LIMIT 1");
            s.bind(1, account);
            if (!s.step())
                throw EngineError("The account has no transparent address for its change");
            t.address = s.text(0);
            t.transparent = zp::decode_transparent_address(t.address, network.network_type());
        } else if (*change == kSapling) {
            if (!keys.sapling)
                throw EngineError("The account has no Sapling key for its change");
            if (use_internal) {
                t.sapling = keys.sapling_internal().default_address().second;
            } else {
                const auto found = keys.sapling->to_ivk().find_address(zp::diversifier_index(def_dindex));
                t.sapling = found ? found->second : keys.sapling->default_address().second;
            }
        } else {
            if (!keys.orchard)
                throw EngineError("The account has no Orchard key for its change");
            t.orchard = use_internal ? keys.orchard->address(zp::DiversifierIndex{}, zp::Scope::Internal)
                                     : keys.orchard->address(zp::diversifier_index(def_dindex));
        }
        if (*change != kTransparent)
            t.address = shielded_address_text(network, t);
        targets.push_back(t);
    }

    // The trees at the checkpoint give the anchors and complete the notes' paths; an account with no
    // checkpoint yet spends no shielded note, and its outputs take the tip's trees as anchors.
    auto trees_call = server.tree_state(checkpoint ? checkpoint : tip);
    const net::TreeStates states = co_await std::move(trees_call);
    const zt::SaplingHasher sapling_hasher;
    const zt::OrchardHasher orchard_hasher;
    // Only the trees of the pools the transaction touches: each costs a few dozen hashes.
    const auto spends_from = [&](std::uint8_t pool) {
        return std::any_of(selected.begin(), selected.end(),
                           [&](const Candidate& n) { return n.pool == pool; });
    };
    const auto pays_to = [&](std::uint8_t pool) {
        return std::any_of(targets.begin(), targets.end(), [&](const Target& t) { return t.pool == pool; });
    };
    // The roots of empty subtrees never change.
    static const account::AuthenticationPath sapling_empty = zt::empty_roots(zt::SaplingHasher{});
    static const account::AuthenticationPath orchard_empty = zt::empty_roots(zt::OrchardHasher{});
    Trees trees;
    if (spends_from(kSapling))
        std::tie(trees.sapling_edge, trees.sapling_root) = edge_of(states.sapling, sapling_hasher, "Sapling");
    if (spends_from(kOrchard) || pays_to(kOrchard))
        std::tie(trees.orchard_edge, trees.orchard_root) = edge_of(states.orchard, orchard_hasher, "Orchard");
    if (spends_from(kIronwood) || pays_to(kIronwood))
        std::tie(trees.ironwood_edge, trees.ironwood_root) =
            edge_of(states.ironwood, orchard_hasher, "Ironwood");

    zp::Transaction tx;
    tx.version = v6 ? 6 : 5;
    tx.overwintered = true;
    tx.version_group_id = v6 ? zp::kV6VersionGroupId : zp::kV5VersionGroupId;
    tx.consensus_branch_id = network.consensus_branch_id(next);
    tx.expiry_height = next + kExpiryDelta;

    Pczt pczt;
    pczt.account = account;
    pczt.height = tip;
    pczt.fee = fee;
    for (const auto& n : selected)
        if (n.pool != kTransparent)
            pczt.inputs.push_back({n.pool, n.value, {}});
    for (const auto& t : targets) {
        if (!t.change)
            pczt.outputs.push_back({t.pool, t.amount, t.address, t.memo_text});
    }

    for (const auto& n : selected) {
        if (n.pool != kTransparent)
            continue;
        auto s = c.prepare(
            "SELECT n.nullifier, n.taddress, a.address FROM notes n JOIN transparent_address_accounts a "
            "ON a.id_taddress = n.taddress WHERE n.id_note = ?1");
        s.bind(1, n.id);
        if (!s.step())
            throw EngineError("a transparent coin has no address of the account");
        const auto outpoint = s.blob(0);
        zp::TxIn in;
        std::copy(outpoint.begin(), outpoint.begin() + 32, in.prevout.hash.begin());
        in.prevout.index = std::uint32_t(outpoint[32]) | std::uint32_t(outpoint[33]) << 8 |
                           std::uint32_t(outpoint[34]) << 16 | std::uint32_t(outpoint[35]) << 24;
        in.sequence = 0xffffffff;
        tx.vin.push_back(in);
        TransparentInputData d;
        d.value = n.value;
        d.taddress = s.u32(1);
        d.script = zp::script_pubkey_of(zp::decode_transparent_address(s.text(2), network.network_type()));
        pczt.transparent_inputs.push_back(d);
        pczt.inputs.push_back({kTransparent, n.value, s.text(2)});
    }
    for (const auto& t : targets) {
        if (t.pool == kTransparent) {
            zp::TxOut out;
            out.value = std::int64_t(t.amount);
            out.script_pubkey = zp::script_pubkey_of(t.transparent);
            tx.vout.push_back(out);
        }
    }

    // Sapling: the spends, then the outputs.
    {
        std::vector<const Candidate*> spends;
        for (const auto& n : selected)
            if (n.pool == kSapling)
                spends.push_back(&n);
        std::vector<const Target*> outs;
        for (const auto& t : targets)
            if (t.pool == kSapling)
                outs.push_back(&t);
        if (!spends.empty() || !outs.empty()) {
            if (!spends.empty() && !keys.sapling)
                throw EngineError("The account has no Sapling key");
            zp::SaplingBundle b;
            std::optional<account::SaplingNoteKeys> note_keys;
            if (!spends.empty())
                note_keys.emplace(*keys.sapling);
            for (const auto* n : spends) {
                const auto input = account::get_sapling_note(c, n->id, checkpoint, *note_keys,
                                                             trees.sapling_edge, sapling_empty);
                const std::uint8_t scope = input.scope;
                const auto& key = scope ? keys.sapling_internal() : *keys.sapling;
                const auto cm = zp::sapling_note_commitment(input.note);
                if (!cm)
                    throw EngineError("a Sapling note has no commitment");
                SaplingSpendData d;
                d.note = input.note;
                d.scope = scope;
                d.position = input.position;
                d.path = to_path(input.path);
                const auto alpha = random_scalar<zp::JubjubScalar>();
                const auto rcv = random_scalar<zp::JubjubScalar>();
                d.alpha = alpha.to_bytes();
                d.rcv = rcv.to_bytes();
                zp::SaplingSpend sp;
                sp.cv = zp::sapling_value_commitment(zp::JubjubScalar::from_u64(input.note.value), rcv)
                            .to_bytes();
                sp.anchor = trees.sapling_root;
                sp.nullifier = zp::sapling_nullifier(key.fvk.nk.to_bytes(), *cm, input.position);
                const auto rk = zp::redjubjub::randomize_verification_key(zp::SigKind::SpendAuth,
                                                                          key.fvk.ak.to_bytes(), alpha);
                if (!rk)
                    throw EngineError("the account's Sapling key does not randomise");
                sp.rk = *rk;
                b.spends.push_back(sp);
                b.value_balance += std::int64_t(input.note.value);
                pczt.sapling_spends.push_back(d);
            }
            for (const auto* t : outs) {
                SaplingOutputData d;
                d.note.d = t->sapling->d;
                d.note.pk_d = t->sapling->pk_d.to_bytes();
                d.note.value = t->amount;
                d.note.lead_byte = 2;
                do {
                    d.note.rseed = random32();
                } while (!zp::sapling_cmu(d.note));
                const auto rcv = random_scalar<zp::JubjubScalar>();
                d.rcv = rcv.to_bytes();
                zp::SaplingOutput o;
                o.cv = zp::sapling_value_commitment(zp::JubjubScalar::from_u64(t->amount), rcv).to_bytes();
                o.cmu = *zp::sapling_cmu(d.note);
                std::optional<Bytes32> ovk;
                if (keys.sapling)
                    ovk = (t->change ? keys.sapling_internal() : *keys.sapling).fvk.ovk;
                const auto enc = zp::sapling_encrypt_note(d.note, t->memo, ovk, o.cv);
                if (!enc)
                    throw EngineError("a Sapling output does not encrypt");
                o.ephemeral_key = enc->ephemeral_key;
                std::copy(enc->enc_ciphertext.begin(), enc->enc_ciphertext.end(), o.enc_ciphertext.begin());
                o.out_ciphertext = enc->out_ciphertext;
                b.outputs.push_back(o);
                b.value_balance -= std::int64_t(t->amount);
                pczt.sapling_outputs.push_back(d);
            }
            tx.sapling = b;
        }
    }

    // The action-form pools.
    std::optional<account::OrchardNoteKeys> orchard_note_keys;
    for (const std::uint8_t pool : {kOrchard, kIronwood}) {
        std::vector<account::OrchardInput> inputs;
        for (const auto& n : selected) {
            if (n.pool != pool)
                continue;
            if (!keys.orchard)
                throw EngineError("The account has no Orchard key");
            if (!orchard_note_keys)
                orchard_note_keys.emplace(*keys.orchard);
            const auto& edge = pool == kIronwood ? trees.ironwood_edge : trees.orchard_edge;
            inputs.push_back(account::get_orchard_note(c, n.id, checkpoint, *orchard_note_keys, edge,
                                                       orchard_empty, pool == kIronwood));
        }
        std::vector<ActionOutput> outs;
        for (const auto& t : targets) {
            if (t.pool != pool)
                continue;
            std::optional<Bytes32> ovk;
            if (keys.orchard)
                ovk = keys.orchard->dk_ovk(t.change ? zp::Scope::Internal : zp::Scope::External).second;
            outs.push_back({&t, ovk});
        }
        // Before Ironwood is active neither a recipient, a note nor change is ever in its pool.
        if (inputs.empty() && outs.empty())
            continue;
        auto built = build_actions(pool, inputs, outs, keys.orchard ? &*keys.orchard : nullptr,
                                   pool == kIronwood ? trees.ironwood_root : trees.orchard_root);
        (pool == kIronwood ? tx.ironwood : tx.orchard) = built.bundle;
        (pool == kIronwood ? pczt.ironwood : pczt.orchard) = std::move(built.data);
    }

    pczt.tx = zp::write_transaction(tx);

    wire::PcztPackage package;
    package.pczt = encode_pczt(pczt);
    package.nSpends = {pczt.transparent_inputs.size(), pczt.sapling_spends.size(), 0, 0};
    for (std::size_t i = 0; i < pczt.sapling_spends.size(); ++i)
        package.saplingIndices.push_back(i);
    for (std::size_t i = 0; i < pczt.orchard.size(); ++i)
        if (!pczt.orchard[i].dummy)
            package.orchardIndices.push_back(i);
    for (std::size_t i = 0; i < pczt.ironwood.size(); ++i)
        if (!pczt.ironwood[i].dummy)
            package.ironwoodIndices.push_back(i);
    package.nSpends[2] = package.orchardIndices.size();
    package.nSpends[3] = package.ironwoodIndices.size();
    const bool needs_sapling = !pczt.sapling_spends.empty();
    const bool needs_orchard = !package.orchardIndices.empty() || !package.ironwoodIndices.empty();
    bool transparent_keys = true;
    for (const auto& t : pczt.transparent_inputs) {
        auto s = c.prepare("SELECT sk IS NOT NULL FROM transparent_address_accounts WHERE id_taddress = ?1");
        s.bind(1, t.taddress);
        transparent_keys = transparent_keys && s.step() && s.i64(0) != 0;
    }
    package.canSign = transparent_keys && (!needs_sapling || account::get_sapling_sk(c, account)) &&
                      (!needs_orchard || account::get_orchard_sk(c, account));
    package.canBroadcast = package.canSign;
    for (const auto& r : recipients) {
        if (r.price) {
            package.price = r.price;
            break;
        }
    }
    package.category = options.category;

    // The price and category wait for the transaction under its id, which no signature changes.
    if (package.price || package.category) {
        const auto id = zp::txid(tx);
        c.prepare(
             "INSERT OR REPLACE INTO pending_txs(account, txid, height, price, category) VALUES (?1, ?2, ?3, "
             "?4, ?5)")
            .bind_all(account, Bytes(id.begin(), id.end()), tip, package.price, package.category)
            .run();
    }
    co_return package;
}

} // namespace

boost::asio::awaitable<wire::PcztPackage> plan_transaction(zcash_trees::Network network, db::Connection& c,
                                                           net::LwdServer& server, std::uint32_t account,
                                                           std::vector<wire::Recipient> recipients,
                                                           wire::PaymentOptions options) {
    return plan(std::move(network), c, server, account, std::move(recipients), std::move(options),
                std::nullopt);
}

boost::asio::awaitable<wire::PcztPackage> plan_from_notes(zcash_trees::Network network, db::Connection& c,
                                                          net::LwdServer& server, std::uint32_t account,
                                                          std::vector<wire::Recipient> recipients,
                                                          wire::PaymentOptions options,
                                                          std::vector<std::uint32_t> notes) {
    return plan(std::move(network), c, server, account, std::move(recipients), std::move(options),
                std::move(notes));
}

wire::PcztPackage sign_transaction(const zcash_trees::Network& network, db::Connection& c,
                                   std::uint32_t account, const wire::PcztPackage& package) {
    return sign_transaction(network, c, account, package, SpendAuthorizations{});
}

wire::PcztPackage sign_transaction(const zcash_trees::Network& network, db::Connection& c,
                                   std::uint32_t account, const wire::PcztPackage& package,
                                   const SpendAuthorizations& given) {
    Pczt pczt = decode_pczt(package.pczt);
    if (pczt.account != account)
        throw EngineError("The transaction was prepared for another account");
    zp::Transaction tx;
    try {
        tx = zp::read_transaction(pczt.tx, network.consensus_branch_id(pczt.height + 1));
    } catch (const zp::TransactionFormatError& e) {
        throw EngineError(std::string("Invalid PCZT: ") + e.what());
    }
    const bool has_sapling = tx.sapling && (!tx.sapling->spends.empty() || !tx.sapling->outputs.empty());
    if ((tx.sapling ? tx.sapling->spends.size() : 0) != pczt.sapling_spends.size() ||
        (tx.sapling ? tx.sapling->outputs.size() : 0) != pczt.sapling_outputs.size() ||
        (tx.orchard ? tx.orchard->actions.size() : 0) != pczt.orchard.size() ||
        (tx.ironwood ? tx.ironwood->actions.size() : 0) != pczt.ironwood.size())
        throw EngineError("Invalid PCZT: its signing data does not match the transaction");

    // The proofs come first: without a prover nothing is signed.
    std::shared_ptr<const SaplingProver> sapling_prover;
    std::shared_ptr<const OrchardProvingKey> orchard_pk, ironwood_pk;
    if (has_sapling)
        sapling_prover = get_sapling_prover();
    if (tx.orchard)
        orchard_pk = get_orchard_pk(network, false);
    if (tx.ironwood)
        ironwood_pk = get_orchard_pk(network, true);

    if (tx.vin.size() != pczt.transparent_inputs.size())
        throw EngineError("Invalid PCZT: its signing data does not match the transaction");
    zp::SpentOutputs spent;
    for (const auto& t : pczt.transparent_inputs) {
        spent.amounts.push_back(std::int64_t(t.value));
        spent.script_pubkeys.push_back(t.script);
    }
    const zp::Hash32 sighash = zp::signature_digest(tx, zp::kSighashAll, std::nullopt, spent);

    if (has_sapling) {
        std::optional<zp::SaplingExtendedSpendingKey> xsk, xsk_internal;
        if (!pczt.sapling_spends.empty()) {
            xsk = account::get_sapling_sk(c, account);
            if (!xsk)
                throw EngineError("The account cannot sign: it has no Sapling spending key");
        }
        zp::JubjubScalar bsk = zp::JubjubScalar::zero();
        for (std::size_t i = 0; i < pczt.sapling_spends.size(); ++i) {
            const auto& d = pczt.sapling_spends[i];
            if (d.scope && !xsk_internal)
                xsk_internal = xsk->derive_internal();
            const auto& key = d.scope ? *xsk_internal : *xsk;
            const auto alpha = zp::JubjubScalar::from_bytes(d.alpha);
            const auto rcv = zp::JubjubScalar::from_bytes(d.rcv);
            if (!alpha || !rcv)
                throw EngineError("Invalid PCZT: a Sapling scalar out of range");
            const auto rsk = zp::redjubjub::randomize_signing_key(key.expsk.ask, *alpha);
            auto& spend = tx.sapling->spends[i];
            if (zp::redjubjub::verification_key(zp::SigKind::SpendAuth, rsk) != spend.rk)
                throw EngineError("The transaction spends a note this account cannot sign for");
            SaplingSpendWitness w;
            w.note = d.note;
            w.ak = key.expsk.to_full_viewing_key().ak.to_bytes();
            w.nsk = key.expsk.nsk.to_bytes();
            w.position = d.position;
            w.path = d.path;
            w.anchor = spend.anchor;
            w.alpha = d.alpha;
            w.rcv = d.rcv;
            spend.zkproof = sapling_prover->spend_proof(w);
            spend.spend_auth_sig = zp::redjubjub::sign(zp::SigKind::SpendAuth, rsk, sighash);
            bsk = bsk + *rcv;
        }
        for (std::size_t i = 0; i < pczt.sapling_outputs.size(); ++i) {
            const auto& d = pczt.sapling_outputs[i];
            const auto rcv = zp::JubjubScalar::from_bytes(d.rcv);
            if (!rcv)
                throw EngineError("Invalid PCZT: a Sapling scalar out of range");
            SaplingOutputWitness w;
            w.note = d.note;
            w.esk = zp::sapling_esk(d.note.rseed).to_bytes();
            w.rcv = d.rcv;
            tx.sapling->outputs[i].zkproof = sapling_prover->output_proof(w);
            bsk = bsk - *rcv;
        }
        tx.sapling->binding_sig = zp::redjubjub::sign(zp::SigKind::Binding, bsk, sighash);
    }

    std::optional<zp::PallasScalar> orchard_ask;
    const auto sign_actions = [&](zp::OrchardBundle& bundle, const std::vector<ActionData>& data,
                                  const OrchardProvingKey& pk, const std::map<std::size_t, Bytes64>& made) {
        if (!made.empty() && made.rbegin()->first >= data.size())
            throw EngineError("A spend authorisation was given for an action the transaction does not have");
        zp::PallasScalar bsk = zp::PallasScalar::zero();
        std::vector<OrchardActionWitness> witnesses;
        for (std::size_t i = 0; i < data.size(); ++i) {
            const auto& d = data[i];
            const auto alpha = zp::PallasScalar::from_bytes(d.alpha);
            const auto rcv = zp::PallasScalar::from_bytes(d.rcv);
            if (!alpha || !rcv)
                throw EngineError("Invalid PCZT: an Orchard scalar out of range");
            auto& action = bundle.actions[i];
            const auto found = made.find(i);
            if (found != made.end()) {
                // Made elsewhere: it must be the spend's own authorisation, or the network would refuse it.
                if (d.dummy ||
                    !zp::redpallas::verify(zp::SigKind::SpendAuth, action.rk, sighash, found->second))
                    throw EngineError("A given spend authorisation does not verify for action " +
                                      std::to_string(i));
                action.spend_auth_sig = found->second;
            } else {
                zp::PallasScalar ask;
                if (d.dummy) {
                    const auto a = zp::PallasScalar::from_bytes(d.dummy_ask);
                    if (!a)
                        throw EngineError("Invalid PCZT: an Orchard scalar out of range");
                    ask = *a;
                } else {
                    if (!orchard_ask) {
                        const auto sk = account::get_orchard_sk(c, account);
                        if (!sk)
                            throw EngineError("The account cannot sign: it has no Orchard spending key");
                        orchard_ask = zp::orchard_spend_authorizing_key(*sk);
                        const auto fvk = account::get_orchard_vk(c, account);
                        if (!orchard_ask || !fvk ||
                            zp::redpallas::verification_key(zp::SigKind::SpendAuth, *orchard_ask) !=
                                fvk->ak.to_bytes())
                            throw EngineError("The account's Orchard key cannot sign");
                    }
                    ask = *orchard_ask;
                }
                const auto rsk = zp::redpallas::randomize_signing_key(ask, *alpha);
                // A spend signed under another key than its rk would only be refused by the network.
                if (!d.dummy && zp::redpallas::verification_key(zp::SigKind::SpendAuth, rsk) != action.rk)
                    throw EngineError("The transaction spends a note this account cannot sign for");
                action.spend_auth_sig = zp::redpallas::sign(zp::SigKind::SpendAuth, rsk, sighash);
            }
            bsk = bsk + *rcv;
            OrchardActionWitness w;
            w.spent = d.spent;
            w.dummy = d.dummy;
            w.position = d.position;
            w.path = d.path;
            w.alpha = d.alpha;
            w.rcv = d.rcv;
            w.output = d.output;
            witnesses.push_back(w);
        }
        bundle.proof = pk.create_proof(witnesses, bundle.anchor);
        bundle.binding_sig = zp::redpallas::sign(zp::SigKind::Binding, bsk, sighash);
    };
    if (!tx.orchard && !given.orchard.empty())
        throw EngineError("A spend authorisation was given for an action the transaction does not have");
    if (!tx.ironwood && !given.ironwood.empty())
        throw EngineError("A spend authorisation was given for an action the transaction does not have");
    if (tx.orchard)
        sign_actions(*tx.orchard, pczt.orchard, *orchard_pk, given.orchard);
    if (tx.ironwood)
        sign_actions(*tx.ironwood, pczt.ironwood, *ironwood_pk, given.ironwood);

    // Each transparent input: ECDSA under its own ZIP-244 digest with the key of the address it pays.
    for (std::size_t i = 0; i < tx.vin.size(); ++i) {
        auto s = c.prepare(
            "SELECT sk, pk FROM transparent_address_accounts WHERE id_taddress = ?1 AND account = ?2");
        s.bind_all(pczt.transparent_inputs[i].taddress, account);
        if (!s.step() || s.blob(0).size() != 32)
            throw EngineError("The account cannot sign: it has no key of a transparent address spent");
        const auto sk = s.blob(0);
        const auto pk = s.blob(1);
        const auto digest = zp::signature_digest(tx, zp::kSighashAll, i, spent);
        Bytes sig = qvcommon::secp256k1::signDer(sk, digest);
        sig.push_back(zp::kSighashAll);
        Bytes script;
        script.push_back(std::uint8_t(sig.size()));
        script.insert(script.end(), sig.begin(), sig.end());
        script.push_back(std::uint8_t(pk.size()));
        script.insert(script.end(), pk.begin(), pk.end());
        tx.vin[i].script_sig = std::move(script);
    }

    pczt.tx = zp::write_transaction(tx);
    pczt.is_signed = true;
    wire::PcztPackage signed_package = package;
    signed_package.pczt = encode_pczt(pczt);
    return signed_package;
}

Bytes extract_transaction(const wire::PcztPackage& package) {
    const Pczt pczt = decode_pczt(package.pczt);
    if (!pczt.is_signed)
        throw EngineError("The transaction is not signed");
    return pczt.tx;
}

wire::TxPlan to_plan(const wire::PcztPackage& package) {
    const Pczt pczt = decode_pczt(package.pczt);
    wire::TxPlan plan;
    for (const auto& i : pczt.inputs)
        plan.inputs.push_back({i.pool, i.amount, i.address});
    for (const auto& o : pczt.outputs)
        plan.outputs.push_back({o.pool, o.amount, o.address, o.memo});
    plan.fee = pczt.fee;
    plan.canSign = package.canSign;
    plan.canBroadcast = package.canBroadcast;
    return plan;
}

namespace {

// What a transaction spends, as the notes table keys it: a shielded note by its nullifier, a transparent
// coin by its outpoint (the previous transaction's id and the output's index, little-endian). Dummy actions'
// nullifiers are among them; they match no note.
std::vector<Bytes> spent_keys(const zp::Transaction& tx) {
    std::vector<Bytes> keys;
    if (!tx.is_coinbase())
        for (const auto& in : tx.vin) {
            Bytes k(in.prevout.hash.begin(), in.prevout.hash.end());
            for (int i = 0; i < 4; ++i)
                k.push_back(std::uint8_t(in.prevout.index >> (8 * i)));
            keys.push_back(std::move(k));
        }
    if (tx.sapling)
        for (const auto& sp : tx.sapling->spends)
            keys.emplace_back(sp.nullifier.begin(), sp.nullifier.end());
    for (const auto* bundle : {&tx.orchard, &tx.ironwood})
        if (*bundle)
            for (const auto& a : (*bundle)->actions)
                keys.emplace_back(a.nullifier.begin(), a.nullifier.end());
    return keys;
}

} // namespace

boost::asio::awaitable<std::string> send(db::Connection& c, net::LwdServer& server, std::uint32_t height,
                                         Bytes raw) {
    // The notes are reserved before the transaction leaves, so that no payment planned meanwhile, nor one
    // planned after a crash in between, picks them again. The engine writes only v5 and v6 transactions,
    // which carry their own consensus branch; one that does not read is sent without reservation.
    std::optional<zp::Transaction> tx;
    try {
        tx = zp::read_transaction(raw, 0);
    } catch (const zp::TransactionFormatError&) {
    }
    std::vector<Bytes> keys, added;
    Bytes id;
    if (tx) {
        const auto h = zp::txid(*tx);
        id.assign(h.begin(), h.end());
        keys = spent_keys(*tx);
        auto reserve =
            c.prepare("INSERT OR IGNORE INTO reserved_notes(nullifier, txid, expiry) VALUES (?1, ?2, ?3)");
        for (const auto& k : keys) {
            reserve.bind_all(k, id, tx->expiry_height).run();
            if (c.changes() == 1)
                added.push_back(k);
            reserve.reset();
        }
    }
    std::string answer;
    try {
        auto post = server.post_transaction(height, std::move(raw));
        answer = co_await std::move(post);
    } catch (const net::BroadcastRejected&) {
        // Refused: the notes are free again, unless an earlier broadcast of the same transaction (still
        // waiting in the server's pool) holds them. Any other failure leaves open whether the server took
        // it, so the reservation stays until the expiry height.
        auto release = c.prepare("DELETE FROM reserved_notes WHERE nullifier = ?1 AND txid = ?2");
        for (const auto& k : added) {
            release.bind_all(k, id).run();
            release.reset();
        }
        throw;
    }
    // Taken: whatever else of ours spent these notes did not reach the server's pool, this one did.
    auto take = c.prepare("UPDATE reserved_notes SET txid = ?2, expiry = ?3 WHERE nullifier = ?1");
    for (const auto& k : keys) {
        take.bind_all(k, id, tx->expiry_height).run();
        take.reset();
    }
    co_return answer;
}

} // namespace zenvik::pay
