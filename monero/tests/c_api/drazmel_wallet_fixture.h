#pragma once
// A folder of the test's own as HOME with the manager reached through the exports, and a wait for a
// condition the refresh thread brings about.

#include "drazmel_library.h"
#include "monero_regtest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace drazmel_c_test {

inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class DrazmelWalletTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", (m_dir.path() + "/home").c_str(), 1);
        std::filesystem::create_directories(m_dir.path() + "/home");
        m_manager = call<void*>("MONERO_WalletManagerFactory_getWalletManager");
        ASSERT_NE(m_manager, nullptr);
    }
    std::string at(const std::string& name) const { return m_dir.path() + "/" + name; }
    void expectOk(void* wallet) {
        EXPECT_EQ(call<int>("MONERO_Wallet_status", wallet), 0) << text("MONERO_Wallet_errorString", wallet);
    }

    // Attaches the wallet to the node and refreshes it until it has scanned to the node's tip; then pauses.
    bool synchronise(void* wallet, const qv::test::MoneroRegtest& node) {
        const uint64_t tip = node.rpc("get_block_count")["count"];
        const std::string daemon = node.rpcAddress();
        call<void>("MONERO_Wallet_setRecoveringFromSeed", wallet, true);
        if (!call<bool>("MONERO_Wallet_init", wallet, daemon.c_str(), uint64_t{0}, "", "", false, false, ""))
            return false;
        call<void>("MONERO_Wallet_setAutoRefreshInterval", wallet, 50);
        call<void>("MONERO_Wallet_startRefresh", wallet);
        const bool done = waitFor([&] {
            return call<bool>("MONERO_Wallet_synchronized", wallet) &&
                   call<uint64_t>("MONERO_Wallet_blockChainHeight", wallet) >= tip;
        });
        call<void>("MONERO_Wallet_pauseRefresh", wallet);
        return done;
    }

    qv::test::MoneroTempDir m_dir;
    void* m_manager = nullptr;
};

} // namespace drazmel_c_test
