#include "frost/signing.h"

#include "bridge/dispatch.h"
#include "frost/record.h"
#include "frost/rounds.h"
#include "init/log.h"
#include "pay/pczt.h"

#include <cstring>

#include "zcash_protocol/transaction.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <set>

namespace zenvik::frost {

namespace {

using bridge::EngineError;
namespace fc = ::frost::codec;
namespace zp = zcash_protocol;

void info(const std::string& line) {
    log::emit(log::Level::info, "zenvik::frost", line);
}

[[noreturn]] void bad_params(const std::string& why) {
    throw EngineError("invalid FrostSignParams: " + why);
}

std::uint64_t number(const nlohmann::json& v, std::uint64_t max, const char* field) {
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0))
        bad_params(std::string("invalid type for ") + field + ", expected struct FrostSignParams");
    const auto n = v.get<std::uint64_t>();
    if (n > max)
        bad_params(std::string("value out of range for ") + field);
    return n;
}

using Out = record::Writer;
using In = record::Reader;
using record::hex;

Identifier participant(std::int64_t from_id) {
    if (from_id <= 0 || from_id > 0xffff)
        throw EngineError("Invalid identifier: " + std::to_string(from_id));
    return Identifier(from_id);
}

} // namespace

std::string to_json(const FrostSignParams& p) {
    return "{\"account\":" + std::to_string(p.account) + ",\"coordinator\":" + std::to_string(p.coordinator) +
           ",\"funding_account\":" + std::to_string(p.funding_account) + "}";
}

FrostSignParams sign_params_from_json(const std::string& text) {
    // Repeated keys are refused: the parser's callback sees every key of the top-level object.
    std::set<std::string> seen;
    bool repeated = false;
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(
            text, [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
                if (depth == 1 && event == nlohmann::json::parse_event_t::key &&
                    !seen.insert(parsed.get<std::string>()).second)
                    repeated = true;
                return true;
            });
    } catch (const nlohmann::json::exception& e) {
        bad_params(e.what());
    }
    FrostSignParams p;
    if (j.is_array()) {
        if (j.size() != 3)
            bad_params("invalid length, expected struct FrostSignParams with 3 elements");
        p.account = std::uint32_t(number(j[0], 0xffffffffu, "account"));
        p.coordinator = std::uint8_t(number(j[1], 0xff, "coordinator"));
        p.funding_account = std::uint32_t(number(j[2], 0xffffffffu, "funding_account"));
        return p;
    }
    if (!j.is_object())
        bad_params("invalid type, expected struct FrostSignParams");
    if (repeated)
        bad_params("duplicate field");
    for (const char* field : {"account", "coordinator", "funding_account"})
        if (!j.contains(field))
            bad_params(std::string("missing field `") + field + "`");
    p.account = std::uint32_t(number(j["account"], 0xffffffffu, "account"));
    p.coordinator = std::uint8_t(number(j["coordinator"], 0xff, "coordinator"));
    p.funding_account = std::uint32_t(number(j["funding_account"], 0xffffffffu, "funding_account"));
    return p;
}

Bytes encode_package(const wire::PcztPackage& p) {
    Out o;
    o.bytes(p.pczt);
    for (const auto n : p.nSpends)
        o.le(n);
    o.list(p.saplingIndices);
    o.list(p.orchardIndices);
    o.list(p.ironwoodIndices);
    o.le<std::uint8_t>(p.canSign);
    o.le<std::uint8_t>(p.canBroadcast);
    o.le<std::uint8_t>(p.price ? 1 : 0);
    if (p.price) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &*p.price, 8);
        o.le(bits);
    }
    o.le<std::uint8_t>(p.category ? 1 : 0);
    if (p.category)
        o.le(*p.category);
    o.le<std::uint8_t>(p.isIssuance);
    return o.take();
}

wire::PcztPackage decode_package(std::span<const std::uint8_t> bytes) {
    In in(bytes);
    wire::PcztPackage p;
    p.pczt = in.bytes();
    for (auto& n : p.nSpends)
        n = in.le<std::uint64_t>();
    p.saplingIndices = in.list();
    p.orchardIndices = in.list();
    p.ironwoodIndices = in.list();
    p.canSign = in.le<std::uint8_t>() != 0;
    p.canBroadcast = in.le<std::uint8_t>() != 0;
    if (in.le<std::uint8_t>() != 0) {
        const auto bits = in.le<std::uint64_t>();
        double price = 0;
        std::memcpy(&price, &bits, 8);
        p.price = price;
    }
    if (in.le<std::uint8_t>() != 0)
        p.category = in.le<std::uint32_t>();
    p.isIssuance = in.le<std::uint8_t>() != 0;
    if (in.left() != 0)
        In::fail();
    return p;
}

