// Legacy mnemonics with offsets and polyseed wallets over the real wallet library, with monero-wallet-rpc
// as the independent reader of legacy words and offsets.

#include "material.h"
#include "monero_regtest.h"
#include "wallet.h"
#include "wallet_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using Monero::Wallet;
using Monero::WalletManagerFactory;
using namespace drazmel_test;

namespace {

// The first seed of the published polyseed vectors: birthday December 2021.
constexpr const char* kPolyseed = "raven tail swear infant grief assist regular lamp duck valid someone "
                                  "little harsh puppy airport language";
constexpr const char* kPolyseedSpanish =
    "pez sujeto sordo innato grave ánimo pisar leer dieta tumba rumbo llover haber pecho agonía legión";

std::size_t words(const std::string& phrase, const std::string& separator) {
    if (phrase.empty())
        return 0;
    std::size_t count = 1;
    for (std::size_t at = phrase.find(separator); at != std::string::npos;
         at = phrase.find(separator, at + separator.size()))
        ++count;
    return count;
}

class MoneroSeeds : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", (m_dir.path() + "/home").c_str(), 1);
        fs::create_directories(m_dir.path() + "/home");
        m_manager = WalletManagerFactory::getWalletManager();
    }
    std::string at(const std::string& name) const { return m_dir.path() + "/" + name; }

    Wallet* polyseedWallet(const std::string& name, const std::string& phrase, const std::string& passphrase,
                           bool newWallet = false, const std::string& password = "pw") {
        Wallet* wallet = m_manager->createWalletFromPolyseed(at(name), password, Monero::MAINNET, phrase,
                                                             passphrase, newWallet);
        EXPECT_EQ(wallet->status(), Wallet::Status_Ok) << name << ": " << wallet->errorString();
        return wallet;
    }

    std::pair<std::string, std::string> polyseedOf(Wallet* wallet) {
        std::string mnemonic = "unchanged";
        std::string passphrase = "ignored";
        EXPECT_TRUE(wallet->getPolyseed(mnemonic, passphrase)) << wallet->errorString();
        return {mnemonic, passphrase};
    }

    qv::test::MoneroTempDir m_dir;
    Monero::WalletManager* m_manager = nullptr;
};

TEST(MoneroPolyseedStatics, TenLanguagesWithTheirNamesAndNewMnemonicsInEach) {
    const auto languages = Wallet::getPolyseedLanguages();
    ASSERT_EQ(languages.size(), 10u);
    EXPECT_EQ(languages[0], std::make_pair(std::string("English"), std::string("English")));
    EXPECT_EQ(languages[3], std::make_pair(std::string("Spanish"), std::string("español")));
    EXPECT_EQ(languages[9].first, "Chinese (Traditional)");

    for (const auto& [english, native] : languages) {
        for (const std::string& name : {english, native}) {
            std::string mnemonic, error;
            ASSERT_TRUE(Wallet::createPolyseed(mnemonic, error, name)) << name << ": " << error;
            EXPECT_EQ(words(mnemonic, english == "Japanese" ? "\xe3\x80\x80" : " "), 16u) << name;
        }
    }
    std::string first, second, error;
    ASSERT_TRUE(Wallet::createPolyseed(first, error, "English"));
    ASSERT_TRUE(Wallet::createPolyseed(second, error, "English"));
    EXPECT_NE(first, second);

    for (const char* unknown : {"english", "Español", "Klingon", ""}) {
        std::string mnemonic = "kept";
        error.clear();
        EXPECT_FALSE(Wallet::createPolyseed(mnemonic, error, unknown)) << unknown;
        EXPECT_EQ(error, "invalid language") << unknown;
        EXPECT_EQ(mnemonic, "kept");
    }
}

TEST_F(MoneroSeeds, PolyseedMnemonicsOfEveryLanguageMakeWalletsThatGiveThemBack) {
    for (const auto& [english, native] : Wallet::getPolyseedLanguages()) {
        std::string mnemonic, error;
        ASSERT_TRUE(Wallet::createPolyseed(mnemonic, error, english)) << error;
        Wallet* wallet = polyseedWallet(english, mnemonic, "", true);
        EXPECT_EQ(wallet->getSeedLanguage(), native);
        EXPECT_TRUE(wallet->isDeterministic());
        EXPECT_EQ(polyseedOf(wallet), std::make_pair(mnemonic, std::string()));
        EXPECT_TRUE(m_manager->closeWallet(wallet, false));
    }
}

