#pragma once
// Every output the wallet received, as rows for coin control, with freezing, thawing and notes.

#include "wallet2_api.h"

#include "monero_wallet/monero_engine.h"

#include <map>
#include <shared_mutex>
#include <vector>

namespace Monero {

class WalletImpl;

// Rows keep the 32-byte values as bytes and share their subaddress's texts, written out when asked for: a
// refresh makes thousands of rows, of which a page reads a few.
class CoinsInfoImpl : public CoinsInfo {
public:
    uint64_t blockHeight() const override { return m_blockHeight; }
    std::string hash() const override;
    size_t internalOutputIndex() const override { return m_internalOutputIndex; }
    uint64_t globalOutputIndex() const override { return m_globalOutputIndex; }
    bool spent() const override { return m_spent; }
    bool frozen() const override { return m_frozen; }
    uint64_t spentHeight() const override { return m_spentHeight; }
    uint64_t amount() const override { return m_amount; }
    bool rct() const override { return m_rct; }
    bool keyImageKnown() const override { return m_keyImageKnown; }
    size_t pkIndex() const override { return m_pkIndex; }
    uint32_t subaddrIndex() const override { return m_subaddrIndex; }
    uint32_t subaddrAccount() const override { return m_subaddrAccount; }
    std::string address() const override { return m_subaddress->first; }
    std::string addressLabel() const override { return m_subaddress->second; }
    std::string keyImage() const override;
    uint64_t unlockTime() const override { return m_unlockTime; }
    bool unlocked() const override { return m_unlocked; }
    std::string pubKey() const override;
    bool coinbase() const override { return m_coinbase; }
    std::string description() const override { return m_description; }

private:
    friend class CoinsImpl;
    uint64_t m_blockHeight = 0;
    monero_wallet::Key m_hash{};
    size_t m_internalOutputIndex = 0;
    uint64_t m_globalOutputIndex = 0;
    bool m_spent = false;
    bool m_frozen = false;
    uint64_t m_spentHeight = 0;
    uint64_t m_amount = 0;
    bool m_rct = false;
    bool m_keyImageKnown = false;
    size_t m_pkIndex = 0;
    uint32_t m_subaddrIndex = 0;
    uint32_t m_subaddrAccount = 0;
    // Its address and label, held by the rows' owner for as long as the rows.
    const std::pair<std::string, std::string>* m_subaddress = nullptr;
    monero_wallet::Key m_keyImage{};
    uint64_t m_unlockTime = 0;
    bool m_unlocked = false;
    monero_wallet::Key m_pubKey{};
    bool m_coinbase = false;
    std::string m_description;
};

class CoinsImpl : public Coins {
public:
    explicit CoinsImpl(WalletImpl& wallet) : m_wallet(wallet) {}
    int count() const override;
    CoinsInfo* coin(int index) const override;
    std::vector<CoinsInfo*> getAll() const override;
    void refresh() override;
    void setFrozen(const std::string& publicKey) override;
    void setFrozen(int index) override;
    void thaw(const std::string& publicKey) override;
    void thaw(int index) override;
    bool isTransferUnlocked(uint64_t unlockTime, uint64_t blockHeight) override;
    void setDescription(const std::string& publicKey, const std::string& description) override;

private:
    WalletImpl& m_wallet;
    // Reserved whole before it is filled: the rows never move while they are handed out. Mutable as the
    // const readers hand out rows.
    mutable std::vector<CoinsInfoImpl> m_rows;
    std::map<std::pair<uint32_t, uint32_t>, std::pair<std::string, std::string>> m_subaddresses;
    mutable std::shared_mutex m_rowsLock;
};

} // namespace Monero