void init_sign(db::Connection& c, std::uint32_t account, std::uint8_t coordinator,
               std::uint32_t funding_account, const wire::PcztPackage& package) {
    info("init_sign: account=" + std::to_string(account) + ", funding_account=" +
         std::to_string(funding_account) + ", coordinator=" + std::to_string(coordinator));
    db::in_transaction(c, [&] {
        // A second session would silently keep the first one's transaction: refuse it instead.
        if (is_signing_in_progress(c))
            throw EngineError("A signing session is already in progress");
        c.prepare("INSERT INTO props(key, value) VALUES ('frost_pczt', ?)")
            .bind(1, encode_package(package))
            .run();
        info("init_sign: inserted PCZT into props");
        c.prepare("INSERT INTO props(key, value) VALUES ('frost_sign_params', ?)")
            .bind(1, to_json({account, coordinator, funding_account}))
            .run();
        info("init_sign: inserted signing params into props");
        c.prepare("INSERT OR IGNORE INTO props(key, value) VALUES ('dkg_account', ?)")
            .bind(1, funding_account)
            .run();
        info("init_sign: inserted dkg_account into props");
    });
    info("init_sign: completed successfully for account=" + std::to_string(account));
}

bool is_signing_in_progress(db::Connection& c) {
    return c.prepare("SELECT 1 FROM props WHERE key = 'frost_pczt'").step();
}

FrostSignParams get_sign_params(db::Connection& c) {
    auto s = c.prepare("SELECT value FROM props WHERE key = 'frost_sign_params'");
    if (!s.step())
        throw db::NoRows();
    return sign_params_from_json(s.text(0));
}

std::optional<SigningKey> load_signing_key(db::Connection& c, std::uint32_t account) {
    auto s =
        c.prepare("SELECT signing_keypair FROM dkg_state WHERE account = ? AND signing_keypair IS NOT NULL");
    s.bind(1, account);
    if (!s.step())
        return std::nullopt;
    const Bytes seed = s.blob(0);
    if (seed.size() != 32)
        throw EngineError("invalid SigningKey length");
    SigningKey key{};
    std::copy(seed.begin(), seed.end(), key.begin());
    return key;
}

std::optional<VerifyingKey> load_peer_verifying_key(db::Connection& c, std::uint32_t account,
                                                    std::uint16_t from_id) {
    auto s = c.prepare("SELECT data FROM dkg_peers WHERE account = ? AND round = 0 AND from_id = ?");
    s.bind_all(account, int(std::uint8_t(from_id)));
    if (!s.step())
        return std::nullopt;
    const Bytes data = s.blob(0);
    if (data.size() != 32)
        throw EngineError("invalid VerifyingKey length");
    if (crypto_core_ed25519_is_valid_point(data.data()) != 1)
        throw EngineError("invalid VerifyingKey");
    VerifyingKey key{};
    std::copy(data.begin(), data.end(), key.begin());
    return key;
}

void sign_message(FrostSigMessage& m, const SigningKey& key) {
    std::array<std::uint8_t, 32> pk{};
    std::array<std::uint8_t, 64> sk{};
    crypto_sign_seed_keypair(pk.data(), sk.data(), key.data());
    const Bytes bytes = signed_bytes(m);
    std::array<std::uint8_t, 64> sig{};
    crypto_sign_detached(sig.data(), nullptr, bytes.data(), bytes.size(), sk.data());
    sodium_memzero(sk.data(), sk.size());
    m.signature = sig;
}

bool verify_message(const FrostSigMessage& m, const VerifyingKey& key) {
    if (!m.signature)
        return true;
    // libsodium's verification is the strict one: canonical S, R and the key of no small order.
    const Bytes bytes = signed_bytes(m);
    return crypto_sign_verify_detached(m.signature->data(), bytes.data(), bytes.size(), key.data()) == 0;
}

