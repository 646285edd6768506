#include "db/notes.h"

#include "db/queries.h"

#include <limits>

namespace zenvik::db {

wire::TxNote row_to_note(const Statement& row) {
    wire::TxNote n;
    n.id = row.u32(0);
    n.height = row.u32(1);
    n.pool = row.u8(2);
    n.tx = row.u32(3);
    n.scope = row.u8(4);
    n.diversifier = row.opt_blob(5);
    n.diversifierIndex = row.opt_i64(6);
    n.value = static_cast<std::uint64_t>(row.i64(7));
    n.locked = row.boolean(8);
    n.memo = row.opt_text(9);
    const auto asset = row.opt_i64(10);
    if (asset) {
        if (*asset < 0 || *asset > std::numeric_limits<std::uint32_t>::max())
            throw DecodeError("column 10 does not read as an unsigned 32-bit integer");
        n.assetId = static_cast<std::uint32_t>(*asset);
    }
    n.assetDisplay = asset_display(asset, row.opt_text(11), row.opt_blob(12));
    return n;
}

wire::Memo row_to_memo(const Statement& row) {
    wire::Memo m;
    m.id = row.u32(0);
    m.height = row.u32(1);
    m.tx = row.u32(2);
    m.pool = row.u8(3);
    m.vout = row.u32(4);
    m.note = row.opt_u32(5);
    m.time = row.u32(6);
    m.memo = row.opt_text(7);
    m.memoBytes = row.blob(8);
    m.isUserMemo = row.boolean(9);
    return m;
}

} // namespace zenvik::db