TEST_F(MoneroSeeds, PolyseedErrorsCarryTheirTexts) {
    const std::string foreign = "zzzzz" + std::string(kPolyseed).substr(5); // a word of no list
    const struct {
        std::string phrase;
        const char* error;
    } cases[] = {
        {std::string(kPolyseed).substr(0, std::string(kPolyseed).rfind(' ')),
         "Wrong number of words in the phrase"},
        {"tail raven swear infant grief assist regular lamp duck valid someone little harsh puppy airport "
         "language",
         "Checksum mismatch"},
        {foreign, "Unknown language or unsupported words"},
        {kWords, "Wrong number of words in the phrase"},
    };
    for (const auto& each : cases) {
        Wallet* wallet = m_manager->createWalletFromPolyseed(at("bad"), "", Monero::MAINNET, each.phrase);
        EXPECT_EQ(wallet->status(), Wallet::Status_Error) << each.phrase;
        EXPECT_EQ(wallet->errorString(), each.error) << each.phrase;
        EXPECT_TRUE(m_manager->closeWallet(wallet, false));
        EXPECT_FALSE(fs::exists(at("bad.keys")));
    }
}

TEST_F(MoneroSeeds, APassphraseGivesAnotherWalletWhoseKeyIsTheSeedKeyLessTheOffsetHash) {
    Wallet* plain = polyseedWallet("plain", kPolyseed, "");
    Wallet* peppered = polyseedWallet("peppered", kPolyseed, "pepper");
    Wallet* spanish = polyseedWallet("spanish", kPolyseedSpanish, "");
    EXPECT_NE(peppered->address(), plain->address());
    EXPECT_EQ(spanish->address(), plain->address());
    EXPECT_EQ(spanish->getSeedLanguage(), "español");

    // The plain wallet's legacy words restored with the passphrase as their offset give the same keys in
    // the independent wallet: the passphrase works as the library's seed offset does.
    const std::string legacy = plain->seed("");
    ASSERT_EQ(words(legacy, " "), 25u) << plain->errorString();
    qv::test::MoneroWalletRpc rpc(m_dir.path());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    rpc.rpc("restore_deterministic_wallet", {{"filename", "there"},
                                             {"password", ""},
                                             {"seed", legacy},
                                             {"seed_offset", "pepper"},
                                             {"restore_height", 0}});
    EXPECT_EQ(rpc.rpc("get_address")["address"], peppered->address());
    EXPECT_EQ(rpc.rpc("query_key", {{"key_type", "spend_key"}})["key"], peppered->secretSpendKey());

    for (Wallet* wallet : {plain, peppered, spanish})
        EXPECT_TRUE(m_manager->closeWallet(wallet, false));
}

TEST_F(MoneroSeeds, GetPolyseedGivesTheCreationPassphraseAcrossPasswordsStoresAndReopens) {
    Wallet* wallet = polyseedWallet("w", kPolyseed, "pepper ünïcode");
    const std::string address = wallet->address();
    EXPECT_EQ(polyseedOf(wallet), std::make_pair(std::string(kPolyseed), std::string("pepper ünïcode")));

    ASSERT_TRUE(wallet->setPassword("new")) << wallet->errorString();
    EXPECT_EQ(polyseedOf(wallet).second, "pepper ünïcode");
    ASSERT_TRUE(wallet->store(at("moved"))) << wallet->errorString();
    ASSERT_TRUE(m_manager->closeWallet(wallet, true));

    // The record is sealed: neither the words nor the passphrase are in it as text.
    std::stringstream record;
    record << std::ifstream(at("moved.polyseed"), std::ios::binary).rdbuf();
    EXPECT_EQ(record.str().find("raven"), std::string::npos);
    EXPECT_EQ(record.str().find("pepper"), std::string::npos);

    // The library moved the wallet, and its seed went with it.
    EXPECT_FALSE(fs::exists(at("w.keys")));
    EXPECT_FALSE(fs::exists(at("w.polyseed")));
    Wallet* reopened = m_manager->openWallet(at("moved"), "new", Monero::MAINNET);
    ASSERT_EQ(reopened->status(), Wallet::Status_Ok) << reopened->errorString();
    EXPECT_EQ(reopened->address(), address);
    EXPECT_EQ(polyseedOf(reopened), std::make_pair(std::string(kPolyseed), std::string("pepper ünïcode")));
    EXPECT_TRUE(m_manager->closeWallet(reopened, false));

    // A reset cache leaves the seed with the keys.
    fs::remove(at("moved"));
    Wallet* rebuilt = m_manager->openWallet(at("moved"), "new", Monero::MAINNET);
    ASSERT_EQ(rebuilt->status(), Wallet::Status_Ok) << rebuilt->errorString();
    EXPECT_EQ(polyseedOf(rebuilt).first, kPolyseed);

    // A seed language that names no polyseed language is an error, not an exception.
    rebuilt->setSeedLanguage("Deutsch");
    std::string mnemonic = "kept", passphrase = "kept";
    EXPECT_FALSE(rebuilt->getPolyseed(mnemonic, passphrase));
    EXPECT_EQ(rebuilt->status(), Wallet::Status_Error);
    EXPECT_EQ(rebuilt->errorString(), "invalid language");
    EXPECT_TRUE(m_manager->closeWallet(rebuilt, false));
}

