#pragma once
// A listener that counts refresh passes, for tests that wait for a pass instead of for a time.

#include "wallet2_api.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace drazmel_test {

class PassCounter : public Monero::WalletListener {
public:
    void moneySpent(const std::string&, uint64_t) override {}
    void moneyReceived(const std::string&, uint64_t) override {}
    void unconfirmedMoneyReceived(const std::string&, uint64_t) override {}
    void newBlock(uint64_t) override {}
    void updated() override {}
    void refreshed() override {
        {
            std::lock_guard lock(m_lock);
            ++m_passes;
        }
        m_changed.notify_all();
    }
    int passes() {
        std::lock_guard lock(m_lock);
        return m_passes;
    }
    bool waitForPass(int count, std::chrono::seconds limit = std::chrono::seconds(300)) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, [&] { return m_passes >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_passes = 0;
};

// Refreshes the wallet automatically until it has scanned to `tip` and says it is synchronised, then
// pauses it; false when a pass did not come in time.
inline bool synchronise(Monero::Wallet* wallet, PassCounter& passes, uint64_t tip = 0) {
    wallet->setListener(&passes);
    wallet->setAutoRefreshInterval(50);
    wallet->startRefresh();
    for (int pass = passes.passes() + 1; wallet->blockChainHeight() < tip || !wallet->synchronized(); ++pass)
        if (!passes.waitForPass(pass))
            return false;
    wallet->pauseRefresh();
    wallet->setListener(nullptr);
    return true;
}

} // namespace drazmel_test
