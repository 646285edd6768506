#pragma once
// The account export document: one engine account with what the database holds for it, as compact
// JSON. Writing is exact (key order, nulls always written, escapes, lower-case hex, shortest price);
// reading takes any key order, skips unknown keys, accepts a record as an array of its values, and
// says what failed and where.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zenvik::io {

inline constexpr std::uint16_t kDocumentVersion = 9;

// A byte string, written as lower-case hex.
struct HexBytes {
    std::vector<std::uint8_t> bytes;
    bool operator==(const HexBytes&) const = default;
};

template <class R, class M> struct Field {
    const char* key;
    M R::*member;
};
template <class R, class M> constexpr Field<R, M> field(const char* key, M R::*member) { return {key, member}; }

struct IOKeys {
    std::optional<HexBytes> xsk;
    HexBytes xvk;
    bool operator==(const IOKeys&) const = default;
    static constexpr const char* kName = "IOKeys";
    static constexpr auto fields() { return std::make_tuple(field("xsk", &IOKeys::xsk), field("xvk", &IOKeys::xvk)); }
};

struct TAddress {
    std::uint32_t id_taddress = 0;
    std::uint32_t scope = 0;
    std::uint32_t dindex = 0;
    std::optional<HexBytes> sk;
    HexBytes pk;
    std::string address;
    bool uncompressed = false;
    bool operator==(const TAddress&) const = default;
    static constexpr const char* kName = "TAddress";
    static constexpr auto fields() {
        return std::make_tuple(field("id_taddress", &TAddress::id_taddress), field("scope", &TAddress::scope),
                               field("dindex", &TAddress::dindex), field("sk", &TAddress::sk),
                               field("pk", &TAddress::pk), field("address", &TAddress::address),
                               field("uncompressed", &TAddress::uncompressed));
    }
};

struct SyncHeight {
    std::uint8_t pool = 0;
    std::uint32_t height = 0;
    std::uint32_t time = 0;
    bool operator==(const SyncHeight&) const = default;
    static constexpr const char* kName = "SyncHeight";
    static constexpr auto fields() {
        return std::make_tuple(field("pool", &SyncHeight::pool), field("height", &SyncHeight::height),
                               field("time", &SyncHeight::time));
    }
};

struct IOWitness {
    std::uint32_t height = 0;
    std::uint32_t note = 0;
    HexBytes witness;
    bool operator==(const IOWitness&) const = default;
    static constexpr const char* kName = "IOWitness";
    static constexpr auto fields() {
        return std::make_tuple(field("height", &IOWitness::height), field("note", &IOWitness::note),
                               field("witness", &IOWitness::witness));
    }
};

struct IOBlock {
    std::uint32_t height = 0;
    HexBytes hash;
    std::uint32_t time = 0;
    std::vector<IOWitness> witness;
    bool operator==(const IOBlock&) const = default;
    static constexpr const char* kName = "IOBlock";
    static constexpr auto fields() {
        return std::make_tuple(field("height", &IOBlock::height), field("hash", &IOBlock::hash),
                               field("time", &IOBlock::time), field("witness", &IOBlock::witness));
    }
};

struct IONote {
    std::uint32_t id_note = 0;
    std::uint32_t height = 0;
    std::uint32_t account = 0;
    std::uint8_t pool = 0;
    std::optional<std::uint8_t> scope;
    HexBytes nullifier;
    std::uint64_t value = 0;
    std::optional<HexBytes> cmx;
    std::optional<std::uint32_t> taddress;
    std::optional<std::uint32_t> position;
    std::optional<HexBytes> diversifier;
    std::optional<HexBytes> rcm;
    std::optional<HexBytes> rho;
    bool locked = false;
    std::optional<std::uint32_t> vout;
    std::optional<std::uint32_t> id_asset;
    std::optional<std::string> memo_text;
    std::optional<HexBytes> memo_bytes;
    bool operator==(const IONote&) const = default;
    static constexpr const char* kName = "IONote";
    static constexpr auto fields() {
        return std::make_tuple(
            field("id_note", &IONote::id_note), field("height", &IONote::height), field("account", &IONote::account),
            field("pool", &IONote::pool), field("scope", &IONote::scope), field("nullifier", &IONote::nullifier),
            field("value", &IONote::value), field("cmx", &IONote::cmx), field("taddress", &IONote::taddress),
            field("position", &IONote::position), field("diversifier", &IONote::diversifier),
            field("rcm", &IONote::rcm), field("rho", &IONote::rho), field("locked", &IONote::locked),
            field("vout", &IONote::vout), field("id_asset", &IONote::id_asset),
            field("memo_text", &IONote::memo_text), field("memo_bytes", &IONote::memo_bytes));
    }
};