TEST_F(MoneroSeeds, WalletsWithoutAPolyseedLeaveBothStringsAlone) {
    Wallet* fromKeys = m_manager->createWalletFromKeys(at("keys"), "", "English", Monero::MAINNET, 0,
                                                       kAddress, kViewKey, kSpendKey);
    Wallet* fromWords = m_manager->recoveryWallet(at("words"), "", kWords, Monero::MAINNET, 0, 1, "");
    for (Wallet* wallet : {fromKeys, fromWords}) {
        std::string mnemonic = "kept", passphrase = "kept";
        EXPECT_FALSE(wallet->getPolyseed(mnemonic, passphrase));
        EXPECT_EQ(wallet->status(), Wallet::Status_Ok);
        EXPECT_EQ(mnemonic, "kept");
        EXPECT_EQ(passphrase, "kept");
        EXPECT_TRUE(m_manager->closeWallet(wallet, false));
    }
}

TEST_F(MoneroSeeds, ALegacySeedReadWithAnOffsetRestoresWithItHereAndInTheIndependentWallet) {
    Wallet* wallet = m_manager->recoveryWallet(at("w"), "", kWords, Monero::MAINNET, 0, 1, "");
    EXPECT_EQ(wallet->seed(""), kWords);
    const std::string shifted = wallet->seed("salt");
    EXPECT_EQ(wallet->status(), Wallet::Status_Ok);
    ASSERT_EQ(words(shifted, " "), 25u);
    EXPECT_NE(shifted, kWords);

    Wallet* restored = m_manager->recoveryWallet(at("restored"), "", shifted, Monero::MAINNET, 0, 1, "salt");
    EXPECT_EQ(restored->address(), kAddress);
    EXPECT_EQ(restored->secretSpendKey(), kSpendKey);

    qv::test::MoneroWalletRpc rpc(m_dir.path());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    rpc.rpc("restore_deterministic_wallet", {{"filename", "there"},
                                             {"password", ""},
                                             {"seed", shifted},
                                             {"seed_offset", "salt"},
                                             {"restore_height", 0}});
    EXPECT_EQ(rpc.rpc("get_address")["address"], kAddress);

    // A view-only wallet has no mnemonic, and says so without an error.
    Wallet* viewOnly = m_manager->createWalletFromKeys(at("view"), "", "English", Monero::MAINNET, 0,
                                                       kAddress, kViewKey, "");
    EXPECT_EQ(viewOnly->seed(""), "");
    EXPECT_EQ(viewOnly->status(), Wallet::Status_Ok);
    for (Wallet* each : {wallet, restored, viewOnly})
        EXPECT_TRUE(m_manager->closeWallet(each, false));
}

TEST_F(MoneroSeeds, ANewPolyseedWalletStartsNowAndARestoredOneAtItsBirthday) {
    std::string fresh, error;
    ASSERT_TRUE(Wallet::createPolyseed(fresh, error, "English"));
    Wallet* created = polyseedWallet("new", fresh, "", true);
    Wallet* restored = polyseedWallet("old", kPolyseed, "", false);
    // The estimate follows the clock: it may have moved on by a block since the wallet was made.
    const uint64_t now = created->estimateBlockChainHeight();
    EXPECT_LE(created->getRefreshFromBlockHeight(), now);
    EXPECT_GE(created->getRefreshFromBlockHeight() + 2, now);
    // December 2021 lies some 5 years before today's clock: that many fewer blocks, give or take the
    // library's margins.
    EXPECT_LT(restored->getRefreshFromBlockHeight(), now);
    EXPECT_GT(restored->getRefreshFromBlockHeight(), 0u);
    for (Wallet* each : {created, restored})
        EXPECT_TRUE(m_manager->closeWallet(each, false));
}

} // namespace
