#include "transaction_history.h"

#include "utils.h"
#include "wallet.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>

namespace Monero {

namespace lib = monero_wallet::library;
using monero_wallet::Key;

TransactionInfo::~TransactionInfo() = default;
TransactionHistory::~TransactionHistory() = default;

namespace {

bool isShortPaymentId(const Key& id) {
    return std::all_of(id.begin() + 8, id.end(), [](unsigned char byte) { return byte == 0; });
}

// A label or note the library cannot give leaves the row's text empty: a refresh reports nothing.
template <typename Read> std::string textOr(Read&& read) {
    try {
        return read();
    } catch (const std::exception&) {
        return {};
    }
}

// Row ids are written in lower case: only such a text names a row.
bool idFromText(const std::string& text, Key& id) {
    return text.find_first_not_of("0123456789abcdef") == std::string::npos &&
           detail::fromHex(text, id.data(), id.size());
}

} // namespace

std::set<uint32_t> TransactionInfoImpl::subaddrIndex() const {
    return m_oneIndex ? std::set<uint32_t>{m_index} : m_subaddrIndex;
}

std::string TransactionInfoImpl::hash() const {
    return detail::toHex(m_hash);
}

std::string TransactionInfoImpl::paymentId() const {
    return detail::toHex(m_paymentId.data(), m_shortPaymentId ? 8 : m_paymentId.size());
}

int TransactionHistoryImpl::count() const {
    std::shared_lock lock(m_lock);
    return static_cast<int>(m_history.size());
}

TransactionInfo* TransactionHistoryImpl::transaction(int index) const {
    std::shared_lock lock(m_lock);
    if (index < 0 || static_cast<std::size_t>(index) >= m_history.size())
        return nullptr;
    return &m_history[static_cast<std::size_t>(index)];
}

TransactionInfo* TransactionHistoryImpl::transaction(const std::string& id) const {
    Key wanted{};
    if (!idFromText(id, wanted))
        return nullptr;
    std::shared_lock lock(m_lock);
    for (auto& row : m_history)
        if (row.m_hash == wanted)
            return &row;
    return nullptr;
}

std::vector<TransactionInfo*> TransactionHistoryImpl::getAll() const {
    std::shared_lock lock(m_lock);
    std::vector<TransactionInfo*> out;
    out.reserve(m_history.size());
    for (auto& row : m_history)
        out.push_back(&row);
    return out;
}

void TransactionHistoryImpl::setTxNote(const std::string& txid, const std::string& note) {
    Key id{};
    if (!detail::fromHex(txid, id.data(), id.size()))
        return;
    m_wallet.engine().setTxNote(id, note);
    refresh();
}

void TransactionHistoryImpl::refresh() {
    std::unique_lock lock(m_lock);
    monero_wallet::Engine& engine = m_wallet.engine();
    const uint64_t height = m_wallet.blockChainHeight();
    m_history.clear();
    const monero_wallet::HistoryRecords records = engine.history();
    m_history.reserve(records.confirmedIn.size() + records.confirmedOut.size() +
                      records.unconfirmedOut.size() + records.poolIn.size());
    const auto nettype = static_cast<monero_wallet::NetworkType>(m_wallet.nettype());
    const auto confirmations = [&](uint64_t blockHeight) {
        return height >= blockHeight ? height - blockHeight : 0;
    };
    // Within one refresh a subaddress's label is read once; notes come in one call after the rows.
    std::map<std::pair<uint32_t, uint32_t>, std::string> labels;
    const auto labelOf = [&](uint32_t account, uint32_t index) -> const std::string& {
        const auto [at, added] = labels.try_emplace({account, index});
        if (added)
            at->second = textOr([&] { return engine.subaddressLabel(account, index); });
        return at->second;
    };
    std::vector<Key> txids;
    txids.reserve(m_history.capacity());

    const auto incoming = [&](const monero_wallet::IncomingPayment& p, bool pool) {
        TransactionInfoImpl& row = m_history.emplace_back();
        row.m_direction = TransactionInfo::Direction_In;
        row.m_pending = pool;
        row.m_coinbase = !pool && p.coinbase;
        row.m_amount = p.amount;
        row.m_fee = pool ? 0 : p.fee;
        row.m_blockHeight = p.blockHeight;
        txids.push_back(p.txHash);
        row.m_oneIndex = true;
        row.m_index = p.index;
        row.m_subaddrAccount = p.account;
        row.m_label = labelOf(p.account, p.index);
        row.m_hash = p.txHash;
        row.m_timestamp = static_cast<std::time_t>(p.timestamp);
        row.m_paymentId = p.paymentId;
        row.m_shortPaymentId = isShortPaymentId(p.paymentId);
        row.m_confirmations = pool ? 0 : confirmations(p.blockHeight);
        row.m_unlockTime = pool ? 0 : p.unlockTime;
    };
    const auto outgoing = [&](const monero_wallet::OutgoingTransfer& t, bool pending) {
        TransactionInfoImpl& row = m_history.emplace_back();
        row.m_direction = TransactionInfo::Direction_Out;
        row.m_pending = pending;
        row.m_failed = pending && t.failed;
        const uint64_t fee = t.amountIn - t.amountOut;
        if (pending) {
            row.m_amount = t.amountOut - t.change;
        } else {
            const uint64_t change = t.change == std::numeric_limits<uint64_t>::max() ? 0 : t.change;
            row.m_amount = t.amountIn - change - fee;
        }
        row.m_fee = fee;
        row.m_blockHeight = pending ? 0 : t.blockHeight;
        txids.push_back(t.txHash);
        row.m_subaddrIndex = t.indices;
        row.m_subaddrAccount = t.account;
        if (t.indices.size() == 1)
            row.m_label = labelOf(t.account, *t.indices.begin());
        row.m_hash = t.txHash;
        row.m_timestamp = static_cast<std::time_t>(t.timestamp);
        row.m_paymentId = t.paymentId;
        row.m_shortPaymentId = isShortPaymentId(t.paymentId);
        for (const auto& d : t.destinations) {
            std::string address = d.original;
            if (address.empty()) {
                std::optional<std::array<unsigned char, 8>> shortId;
                if (d.isIntegrated) {
                    shortId.emplace();
                    std::copy(t.paymentId.begin(), t.paymentId.begin() + 8, shortId->begin());
                }
                address =
                    lib::addressText(nettype, d.spendPublicKey, d.viewPublicKey, d.isSubaddress, shortId);
            }
            row.m_transfers.emplace_back(d.amount, address);
        }
        row.m_confirmations = pending ? 0 : confirmations(t.blockHeight);
    };

    for (const auto& p : records.confirmedIn)
        incoming(p, false);
    for (const auto& t : records.confirmedOut)
        outgoing(t, false);
    for (const auto& t : records.unconfirmedOut)
        outgoing(t, true);
    for (const auto& p : records.poolIn) {
        lib::log(lib::LogLevel::Info, "wallet.wallet2",
                 "refresh: Unconfirmed payment found " + std::to_string(p.amount));
        incoming(p, true);
    }
    std::vector<std::string> notes;
    try {
        notes = engine.txNotes(txids);
    } catch (const std::exception&) {
        // Rows without their notes rather than no rows.
    }
    for (std::size_t i = 0; i < notes.size() && i < m_history.size(); ++i)
        m_history[i].m_description = std::move(notes[i]);
}

} // namespace Monero
