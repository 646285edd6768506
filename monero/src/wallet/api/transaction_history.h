#pragma once
// A wallet's history rows, rebuilt from the library's four payment lists on each refresh.

#include "wallet2_api.h"

#include "monero_wallet/monero_engine.h"

#include <shared_mutex>
#include <vector>

namespace Monero {

class WalletImpl;

// Rows keep the 32-byte values as bytes and write their text when it is asked for: a refresh makes
// thousands of rows, of which a page reads a few.
class TransactionInfoImpl : public TransactionInfo {
public:
    int direction() const override { return m_direction; }
    bool isPending() const override { return m_pending; }
    bool isFailed() const override { return m_failed; }
    bool isCoinbase() const override { return m_coinbase; }
    uint64_t amount() const override { return m_amount; }
    uint64_t fee() const override { return m_fee; }
    uint64_t blockHeight() const override { return m_blockHeight; }
    std::string description() const override { return m_description; }
    std::set<uint32_t> subaddrIndex() const override;
    uint32_t subaddrAccount() const override { return m_subaddrAccount; }
    std::string label() const override { return m_label; }
    uint64_t confirmations() const override { return m_confirmations; }
    uint64_t unlockTime() const override { return m_unlockTime; }
    std::string hash() const override;
    std::time_t timestamp() const override { return m_timestamp; }
    std::string paymentId() const override;
    const std::vector<Transfer>& transfers() const override { return m_transfers; }

private:
    friend class TransactionHistoryImpl;
    int m_direction = Direction_Out;
    bool m_pending = false;
    bool m_failed = false;
    bool m_coinbase = false;
    // A payment id whose last 24 bytes are zero is a short one.
    bool m_shortPaymentId = false;
    // An incoming row has one subaddress index and keeps no set.
    bool m_oneIndex = false;
    uint32_t m_index = 0;
    uint64_t m_amount = 0;
    uint64_t m_fee = 0;
    uint64_t m_blockHeight = 0;
    std::string m_description;
    std::set<uint32_t> m_subaddrIndex;
    uint32_t m_subaddrAccount = 0;
    std::string m_label;
    monero_wallet::Key m_hash{};
    std::time_t m_timestamp = 0;
    monero_wallet::Key m_paymentId{};
    std::vector<Transfer> m_transfers;
    uint64_t m_confirmations = 0;
    uint64_t m_unlockTime = 0;
};

class TransactionHistoryImpl : public TransactionHistory {
public:
    explicit TransactionHistoryImpl(WalletImpl& wallet) : m_wallet(wallet) {}
    int count() const override;
    TransactionInfo* transaction(int index) const override;
    TransactionInfo* transaction(const std::string& id) const override;
    std::vector<TransactionInfo*> getAll() const override;
    void refresh() override;
    void setTxNote(const std::string& txid, const std::string& note) override;

private:
    // Reserved whole before it is filled: the rows never move while they are handed out. Mutable as the
    // const readers hand out rows.
    mutable std::vector<TransactionInfoImpl> m_history;
    WalletImpl& m_wallet;
    mutable std::shared_mutex m_lock;
};

} // namespace Monero