struct IOSpend {
    std::uint32_t id_note = 0;
    std::uint32_t height = 0;
    std::uint32_t account = 0;
    std::uint8_t pool = 0;
    std::uint64_t value = 0;
    bool operator==(const IOSpend&) const = default;
    static constexpr const char* kName = "IOSpend";
    static constexpr auto fields() {
        return std::make_tuple(field("id_note", &IOSpend::id_note), field("height", &IOSpend::height),
                               field("account", &IOSpend::account), field("pool", &IOSpend::pool),
                               field("value", &IOSpend::value));
    }
};

struct IOOutput {
    std::uint32_t id_output = 0;
    std::uint32_t height = 0;
    std::uint32_t account = 0;
    std::uint8_t pool = 0;
    std::uint64_t value = 0;
    std::string address;
    std::uint32_t vout = 0;
    std::optional<std::string> memo_text;
    std::optional<HexBytes> memo_bytes;
    bool operator==(const IOOutput&) const = default;
    static constexpr const char* kName = "IOOutput";
    static constexpr auto fields() {
        return std::make_tuple(field("id_output", &IOOutput::id_output), field("height", &IOOutput::height),
                               field("account", &IOOutput::account), field("pool", &IOOutput::pool),
                               field("value", &IOOutput::value), field("address", &IOOutput::address),
                               field("vout", &IOOutput::vout), field("memo_text", &IOOutput::memo_text),
                               field("memo_bytes", &IOOutput::memo_bytes));
    }
};

struct IOTransaction {
    std::uint32_t id_tx = 0;
    HexBytes txid;
    std::uint32_t height = 0;
    std::uint32_t time = 0;
    bool details = false;
    std::uint8_t tpe = 0;
    std::int64_t value = 0;
    std::uint64_t fee = 0;
    std::optional<double> price;
    std::optional<std::uint32_t> category;
    std::vector<IONote> notes;
    std::vector<IOSpend> spends;
    std::vector<IOOutput> outputs;
    bool operator==(const IOTransaction&) const = default;
    static constexpr const char* kName = "IOTransaction";
    static constexpr auto fields() {
        return std::make_tuple(
            field("id_tx", &IOTransaction::id_tx), field("txid", &IOTransaction::txid),
            field("height", &IOTransaction::height), field("time", &IOTransaction::time),
            field("details", &IOTransaction::details), field("tpe", &IOTransaction::tpe),
            field("value", &IOTransaction::value), field("fee", &IOTransaction::fee),
            field("price", &IOTransaction::price), field("category", &IOTransaction::category),
            field("notes", &IOTransaction::notes), field("spends", &IOTransaction::spends),
            field("outputs", &IOTransaction::outputs));
    }
};

struct DKGParams {
    std::uint8_t id = 0;
    std::uint8_t n = 0;
    std::uint8_t t = 0;
    std::string seed;
    std::uint32_t birth = 0;
    bool operator==(const DKGParams&) const = default;
    static constexpr const char* kName = "DKGParams";
    static constexpr auto fields() {
        return std::make_tuple(field("id", &DKGParams::id), field("n", &DKGParams::n), field("t", &DKGParams::t),
                               field("seed", &DKGParams::seed), field("birth", &DKGParams::birth));
    }
};

struct DKGPackage {
    std::uint32_t account = 0;
    bool is_public = false;
    std::uint32_t round = 0;
    std::uint16_t from_id = 0;
    HexBytes data;
    bool operator==(const DKGPackage&) const = default;
    static constexpr const char* kName = "DKGPackage";
    static constexpr auto fields() {
        return std::make_tuple(field("account", &DKGPackage::account), field("public", &DKGPackage::is_public),
                               field("round", &DKGPackage::round), field("from_id", &DKGPackage::from_id),
                               field("data", &DKGPackage::data));
    }
};

struct IOCategory {
    std::uint32_t id_category = 0;
    std::string name;
    bool income = false;
    bool operator==(const IOCategory&) const = default;
    static constexpr const char* kName = "IOCategory";
    static constexpr auto fields() {
        return std::make_tuple(field("id_category", &IOCategory::id_category), field("name", &IOCategory::name),
                               field("income", &IOCategory::income));
    }
};