std::array<std::uint8_t, 32> get_sighash(const zcash_trees::Network& network,
                                         const wire::PcztPackage& package) {
    const pay::Pczt pczt = pay::decode_pczt(package.pczt);
    zp::Transaction tx;
    try {
        tx = zp::read_transaction(pczt.tx, network.consensus_branch_id(pczt.height + 1));
    } catch (const std::exception& e) {
        throw EngineError(std::string("Invalid PCZT: ") + e.what());
    }
    if (tx.vin.size() != pczt.transparent_inputs.size())
        throw EngineError("Invalid PCZT: its signing data does not match the transaction");
    zp::SpentOutputs spent;
    for (const auto& t : pczt.transparent_inputs) {
        spent.amounts.push_back(std::int64_t(t.value));
        spent.script_pubkeys.push_back(t.script);
    }
    const auto digest = zp::signature_digest(tx, zp::kSighashAll, std::nullopt, spent);
    std::array<std::uint8_t, 32> out{};
    std::copy(digest.begin(), digest.end(), out.begin());
    info("sighash: " + hex(out));
    return out;
}

Bytes encode(const RandomizedSigPackage& p) {
    Out o;
    o.bytes(p.sigpackage);
    o.bytes(p.randomizer);
    return o.take();
}

std::pair<RandomizedSigPackage, std::size_t>
decode_randomized_sig_package(std::span<const std::uint8_t> bytes) {
    In in(bytes);
    RandomizedSigPackage p;
    p.sigpackage = in.bytes();
    p.randomizer = in.bytes();
    return {p, in.position()};
}

std::vector<Share> get_sigshares(db::Connection& c, std::uint32_t account,
                                 std::span<const std::uint8_t> sighash) {
    auto s = c.prepare(
        "SELECT sigshare FROM frost_signatures WHERE account = ? AND sighash = ? AND sigshare IS NOT "
        "NULL ORDER BY idx");
    s.bind_all(account, Bytes(sighash.begin(), sighash.end()));
    std::vector<Share> out;
    while (s.step())
        out.push_back(frost_errors([&] { return fc::scalar_from_bytes<Suite>(s.blob(0)); }));
    return out;
}

std::vector<std::map<Identifier, SigningCommitments<Suite>>>
get_commitments(db::Connection& c, std::uint32_t account, std::span<const std::uint8_t> sighash,
                std::uint32_t nsigs) {
    std::vector<std::map<Identifier, SigningCommitments<Suite>>> out;
    for (std::uint32_t idx = 0; idx < nsigs; ++idx) {
        auto s = c.prepare("SELECT from_id, commitment FROM frost_commitments WHERE account = ? AND sighash "
                           "= ? AND idx = ?");
        s.bind_all(account, Bytes(sighash.begin(), sighash.end()), idx);
        std::map<Identifier, SigningCommitments<Suite>> map;
        while (s.step())
            map[participant(s.i64(0))] =
                frost_errors([&] { return fc::signing_commitments_from_bytes<Suite>(s.blob(1)); });
        info("Found " + std::to_string(map.size()) + " commitments for sighash " + hex(sighash));
        out.push_back(std::move(map));
    }
    return out;
}

std::vector<std::pair<SigningPackage<Suite>, Share>> get_sigpackages(db::Connection& c, std::uint32_t account,
                                                                     std::span<const std::uint8_t> sighash) {
    auto s =
        c.prepare("SELECT sigpackage, randomizer FROM frost_signatures WHERE account = ? AND sighash = ? AND "
                  "sigpackage IS NOT NULL ORDER BY idx");
    s.bind_all(account, Bytes(sighash.begin(), sighash.end()));
    std::vector<std::pair<SigningPackage<Suite>, Share>> out;
    while (s.step())
        out.emplace_back(frost_errors([&] { return fc::signing_package_from_bytes<Suite>(s.blob(0)); }),
                         frost_errors([&] { return fc::scalar_from_bytes<Suite>(s.blob(1)); }));
    return out;
}

std::vector<std::map<Identifier, Share>> get_all_sigshares(db::Connection& c, std::uint32_t account,
                                                           std::span<const std::uint8_t> sighash,
                                                           std::uint32_t nsigs) {
    std::vector<std::map<Identifier, Share>> out;
    for (std::uint32_t idx = 0; idx < nsigs; ++idx) {
        auto s = c.prepare(
            "SELECT from_id, sigshare FROM frost_commitments WHERE account = ?1 AND sighash = ?2 AND "
            "idx = ?3 AND sigshare IS NOT NULL");
        s.bind_all(account, Bytes(sighash.begin(), sighash.end()), idx);
        std::map<Identifier, Share> map;
        while (s.step())
            map[participant(s.i64(0))] =
                frost_errors([&] { return fc::scalar_from_bytes<Suite>(s.blob(1)); });
        out.push_back(std::move(map));
    }
    return out;
}

} // namespace zenvik::frost
