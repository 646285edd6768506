#include "sync/trim.h"

#include <string>

namespace zenvik::sync {

void trim_sync_data(db::Connection& c, std::uint32_t account, std::uint32_t height) {
    static const char* const tables[] = {"notes", "spends", "transactions", "witnesses", "outputs", "memos"};
    db::in_transaction(c, [&] {
        for (const char* table : tables)
            c.prepare(std::string("DELETE FROM ") + table + " WHERE height > ?1 AND account = ?2")
                .bind_all(height, account)
                .run();
        c.prepare("UPDATE sync_heights SET height = ?1 WHERE account = ?2").bind_all(height, account).run();
    });
}

} // namespace zenvik::sync
