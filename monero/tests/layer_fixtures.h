#pragma once
// What the layer's tests set up alike: a folder of the test's own as HOME with the manager, and a wallet
// over the scripted engine.

#include "fake_monero_engine.h"
#include "monero_regtest.h"
#include "wallet.h"
#include "wallet_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace drazmel_test {

class WalletFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", (m_dir.path() + "/home").c_str(), 1);
        std::filesystem::create_directories(m_dir.path() + "/home");
        m_manager = Monero::WalletManagerFactory::getWalletManager();
    }
    std::string at(const std::string& name) const { return m_dir.path() + "/" + name; }

    qv::test::MoneroTempDir m_dir;
    Monero::WalletManager* m_manager = nullptr;
};

struct FakeEngineWallet {
    std::shared_ptr<qv::test::FakeMoneroEngineScript> script =
        std::make_shared<qv::test::FakeMoneroEngineScript>();
    std::unique_ptr<Monero::WalletImpl> wallet = std::make_unique<Monero::WalletImpl>(
        std::make_unique<qv::test::FakeMoneroEngine>(script), Monero::MAINNET);
};

} // namespace drazmel_test
