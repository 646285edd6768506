#pragma once
// The read queries that history, balance, address statistics and the data export share.

#include "bridge_records.h"
#include "db/sqlite.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zenvik::db {

// "ZEC" without an asset; the asset's name; "ZSA" without a name or hash; else the hash's first 8 bytes in
// hex.
std::string asset_display(const std::optional<std::int64_t>& asset_id, const std::optional<std::string>& name,
                          const std::optional<std::vector<std::uint8_t>>& desc_hash);

// The account's history, highest first; a transaction paying several contacts is one row, with the
// contact name that sorts first.
std::vector<wire::Tx> fetch_txs(Connection& c, std::uint32_t account);
// Its statement, the account as parameter 1.
extern const char* const kFetchTxsStatement;

// Per pool (0 to 3) the native-asset notes and spends up to the height (all when absent).
std::array<std::uint64_t, 4> calculate_balance(Connection& c, std::uint32_t account,
                                               std::optional<std::uint32_t> height = std::nullopt);

struct ShieldedSlotStats {
    std::uint8_t pool;
    std::uint8_t scope;
    std::uint32_t diversifier_index;
    std::int64_t value;
    std::uint32_t tx_count;
    std::uint32_t time;
    bool operator==(const ShieldedSlotStats&) const = default;
};
struct TransparentSlotStats {
    std::uint8_t scope;
    std::uint32_t dindex;
    std::int64_t value;
    std::uint32_t tx_count;
    std::uint32_t time;
    bool operator==(const TransparentSlotStats&) const = default;
};
std::vector<ShieldedSlotStats> fetch_shielded_slot_stats(Connection& c, std::uint32_t account);
std::vector<TransparentSlotStats> fetch_transparent_slot_stats(Connection& c, std::uint32_t account);

struct ZsaAssetRow {
    std::int64_t id_asset;
    std::vector<std::uint8_t> asset_desc_hash;
    std::optional<std::string> asset_name;
    std::vector<std::uint8_t> ik;
    std::vector<std::uint8_t> asset_base;
    bool finalized;
    std::int32_t first_seen_height;
    std::int64_t balance;
};
std::vector<ZsaAssetRow> get_zsa_holdings(Connection& c, std::uint32_t account);

// One account's data of a kind (0 transactions, 1 memos, 2 unspent notes, 3 ZSA balances) as CSV text.
std::string export_data(Connection& c, std::uint32_t account, std::uint8_t kind);
// The text of one column of the current row: integers and reals in decimal, text as is, bytes in hex
// (reversed for a column named txid), NULL as the empty text.
std::string get_sqlite_column_value(const Statement& row, int column);

} // namespace zenvik::db
