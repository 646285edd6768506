#include "frost/sign_driver.h"

#include "bridge/error_chain.h"
#include "frost/accounts.h"
#include "frost/record.h"
#include "frost/session.h"
#include "frost/signing.h"
#include "init/log.h"
#include "pay/plan.h"
#include "sync/syncing.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace zenvik::frost {

namespace {

using bridge::EngineError;
using record::hex;
namespace fc = ::frost::codec;
using Kind = SignStatus::Kind;

void info(const std::string& line) {
    log::emit(log::Level::info, "zenvik::frost", line);
}

// A phase's rows and the publication of its messages: both stay, or neither. Rolled back unless committed.
class Phase {
public:
    explicit Phase(db::Connection& c) : m_c(c) { c.exec("BEGIN IMMEDIATE"); }
    Phase(const Phase&) = delete;
    Phase& operator=(const Phase&) = delete;
    ~Phase() {
        if (m_open)
            sqlite3_exec(m_c.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        m_c.exec("COMMIT");
        m_open = false;
    }

private:
    db::Connection& m_c;
    bool m_open = true;
};

Bytes bytes_of(std::span<const std::uint8_t> s) {
    return Bytes(s.begin(), s.end());
}

// Everything one run works from, read at its start.
struct Session {
    wire::PcztPackage package;
    pay::Pczt pczt;
    FrostSignParams params;
    DKGParams dkg;
    std::string coordinator_address;
    ::frost::KeyPackage<Suite> key;
    ::frost::PublicKeyPackage<Suite> pub;
    std::array<std::uint8_t, 32> sighash{};
    std::uint32_t nsigs = 0;
    SigningKey signing_key{};
    std::uint32_t mailbox = 0;
    std::uint32_t broadcast = 0;
    std::string broadcast_address;

    bool coordinator() const { return dkg.id == params.coordinator; }
    Bytes sighash_bytes() const { return bytes_of(sighash); }

    // The randomizer of input idx: the spend authorisation randomizer of its action.
    Share alpha(std::uint32_t idx) const {
        const std::size_t k = package.orchardIndices.size();
        const auto& actions = idx < k ? pczt.orchard : pczt.ironwood;
        const std::uint64_t position =
            idx < k ? package.orchardIndices[idx] : package.ironwoodIndices[idx - k];
        if (position >= actions.size())
            throw EngineError("Failed to get alpha");
        const auto scalar = Share::from_bytes(actions[position].alpha);
        if (!scalar)
            throw EngineError("Failed to get alpha");
        return *scalar;
    }