struct IOAsset {
    std::uint32_t id_asset = 0;
    HexBytes asset_desc_hash;
    HexBytes ik;
    HexBytes asset_base;
    bool finalized = false;
    std::uint32_t first_seen_height = 0;
    bool operator==(const IOAsset&) const = default;
    static constexpr const char* kName = "IOAsset";
    static constexpr auto fields() {
        return std::make_tuple(field("id_asset", &IOAsset::id_asset),
                               field("asset_desc_hash", &IOAsset::asset_desc_hash), field("ik", &IOAsset::ik),
                               field("asset_base", &IOAsset::asset_base), field("finalized", &IOAsset::finalized),
                               field("first_seen_height", &IOAsset::first_seen_height));
    }
};

struct IOUserMemo {
    std::uint32_t id_tx = 0;
    std::string user_memo;
    bool operator==(const IOUserMemo&) const = default;
    static constexpr const char* kName = "IOUserMemo";
    static constexpr auto fields() {
        return std::make_tuple(field("id_tx", &IOUserMemo::id_tx), field("user_memo", &IOUserMemo::user_memo));
    }
};

struct IOAccount {
    std::uint16_t version = kDocumentVersion;
    std::uint32_t id_account = 0;
    std::string name;
    std::optional<std::string> seed;
    std::string passphrase;
    std::optional<HexBytes> seed_fingerprint;
    std::uint32_t aindex = 0;
    std::uint32_t dindex = 0;
    std::uint32_t def_dindex = 0;
    std::optional<HexBytes> icon;
    std::uint32_t birth = 0;
    std::string folder;
    std::uint32_t position = 0;
    bool use_internal = false;
    bool hidden = false;
    bool saved = false;
    bool enabled = false;
    bool internal = false;
    std::uint8_t hw = 0;
    std::optional<IOKeys> tkeys;
    std::optional<IOKeys> skeys;
    std::optional<IOKeys> okeys;
    std::vector<TAddress> taddrs;
    std::vector<SyncHeight> sync_heights;
    std::vector<IOBlock> blocks;
    std::vector<IOTransaction> transactions;
    std::optional<DKGParams> dkg_params;
    std::vector<DKGPackage> dkg_packages;
    std::vector<IOCategory> categories;
    std::vector<IOAsset> assets;
    std::vector<IOUserMemo> user_memos;
    bool operator==(const IOAccount&) const = default;
    static constexpr const char* kName = "IOAccount";
    static constexpr auto fields() {
        return std::make_tuple(
            field("version", &IOAccount::version), field("id_account", &IOAccount::id_account),
            field("name", &IOAccount::name), field("seed", &IOAccount::seed),
            field("passphrase", &IOAccount::passphrase), field("seed_fingerprint", &IOAccount::seed_fingerprint),
            field("aindex", &IOAccount::aindex), field("dindex", &IOAccount::dindex),
            field("def_dindex", &IOAccount::def_dindex), field("icon", &IOAccount::icon),
            field("birth", &IOAccount::birth), field("folder", &IOAccount::folder),
            field("position", &IOAccount::position), field("use_internal", &IOAccount::use_internal),
            field("hidden", &IOAccount::hidden), field("saved", &IOAccount::saved),
            field("enabled", &IOAccount::enabled), field("internal", &IOAccount::internal),
            field("hw", &IOAccount::hw), field("tkeys", &IOAccount::tkeys), field("skeys", &IOAccount::skeys),
            field("okeys", &IOAccount::okeys), field("taddrs", &IOAccount::taddrs),
            field("sync_heights", &IOAccount::sync_heights), field("blocks", &IOAccount::blocks),
            field("transactions", &IOAccount::transactions), field("dkg_params", &IOAccount::dkg_params),
            field("dkg_packages", &IOAccount::dkg_packages), field("categories", &IOAccount::categories),
            field("assets", &IOAccount::assets), field("user_memos", &IOAccount::user_memos));
    }
};

// Reading failed: the message ends in " at line L column C" (both from 1).
class DocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text carries the seed and the keys: it grows in a buffer that wipes each block it lets go.
qvcommon::SecureString write_document(const IOAccount& account);
// On failure nothing read so far is left behind unwiped.
IOAccount read_document(std::string_view text);

// Overwrites and empties everything secret the record holds: the seed, the passphrase, the spending and
// viewing keys, the transparent secret keys, the key-generation seed and packages.
void wipe_secrets(IOAccount& account) noexcept;

// Wipes the record's secrets when the step that holds it ends, however it ends.
class WipeSecretsOnExit {
public:
    explicit WipeSecretsOnExit(IOAccount& account) : m_account(account) {}
    WipeSecretsOnExit(const WipeSecretsOnExit&) = delete;
    WipeSecretsOnExit& operator=(const WipeSecretsOnExit&) = delete;
    ~WipeSecretsOnExit() { wipe_secrets(m_account); }

private:
    IOAccount& m_account;
};

} // namespace zenvik::io
