#include "sync/trim.h"

#include "sync/writer.h"

#include <string>

namespace zenvik::sync {

void roll_back_account(db::Connection& c, std::uint32_t account, std::uint32_t height) {
    static const char* const tables[] = {"notes", "spends", "transactions", "witnesses", "outputs", "memos"};
    for (const char* table : tables)
        c.prepare(std::string("DELETE FROM ") + table + " WHERE height > ?1 AND account = ?2")
            .bind_all(height, account)
            .run();
    c.prepare("UPDATE sync_heights SET height = ?1 WHERE account = ?2").bind_all(height, account).run();
}

void trim_sync_data(db::Connection& c, std::uint32_t account, std::uint32_t height) {
    db::in_transaction(c, [&] { roll_back_account(c, account, height); });
}

} // namespace zenvik::sync