    // A message of this participant about input idx, signed with its key.
    Bytes message(std::uint32_t idx, Bytes data, std::string_view prefix) const {
        FrostSigMessage m;
        m.sighash = sighash;
        m.from_id = dkg.id;
        m.idx = idx;
        m.data = std::move(data);
        sign_message(m, signing_key);
        return encode_with_prefix(m, prefix);
    }
};

// The messages of one kind in an account's memos that come from a participant of the group and carry that
// participant's valid signature. Every peer signs its messages, so an unsigned one, or one from a sender
// whose key is not known, is refused like a forged one; each refusal is logged.
std::vector<FrostSigMessage> accepted_messages(db::Connection& c, const Session& s,
                                               std::uint32_t memo_account, std::string_view prefix) {
    std::vector<FrostSigMessage> out;
    for (FrostSigMessage& m : decode_memos(c, memo_account, prefix)) {
        const std::string from = std::to_string(m.from_id);
        if (m.from_id < 1 || m.from_id > s.dkg.n) {
            info("decode_memos: skipping message from participant " + from +
                 ", no participant of this group");
            continue;
        }
        const auto key = load_peer_verifying_key(c, s.params.account, m.from_id);
        if (!key) {
            info("decode_memos: rejecting message from participant " + from + " without a known key");
            continue;
        }
        if (!m.signature) {
            info("decode_memos: rejecting message from participant " + from + " that was not signed");
            continue;
        }
        if (!verify_message(m, *key)) {
            info("decode_memos: rejecting message from participant " + from + " due to invalid signature");
            continue;
        }
        out.push_back(std::move(m));
    }
    return out;
}

void store_commitments(db::Connection& c, const Session& s) {
    for (const FrostSigMessage& m : accepted_messages(c, s, s.mailbox, kCommitmentsPrefix)) {
        const std::string from = std::to_string(m.from_id);
        info("sign: decoded commitment memo from participant " + from);
        try {
            fc::signing_commitments_from_bytes<Suite>(m.data);
        } catch (const ::frost::Error&) {
            info("sign: skipping an undecodable commitment from participant " + from);
            continue;
        }
        // The first commitment of a sender for an input stays: its share is computed against it.
        c.prepare("INSERT OR IGNORE INTO frost_commitments(account, sighash, idx, from_id, commitment) "
                  "VALUES (?, ?, ?, ?, ?)")
            .bind_all(s.params.account, bytes_of(m.sighash), m.idx, int(m.from_id), m.data)
            .run();
        info("sign: inserted commitment for participant " + from + " into frost_commitments");
    }
}

void store_signing_packages(db::Connection& c, const Session& s) {
    for (const FrostSigMessage& m : accepted_messages(c, s, s.broadcast, kSigningPackagePrefix)) {
        const std::string from = std::to_string(m.from_id);
        // Only the coordinator hands out packages: any other participant could otherwise have the group
        // sign a message of its choosing.
        if (m.from_id != s.params.coordinator) {
            info("sign: skipping a signing package from participant " + from + ", not the coordinator");
            continue;
        }
        RandomizedSigPackage p;
        try {
            const auto decoded = decode_randomized_sig_package(m.data);
            if (decoded.second != m.data.size())
                throw EngineError("trailing bytes");
            p = decoded.first;
            const auto package = fc::signing_package_from_bytes<Suite>(p.sigpackage);
            fc::scalar_from_bytes<Suite>(p.randomizer);
            if (package.message != bytes_of(m.sighash))
                throw EngineError("another message");
        } catch (const std::exception&) {
            info("sign: skipping an undecodable signing package from participant " + from);
            continue;
        }
        c.prepare(
             "UPDATE frost_signatures SET sigpackage = ?, randomizer = ? WHERE account = ? AND sighash = ? "
             "AND idx = ?")
            .bind_all(p.sigpackage, p.randomizer, s.params.account, bytes_of(m.sighash), m.idx)
            .run();
    }
}

void store_shares(db::Connection& c, const Session& s) {
    for (const FrostSigMessage& m : accepted_messages(c, s, s.mailbox, kSignatureSharePrefix)) {
        try {
            fc::scalar_from_bytes<Suite>(m.data);
        } catch (const ::frost::Error&) {
            info("sign: skipping an undecodable share from participant " + std::to_string(m.from_id));
            continue;
        }
        c.prepare(
             "UPDATE frost_commitments SET sigshare = ? WHERE account = ? AND sighash = ? AND idx = ? AND "
             "from_id = ?")
            .bind_all(m.data, s.params.account, bytes_of(m.sighash), m.idx, int(m.from_id))
            .run();
    }
}

Session load_session(const zcash_trees::Network& network, db::Connection& c, wire::PcztPackage package,
                     std::uint32_t height) {
    Session s;
    s.package = std::move(package);
    const std::uint32_t birth = dkg_birth_height(height);
    s.params = get_sign_params(c);
    const std::string account = std::to_string(s.params.account);
    const std::string coordinator = std::to_string(s.params.coordinator);
    info("sign: got signing params: account=" + account + ", coordinator=" + coordinator);
    try {
        auto a = c.prepare("SELECT address FROM dkg_addresses WHERE account = ? AND from_id = ?");
        a.bind_all(s.params.account, int(s.params.coordinator));
        if (!a.step())
            throw db::NoRows();
        s.coordinator_address = a.text(0);
    } catch (const EngineError& e) {
        throw bridge::ChainedError("Failed getting coordinator address " + account + " " + coordinator, e);
    }
    info("sign: got coordinator address");
    s.dkg = get_dkg_params(c, s.params.account);
    info("sign: got DKG params");
    {
        auto k = c.prepare("SELECT key_pkg FROM dkg_state WHERE account = ?");
        k.bind(1, s.params.account);
        if (!k.step())
            throw db::NoRows();
        s.key = frost_errors([&] { return fc::key_package_from_bytes<Suite>(k.blob(0)); });
        auto p = c.prepare("SELECT data FROM dkg_peers WHERE account = ? AND round = 3 LIMIT 1");
        p.bind(1, s.params.account);
        if (!p.step())
            throw db::NoRows();
        s.pub = frost_errors([&] { return fc::public_key_package_from_bytes<Suite>(p.blob(0)); });
    }
    info("sign: got keys");
    try {
        s.pczt = pay::decode_pczt(s.package.pczt);
    } catch (const std::exception&) {
        throw EngineError("Failed to parse PCZT");
    }
    s.sighash = get_sighash(network, s.package);
    s.nsigs = std::uint32_t(s.package.orchardIndices.size() + s.package.ironwoodIndices.size());
    info("sign: sighash=" + hex(s.sighash) + ", nsigs=" + std::to_string(s.nsigs));
    // Without an input to sign no phase could ever complete.
    if (s.nsigs == 0)
        throw EngineError("Nothing to sign");
    // Every message of this build is signed: a participant without its key could send nothing its peers take.
    const auto key = load_signing_key(c, s.params.account);
    if (!key)
        throw EngineError("This participant has no key to sign its messages with");
    s.signing_key = *key;
    s.mailbox = get_mailbox_account(network, c, s.params.account, birth, s.dkg.id).first;
    info("sign: got mailbox account " + std::to_string(s.mailbox));
    const auto broadcast = get_coordinator_broadcast_account(network, c, s.params.account, birth);
    s.broadcast = broadcast.first;
    s.broadcast_address = broadcast.second;
    return s;
}

std::vector<::frost::SigningNonces<Suite>> get_nonces(db::Connection& c, const Session& s) {
    auto q = c.prepare("SELECT nonce FROM frost_signatures WHERE account = ? AND sighash = ? ORDER BY idx");
    q.bind_all(s.params.account, s.sighash_bytes());
    std::vector<::frost::SigningNonces<Suite>> out;
    while (q.step()) {
        try {
            out.push_back(fc::signing_nonces_from_bytes<Suite>(q.blob(0)));
        } catch (const ::frost::Error&) {
            throw std::logic_error("Failed to deserialize nonce");
        }
    }
    return out;
}

bool has_own_commitments(db::Connection& c, const Session& s) {
    auto q =
        c.prepare("SELECT 1 FROM frost_commitments WHERE account = ? AND sighash = ? AND from_id = ? AND "
                  "commitment IS NOT NULL");
    q.bind_all(s.params.account, s.sighash_bytes(), int(s.dkg.id));
    return q.step();
}

} // namespace

boost::asio::awaitable<void> do_sign_impl(const zcash_trees::Network& network, db::Connection& c,
                                          const SignPeers& peers, std::uint32_t height,
                                          const StatusSink& status) {
    info("sign: starting at height " + std::to_string(height));
    std::optional<wire::PcztPackage> stored;
    {
        auto q = c.prepare("SELECT value FROM props WHERE key = 'frost_pczt'");
        if (q.step())
            stored = decode_package(q.blob(0));
    }
    if (!stored) {
        info("sign: no PCZT found, skipping signing");
        co_return;
    }
    info("sign: found PCZT, signing is in progress");
    const auto lock = sync::try_lock_syncing();
    if (!lock) {
        info("sign: sync already in progress, skipping");
        co_return;
    }
    const Session s = load_session(network, c, std::move(*stored), height);
    const auto account = s.params.account;
    const Bytes sighash = s.sighash_bytes();
    const Publisher publish = peers.publish_with(s.params.funding_account);

    info("sign: Phase 1 - Processing commitments");
    store_commitments(c, s);
    info("sign: finished processing commitment memos");
    info("Processing commitments for account " + std::to_string(account));

    // Phase 1: this participant's nonces and commitments for every input.
    std::vector<std::map<Identifier, SigningCommitments<Suite>>> commitments;
    for (;;) {
        info("sign: checking if we have commitments for sighash=" + hex(s.sighash));
        commitments = get_commitments(c, account, sighash, s.nsigs);
        info("sign: got " + std::to_string(commitments.size()) + " commitments");
        if (has_own_commitments(c, s)) {
            info("sign: we already have our commitments, using them");
            break;
        }
        info("sign: creating and publishing our commitments");
        Phase phase(c);
        Recipients out;
        for (std::uint32_t idx = 0; idx < s.nsigs; ++idx) {
            const auto nonces = ::frost::commit<Suite>(s.key.signing_share);
            c.prepare("INSERT INTO frost_signatures(account, sighash, idx, nonce) VALUES (?, ?, ?, ?)")
                .bind_all(account, sighash, idx, fc::to_bytes(nonces))
                .run();
            const Bytes commitment = fc::to_bytes(nonces.commitments);
            c.prepare(
                 "INSERT INTO frost_commitments(account, sighash, idx, from_id, commitment) VALUES (?, ?, ?, "
                 "?, ?)")
                .bind_all(account, sighash, idx, int(s.dkg.id), commitment)
                .run();
            out.emplace_back(s.coordinator_address, s.message(idx, commitment, kCommitmentsPrefix));
        }
        if (!s.coordinator()) {
            info("sign: sending " + std::to_string(out.size()) + " commitment messages to coordinator");
            status({Kind::SendingCommitments, {}});
            auto sent = publish(c, out);
            const std::string id = co_await std::move(sent);
            info("Published commitment transaction: " + id);
        }
        phase.commit();
    }
    info("Commitments phase complete");

    // Phase 2: the coordinator's signing packages, over the t lowest identifiers that committed.
    store_signing_packages(c, s);
    std::vector<std::pair<SigningPackage<Suite>, Share>> packages;
    for (;;) {
        packages = get_sigpackages(c, account, sighash);
        if (packages.size() == s.nsigs) {
            info("Sigpackages phase complete");
            break;
        }
        if (!s.coordinator()) {
            info("Waiting for sigpackages");
            status({Kind::WaitingForSigningPackages, {}});
            co_return;
        }
        Phase phase(c);
        Recipients out;
        for (std::uint32_t idx = 0; idx < s.nsigs; ++idx) {
            const auto& committed = commitments[idx];
            if (committed.size() < s.dkg.t) {
                info("Not enough commitments for input " + std::to_string(idx) + ": " +
                     std::to_string(committed.size()) + "/" + std::to_string(s.dkg.t));
                status({Kind::WaitingForCommitments, {}});
                co_return;
            }
            SigningPackage<Suite> package;
            package.message = sighash;
            for (const auto& [id, c_id] : committed) {
                if (package.commitments.size() == s.dkg.t)
                    break;
                package.commitments.emplace(id, c_id);
            }
            const Bytes encoded = fc::to_bytes(package);
            const Bytes randomizer = fc::scalar_to_bytes<Suite>(s.alpha(idx));
            c.prepare("UPDATE frost_signatures SET sigpackage = ?, randomizer = ? WHERE account = ? AND "
                      "sighash = ? "
                      "AND idx = ?")
                .bind_all(encoded, randomizer, account, sighash, idx)
                .run();
            out.emplace_back(
                s.broadcast_address,
                s.message(idx, encode(RandomizedSigPackage{encoded, randomizer}), kSigningPackagePrefix));
        }
        status({Kind::SendingSigningPackages, {}});
        auto sent = publish(c, out);
        const std::string id = co_await std::move(sent);
        info("Published sigpackages transaction: " + id);
        phase.commit();
    }

    // Phase 3: this participant's shares of the packages it is a signer of.
    for (;;) {
        const auto nonces = get_nonces(c, s);
        if (!get_sigshares(c, account, sighash).empty()) {
            info("Sigshares phase complete");
            break;
        }
        Phase phase(c);
        Recipients out;
        for (std::uint32_t idx = 0; idx < std::min<std::size_t>(packages.size(), nonces.size()); ++idx) {
            const auto& [package, randomizer] = packages[idx];
            // A package over another message or randomizer would have this participant sign something other
            // than the session's spend.
            if (package.message != sighash || !(randomizer == s.alpha(idx)))
                throw EngineError("The signing package of input " + std::to_string(idx) +
                                  " does not sign this session's transaction");
            if (package.commitments.count(s.dkg.id) == 0)
                continue;
            Share share;
            try {
                share = ::frost::sign<Suite>(package, nonces[idx], s.key, randomizer);
            } catch (const ::frost::Error& e) {
                throw EngineError(std::string("Failed to sign: ") + e.what());
            }
            const Bytes bytes = fc::scalar_to_bytes<Suite>(share);
            c.prepare(
                 "UPDATE frost_signatures SET sigshare = ? WHERE account = ? AND sighash = ? AND idx = ?")
                .bind_all(bytes, account, sighash, idx)
                .run();
            out.emplace_back(s.coordinator_address, s.message(idx, bytes, kSignatureSharePrefix));
        }
        if (out.empty()) {
            // Others were the first t to commit: nothing of this participant is needed.
            info("sign: not a signer of this session");
            co_return;
        }
        const bool publishing = !s.coordinator();
        if (publishing) {
            status({Kind::SendingSignatureShares, {}});
            auto sent = publish(c, out);
            const std::string id = co_await std::move(sent);
            info("Published sigshares transaction: " + id);
        }
        phase.commit();
        if (publishing)
            status({Kind::SignatureSharesSent, {}});
    }

    // Phase 4: the shares in, the coordinator aggregates each input's signature.
    for (std::uint32_t idx = 0; idx < s.nsigs; ++idx)
        c.prepare(
             "UPDATE frost_commitments SET sigshare = (SELECT sigshare FROM frost_signatures WHERE account = "
             "?1 AND sighash = ?2 AND idx = ?3) WHERE account = ?1 AND sighash = ?2 AND idx = ?3 AND "
             "from_id = ?4")
            .bind_all(account, sighash, idx, int(s.dkg.id))
            .run();
    store_shares(c, s);
    if (!s.coordinator())
        co_return;

    pay::SpendAuthorizations signatures;
    {
        Phase phase(c);
        const auto all = get_all_sigshares(c, account, sighash, s.nsigs);
        const std::size_t k = s.package.orchardIndices.size();
        for (std::uint32_t idx = 0; idx < std::min(packages.size(), all.size()); ++idx) {
            const auto& [package, randomizer] = packages[idx];
            // The shares of the package's signers count; others' would not sum to a signature.
            std::map<Identifier, Share> shares;
            for (const auto& entry : package.commitments)
                if (const auto found = all[idx].find(entry.first); found != all[idx].end())
                    shares.emplace(found->first, found->second);
            if (shares.size() < package.commitments.size()) {
                info("Not enough sigshares for input " + std::to_string(idx) + ": " +
                     std::to_string(shares.size()) + "/" + std::to_string(s.dkg.t));
                status({Kind::WaitingForSignatureShares, {}});
                co_return;
            }
            const auto signature =
                frost_errors([&] { return ::frost::aggregate<Suite>(package, shares, s.pub, randomizer); });
            const auto bytes = ::frost::pallas::to_redpallas(signature);
            c.prepare(
                 "UPDATE frost_signatures SET signature = ? WHERE account = ? AND sighash = ? AND idx = ?")
                .bind_all(bytes_of(bytes), account, sighash, idx)
                .run();
            if (idx < k)
                signatures.orchard[s.package.orchardIndices[idx]] = bytes;
            else
                signatures.ironwood[s.package.ironwoodIndices[idx - k]] = bytes;
        }
        phase.commit();
    }
    info("Signature completed");
    status({Kind::SignaturesComplete, {}});

    // Completion: the dummy actions, binding signatures and proofs, then the broadcast.
    const auto signed_package = pay::sign_transaction(network, c, account, s.package, signatures);
    info("Signed and proved");
    const Bytes raw = pay::extract_transaction(signed_package);
    info("Transaction Len: " + std::to_string(raw.size()));
    status({Kind::SendingTransaction, {}});
    auto sent = peers.broadcast(raw);
    const std::string answer = co_await std::move(sent);
    // Only now is the session over: a refused transaction leaves it for the next call to send again.
    db::in_transaction(c, [&] { delete_frost_state(c); });
    info("Transaction sent: " + answer);
    status({Kind::TransactionSent, answer});
}

} // namespace zenvik::frost
