#pragma once
// The read side of an account's funds: unspent notes, memos, the history, one transaction in full, the
// spendable total, and the note locks that keep notes out of payments.

#include "bridge_records.h"
#include "db/sqlite.h"

#include <cstdint>
#include <vector>

namespace zenvik::account {

// Every unspent note of every pool, locked and asset notes included, highest first.
std::vector<wire::TxNote> list_notes(db::Connection& c, std::uint32_t account);
// One entry per memo, or one for a transaction that has only a user memo; highest first.
std::vector<wire::Memo> list_memos(db::Connection& c, std::uint32_t account);
// The transaction with its received notes, spent notes (their amounts), outputs (each once, with the
// contact name that sorts first), memos and user memo.
wire::TxAccount get_tx_details(db::Connection& c, std::uint32_t account, std::uint32_t id);
std::vector<wire::Tx> list_tx_history(db::Connection& c, std::uint32_t account);
// The unspent, unlocked ZEC notes of every pool, summed.
std::uint64_t max_spendable(db::Connection& c, std::uint32_t account);
void lock_note(db::Connection& c, std::uint32_t account, std::uint32_t id, bool locked);
// Locks every note above height − threshold (0 when the threshold is larger).
void lock_recent_notes(db::Connection& c, std::uint32_t account, std::uint32_t height,
                       std::uint32_t threshold);
void unlock_all_notes(db::Connection& c, std::uint32_t account);

} // namespace zenvik::account
