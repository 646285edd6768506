#pragma once
// The one wallet manager of the process: makes and closes wallet objects, answers questions about wallet
// files, and asks a daemon what needs no wallet.

#include "wallet2_api.h"

#include "monero_wallet/monero_engine.h"

#include <string>
#include <vector>

namespace Monero {

class WalletManagerImpl : public WalletManager {
public:
    Wallet* createWallet(const std::string& path, const std::string& password, const std::string& language,
                         NetworkType nettype, uint64_t kdfRounds = 1) override;
    Wallet* openWallet(const std::string& path, const std::string& password, NetworkType nettype,
                       uint64_t kdfRounds = 1, WalletListener* listener = nullptr) override;
    Wallet* recoveryWallet(const std::string& path, const std::string& password, const std::string& mnemonic,
                           NetworkType nettype = MAINNET, uint64_t restoreHeight = 0, uint64_t kdfRounds = 1,
                           const std::string& seedOffset = {}) override;
    Wallet* recoveryWallet(const std::string& path, const std::string& mnemonic, NetworkType nettype,
                           uint64_t restoreHeight = 0) override;
    Wallet* createWalletFromKeys(const std::string& path, const std::string& password,
                                 const std::string& language, NetworkType nettype, uint64_t restoreHeight,
                                 const std::string& addressString, const std::string& viewKeyString,
                                 const std::string& spendKeyString = {}, uint64_t kdfRounds = 1) override;
    Wallet* createDeterministicWalletFromSpendKey(const std::string& path, const std::string& password,
                                                  const std::string& language, NetworkType nettype,
                                                  uint64_t restoreHeight, const std::string& spendKeyString,
                                                  uint64_t kdfRounds = 1) override;
    Wallet* createWalletFromKeys(const std::string& path, const std::string& language, NetworkType nettype,
                                 uint64_t restoreHeight, const std::string& addressString,
                                 const std::string& viewKeyString,
                                 const std::string& spendKeyString = {}) override;
    Wallet* createWalletFromDevice(const std::string& path, const std::string& password, NetworkType nettype,
                                   const std::string& deviceName, uint64_t restoreHeight = 0,
                                   const std::string& subaddressLookahead = {}, uint64_t kdfRounds = 1,
                                   WalletListener* listener = nullptr) override;
    Wallet* createWalletFromPolyseed(const std::string& path, const std::string& password,
                                     NetworkType nettype, const std::string& mnemonic,
                                     const std::string& passphrase = {}, bool newWallet = true,
                                     uint64_t restoreHeight = 0, uint64_t kdfRounds = 1) override;
    bool closeWallet(Wallet* wallet, bool store = true) override;
    bool walletExists(const std::string& path) override;
    bool verifyWalletPassword(const std::string& keysFileName, const std::string& password, bool noSpendKey,
                              uint64_t kdfRounds = 1) const override;
    bool queryWalletDevice(Wallet::Device& deviceType, const std::string& keysFileName,
                           const std::string& password, uint64_t kdfRounds = 1) const override;
    std::vector<std::string> findWallets(const std::string& path) override;
    std::string errorString() const override;
    void setDaemonAddress(const std::string& address) override;
    bool connected(uint32_t* version = nullptr) override;
    uint64_t blockchainHeight() override;
    uint64_t blockchainTargetHeight() override;
    uint64_t networkDifficulty() override;
    double miningHashRate() override;
    uint64_t blockTarget() override;
    bool isMining() override;
    bool startMining(const std::string& address, uint32_t threads = 1, bool backgroundMining = false,
                     bool ignoreBattery = true) override;
    bool stopMining() override;
    std::string resolveOpenAlias(const std::string& address, bool& dnssecValid) const override;
    bool setProxy(const std::string& address) override;

private:
    WalletManagerImpl();
    friend struct WalletManagerFactory;

    monero_wallet::DaemonClient m_daemon;
    std::string m_errorString;
};

} // namespace Monero
