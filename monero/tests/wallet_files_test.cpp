// Wallets made, refused, opened and closed on disk through the manager, over the real wallet library.

#include "material.h"
#include "monero_regtest.h"
#include "monero_wallet/monero_engine.h"
#include "old_english_words.h"
#include "wallet.h"
#include "wallet_manager.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using Monero::Wallet;
using Monero::WalletManagerFactory;
using namespace drazmel_test;

namespace {

// Clears this thread's capabilities that read through file permissions, and sets them again after.
class DacOverrideDropped {
public:
    DacOverrideDropped() {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_ok = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~DacOverrideDropped() {
        if (m_ok)
            syscall(SYS_capset, &m_header, m_saved);
    }
    bool ok() const { return m_ok; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
};

class MoneroWalletFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The ring database and the library's logs go below HOME: keep them in the test's folder.
        setenv("HOME", (m_dir.path() + "/home").c_str(), 1);
        fs::create_directories(m_dir.path() + "/home");
        m_manager = WalletManagerFactory::getWalletManager();
    }
    std::string at(const std::string& name) const { return m_dir.path() + "/" + name; }

    // Every wallet file with its modification time (the shared ring database in HOME aside).
    std::map<std::string, fs::file_time_type> times() const {
        std::map<std::string, fs::file_time_type> result;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir.path()))
            if (entry.is_regular_file() && entry.path().string().rfind(m_dir.path() + "/home/", 0) != 0)
                result[entry.path().string()] = entry.last_write_time();
        return result;
    }

    static void touch(const std::string& path) { std::ofstream(path) << "x"; }

    qv::test::MoneroTempDir m_dir;
    Monero::WalletManager* m_manager = nullptr;
};

