#pragma once
// Row readers of the note list and the memo list: one result row, read by column position, into its record.

#include "bridge_records.h"
#include "db/sqlite.h"

namespace zenvik::db {

// Columns: id_note, height, pool, tx, scope, diversifier, diversifier_index, value, locked, memo_text,
// id_asset, asset_name, asset_desc_hash.
wire::TxNote row_to_note(const Statement& row);
// Columns: memo id (0 for a user memo alone), height, transaction id, pool, output index, note marker, time,
// memo text, memo bytes, user-memo flag.
wire::Memo row_to_memo(const Statement& row);

} // namespace zenvik::db
