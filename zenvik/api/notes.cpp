// The note, memo and transaction-detail operations of the bridge, on the current account; each takes one
// pooled connection for its run.

#include "account/notes.h"
#include "bridge_ops.h"
#include "coin/coin.h"

namespace zenvik::api::account {

namespace acc = zenvik::account;
using zenvik::coin::get_connection;

std::vector<TxNote> list_notes(Coin c) {
    auto conn = get_connection(c);
    return acc::list_notes(*conn, c.account);
}

std::vector<Memo> list_memos(Coin c) {
    auto conn = get_connection(c);
    return acc::list_memos(*conn, c.account);
}

TxAccount get_tx_details(std::uint32_t id, Coin c) {
    auto conn = get_connection(c);
    return acc::get_tx_details(*conn, c.account, id);
}

std::vector<Tx> list_tx_history(Coin c) {
    auto conn = get_connection(c);
    return acc::list_tx_history(*conn, c.account);
}

std::uint64_t max_spendable(Coin c) {
    auto conn = get_connection(c);
    return acc::max_spendable(*conn, c.account);
}

void lock_note(std::uint32_t id, bool locked, Coin c) {
    auto conn = get_connection(c);
    acc::lock_note(*conn, c.account, id, locked);
}

void lock_recent_notes(std::uint32_t height, std::uint32_t threshold, Coin c) {
    auto conn = get_connection(c);
    acc::lock_recent_notes(*conn, c.account, height, threshold);
}

void unlock_all_notes(Coin c) {
    auto conn = get_connection(c);
    acc::unlock_all_notes(*conn, c.account);
}

TxAccount tx_account_default() {
    return {};
}
TxMemo tx_memo_default() {
    return {};
}
TxNote tx_note_default() {
    return {};
}
TxOutput tx_output_default() {
    return {};
}
TxSpend tx_spend_default() {
    return {};
}

} // namespace zenvik::api::account