TEST_F(MoneroWalletFiles, CreateWritesOwnerOnlyFilesThatOpenAgain) {
    Wallet* wallet = m_manager->createWallet(at("w"), "secret", "English", Monero::MAINNET);
    ASSERT_EQ(wallet->status(), Wallet::Status_Ok) << wallet->errorString();
    const std::string address = wallet->address();
    const std::string viewKey = wallet->secretViewKey();
    EXPECT_TRUE(Wallet::addressValid(address, Monero::MAINNET));
    EXPECT_EQ(wallet->filename(), at("w"));
    EXPECT_EQ(wallet->keysFilename(), at("w.keys"));
    EXPECT_EQ(wallet->getPassword(), "secret");
    ASSERT_TRUE(m_manager->closeWallet(wallet, true));

    for (const char* name : {"w", "w.keys"}) {
        struct stat info {};
        ASSERT_EQ(stat(at(name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
    EXPECT_TRUE(m_manager->walletExists(at("w")));
    EXPECT_TRUE(m_manager->verifyWalletPassword(at("w.keys"), "secret", false));
    EXPECT_FALSE(m_manager->verifyWalletPassword(at("w.keys"), "wrong", false));
    EXPECT_FALSE(m_manager->verifyWalletPassword(at("missing.keys"), "secret", false));
    Wallet::Device device = Wallet::Device_Trezor;
    EXPECT_TRUE(m_manager->queryWalletDevice(device, at("w.keys"), "secret"));
    EXPECT_EQ(device, Wallet::Device_Software);
    device = Wallet::Device_Trezor;
    EXPECT_FALSE(m_manager->queryWalletDevice(device, at("w.keys"), "wrong"));

    Wallet* reopened = m_manager->openWallet(at("w"), "secret", Monero::MAINNET);
    ASSERT_EQ(reopened->status(), Wallet::Status_Ok) << reopened->errorString();
    EXPECT_EQ(reopened->address(), address);
    EXPECT_EQ(reopened->secretViewKey(), viewKey);
    EXPECT_TRUE(m_manager->closeWallet(reopened, false));
}

TEST_F(MoneroWalletFiles, CreateOverExistingFilesTouchesNothing) {
    Wallet* first = m_manager->createWallet(at("w"), "", "English", Monero::MAINNET);
    ASSERT_EQ(first->status(), Wallet::Status_Ok) << first->errorString();
    ASSERT_TRUE(m_manager->closeWallet(first, true));
    fs::remove(at("w")); // the keys file alone still counts
    touch(at("cache-only"));
    for (const char* name : {"w", "cache-only"}) {
        const auto before = times();
        Wallet* again = m_manager->createWallet(at(name), "", "English", Monero::MAINNET);
        EXPECT_EQ(again->status(), Wallet::Status_Critical) << name;
        EXPECT_EQ(again->errorString(),
                  "attempting to generate or restore wallet, but specified file(s) exist.  "
                  "Exiting to not risk overwriting.");
        EXPECT_TRUE(m_manager->closeWallet(again, true)) << name;
        EXPECT_EQ(times(), before) << name;
    }
    EXPECT_TRUE(m_manager->walletExists(at("w")));
    EXPECT_FALSE(m_manager->walletExists(at("cache-only")));
}

TEST_F(MoneroWalletFiles, WrongPasswordOrMissingKeysGiveCritical) {
    Wallet* wallet = m_manager->createWallet(at("w"), "right", "English", Monero::MAINNET);
    ASSERT_TRUE(m_manager->closeWallet(wallet, true));
    const auto before = times();
    for (const auto& [path, password] : {std::pair{at("w"), "wrong"}, std::pair{at("absent"), "right"}}) {
        Wallet* opened = m_manager->openWallet(path, password, Monero::MAINNET);
        EXPECT_EQ(opened->status(), Wallet::Status_Critical) << path;
        EXPECT_FALSE(opened->errorString().empty());
        // A wallet that failed to open is never written, even when storing is asked for.
        EXPECT_TRUE(m_manager->closeWallet(opened, true));
    }
    EXPECT_EQ(times(), before);
}

TEST_F(MoneroWalletFiles, OpenWithoutCacheRebuildsIt) {
    Wallet* wallet = m_manager->createWallet(at("w"), "", "English", Monero::MAINNET);
    const std::string address = wallet->address();
    ASSERT_TRUE(m_manager->closeWallet(wallet, true));
    fs::remove(at("w"));
    auto* opened = static_cast<Monero::WalletImpl*>(m_manager->openWallet(at("w"), "", Monero::MAINNET));
    ASSERT_EQ(opened->status(), Wallet::Status_Ok) << opened->errorString();
    EXPECT_TRUE(opened->rebuildWalletCache());
    EXPECT_EQ(opened->address(), address);
    EXPECT_TRUE(m_manager->closeWallet(opened, true));
}

TEST_F(MoneroWalletFiles, KeyRestoreChecksInItsOrder) {
    const std::string shortKey(62, '1');
    const struct {
        const char* name;
        std::string address, viewKey, spendKey;
        const char* error;
    } cases[] = {
        {"bad address, whatever the keys", "nope", "", "", "failed to parse address"},
        {"spend key of 31 bytes", kAddress, kViewKey, shortKey, "failed to parse secret spend key"},
        {"no key at all", kAddress, "", "", "Neither view key nor spend key supplied, cancelled"},
        {"bad view key", kAddress, "xyz", "", "failed to parse secret view key"},
        {"spend key not a scalar", kAddress, "", std::string(64, 'f'), "failed to verify secret spend key"},
        {"spend key of another wallet", kOtherAddress, "", kSpendKey, "spend key does not match address"},
        {"view key not a scalar", kAddress, std::string(64, 'f'), "", "failed to verify secret view key"},
        {"view key of another wallet", kOtherAddress, kViewKey, "", "view key does not match address"},
    };
    for (const auto& c : cases) {
        Wallet* wallet = m_manager->createWalletFromKeys(at("k"), "", "English", Monero::MAINNET, 0,
                                                         c.address, c.viewKey, c.spendKey);
        EXPECT_EQ(wallet->status(), Wallet::Status_Error) << c.name;
        EXPECT_EQ(wallet->errorString(), c.error) << c.name;
        EXPECT_TRUE(m_manager->closeWallet(wallet, false));
        EXPECT_FALSE(fs::exists(at("k.keys"))) << c.name;
    }
}

TEST_F(MoneroWalletFiles, SpendKeyRestoreRefusesABadKeyAndWritesNothing) {
    for (const std::string& key : {std::string(), std::string(kSpendKey).substr(2), std::string(64, 'g')}) {
        Wallet* wallet =
            m_manager->createDeterministicWalletFromSpendKey(at("s"), "", "English", Monero::MAINNET, 0, key);
        EXPECT_EQ(wallet->status(), Wallet::Status_Error) << key;
        EXPECT_EQ(wallet->errorString(), "failed to parse secret spend key");
        EXPECT_TRUE(m_manager->closeWallet(wallet, false));
        EXPECT_FALSE(fs::exists(at("s.keys")));
        EXPECT_FALSE(fs::exists(at("s")));
    }
}

TEST_F(MoneroWalletFiles, ALedgerIsRefusedWithoutTouchingADevice) {
    Wallet* wallet = m_manager->createWalletFromDevice(at("l"), "", Monero::MAINNET, "Ledger", 0, "50:200");
    EXPECT_EQ(wallet->status(), Wallet::Status_Error);
    EXPECT_EQ(wallet->errorString(),
              "failed to generate new wallet: Ledger devices are not supported in this build");
    EXPECT_TRUE(m_manager->closeWallet(wallet, false));
    EXPECT_FALSE(fs::exists(at("l.keys")));
}

TEST_F(MoneroWalletFiles, MnemonicRestoreErrors) {
    Wallet* empty = m_manager->recoveryWallet(at("m"), "", "", Monero::MAINNET);
    EXPECT_EQ(empty->status(), Wallet::Status_Error);
    EXPECT_EQ(empty->errorString(), "Electrum seed is empty");
    EXPECT_TRUE(m_manager->closeWallet(empty, false));
    Wallet* bad = m_manager->recoveryWallet(at("m"), "", "these are not seed words", Monero::MAINNET);
    EXPECT_EQ(bad->status(), Wallet::Status_Error);
    EXPECT_EQ(bad->errorString(), "Electrum-style word list failed verification");
    EXPECT_TRUE(m_manager->closeWallet(bad, false));
    EXPECT_FALSE(fs::exists(at("m.keys")));
}

TEST_F(MoneroWalletFiles, AnOldEnglishMnemonicRestoresAsEnglish) {
    namespace lib = monero_wallet::library;
    const auto english = lib::decodeLegacySeed(kWords);
    ASSERT_TRUE(english);
    ASSERT_EQ(english->language, "English");
    // The same key in the library's old English word list, which it still reads.
    const std::string oldWords = qv::test::oldEnglishMnemonic(english->key);
    const auto old = lib::decodeLegacySeed(oldWords);
    ASSERT_TRUE(old);
    ASSERT_EQ(old->language, "EnglishOld") << "the words must be read as the old list for this test";
    EXPECT_EQ(old->key, english->key);

    for (const std::string offset : {"", "pepper"}) {
        Wallet* current =
            m_manager->recoveryWallet(at("current" + offset), "", kWords, Monero::MAINNET, 0, 1, offset);
        ASSERT_EQ(current->status(), Wallet::Status_Ok) << current->errorString();
        Wallet* wallet =
            m_manager->recoveryWallet(at("old" + offset), "", oldWords, Monero::MAINNET, 0, 1, offset);
        ASSERT_EQ(wallet->status(), Wallet::Status_Ok) << wallet->errorString();
        EXPECT_EQ(wallet->getSeedLanguage(), "English") << offset;
        EXPECT_EQ(wallet->address(), current->address()) << offset;
        EXPECT_EQ(wallet->secretSpendKey(), current->secretSpendKey()) << offset;
        EXPECT_TRUE(m_manager->closeWallet(wallet, false));
        EXPECT_TRUE(m_manager->closeWallet(current, false));
    }
    Wallet* plain = m_manager->openWallet(at("old"), "", Monero::MAINNET);
    EXPECT_EQ(plain->address(), kAddress);
    EXPECT_EQ(plain->getSeedLanguage(), "English");
    EXPECT_TRUE(m_manager->closeWallet(plain, false));
}

TEST_F(MoneroWalletFiles, WatchOnlyCopyRefusesItsOwnPath) {
    Wallet* wallet = m_manager->createWallet(at("w"), "pw", "English", Monero::MAINNET);
    ASSERT_EQ(wallet->status(), Wallet::Status_Ok);
    EXPECT_FALSE(wallet->createWatchOnly(at("w"), "pw", "English"));
    EXPECT_EQ(wallet->status(), Wallet::Status_Error);
    EXPECT_EQ(wallet->errorString(), "attempting to generate view only wallet, but specified file(s) exist.  "
                                     "Exiting to not risk overwriting.");
    ASSERT_TRUE(wallet->createWatchOnly(at("v"), "vpw", "English"));
    EXPECT_EQ(wallet->status(), Wallet::Status_Ok);
    const std::string address = wallet->address();
    const std::string viewKey = wallet->secretViewKey();
    EXPECT_TRUE(m_manager->closeWallet(wallet, true));

    Wallet* viewOnly = m_manager->openWallet(at("v"), "vpw", Monero::MAINNET);
    ASSERT_EQ(viewOnly->status(), Wallet::Status_Ok) << viewOnly->errorString();
    EXPECT_TRUE(viewOnly->watchOnly());
    EXPECT_EQ(viewOnly->address(), address);
    EXPECT_EQ(viewOnly->secretViewKey(), viewKey);
    EXPECT_EQ(viewOnly->secretSpendKey(), std::string(64, '0'));
    EXPECT_TRUE(m_manager->closeWallet(viewOnly, false));
}

TEST_F(MoneroWalletFiles, SetPasswordRewritesTheKeysFile) {
    Wallet* wallet = m_manager->createWallet(at("w"), "old", "English", Monero::MAINNET);
    ASSERT_TRUE(wallet->setPassword("new")) << wallet->errorString();
    EXPECT_EQ(wallet->getPassword(), "new");
    EXPECT_TRUE(m_manager->closeWallet(wallet, true));
    EXPECT_FALSE(m_manager->verifyWalletPassword(at("w.keys"), "old", false));
    EXPECT_TRUE(m_manager->verifyWalletPassword(at("w.keys"), "new", false));
}

TEST_F(MoneroWalletFiles, IntegratedAddressNeedsAShortPaymentId) {
    Wallet* wallet = m_manager->createWalletFromKeys(at("k"), "", "English", Monero::MAINNET, 0, kAddress,
                                                     kViewKey, kSpendKey);
    ASSERT_EQ(wallet->status(), Wallet::Status_Ok) << wallet->errorString();
    EXPECT_EQ(wallet->integratedAddress(kPaymentId), kIntegrated);
    EXPECT_EQ(wallet->integratedAddress(std::string(64, '1')), "");
    EXPECT_EQ(wallet->integratedAddress("xyz"), "");
    EXPECT_TRUE(m_manager->closeWallet(wallet, false));
}

TEST_F(MoneroWalletFiles, FindWalletsMatchesKeysFilesWithTheirWallet) {
    fs::create_directories(at("d/nested/deeper"));
    fs::create_directories(at("d/x.keys"));
    fs::create_directories(at("d/locked"));
    for (const char* name :
         {"d/w", "d/w.keys", "d/alone.keys", "d/W", "d/W.KEYS", "d/a.b", "d/a.b.keys", "d/nested/deeper/n",
          "d/nested/deeper/n.keys", "d/locked/l", "d/locked/l.keys", "d/x"})
        touch(at(name));
    // The walk runs as an ordinary user would, for whom the locked folder cannot be read: it is skipped
    // and the walk goes on. Root (also the root of a user namespace) reads any folder, so this thread
    // gives up the capabilities that override permissions for the walk.
    fs::permissions(at("d/locked"), fs::perms::none);
    std::vector<std::string> found;
    {
        const DacOverrideDropped dropped;
        ASSERT_TRUE(dropped.ok());
        found = m_manager->findWallets(at("d"));
    }
    fs::permissions(at("d/locked"), fs::perms::owner_all);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{at("d/a.b"), at("d/nested/deeper/n"), at("d/w")}));

    EXPECT_TRUE(m_manager->findWallets(at("absent")).empty());
    EXPECT_TRUE(m_manager->findWallets(at("d/w")).empty());
}

TEST_F(MoneroWalletFiles, WalletExistsAsksForTheKeysFile) {
    touch(at("keys-only.keys"));
    touch(at("cache-only"));
    EXPECT_TRUE(m_manager->walletExists(at("keys-only")));
    EXPECT_TRUE(m_manager->walletExists(at("keys-only.keys")));
    EXPECT_FALSE(m_manager->walletExists(at("cache-only")));
    EXPECT_FALSE(m_manager->walletExists(at("nothing")));
}

TEST_F(MoneroWalletFiles, CloseWalletRefusesWhatItDidNotMake) {
    EXPECT_FALSE(m_manager->closeWallet(nullptr));
    EXPECT_EQ(m_manager->errorString(), "");
}

} // namespace
