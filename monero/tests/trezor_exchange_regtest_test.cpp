// The Trezor key-image sync without a device: a full wallet of the same seed stands for the Trezor, its
// signed key images sealed here as the host hands them over, for a view-only wallet on regtest.

#include "layer_fixtures.h"
#include "material.h"
#include "monero_regtest.h"
#include "pass_counter.h"
#include "wallet.h"
#include "wallet_manager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using Monero::Wallet;
using Monero::WalletImpl;
using Monero::WalletManagerFactory;
using namespace drazmel_test;
using nlohmann::json;

namespace {

std::string hex(const unsigned char* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// The host's answer: each 96-byte key image and signature sealed under a random key and nonce.
json sealedAnswer(const monero_wallet::SignedKeyImages& images) {
    unsigned char key[32];
    randombytes_buf(key, sizeof key);
    json entries = json::array();
    for (const auto& [image, signature] : images) {
        unsigned char plain[96];
        std::memcpy(plain, image.data(), 32);
        std::memcpy(plain + 32, signature.data(), 64);
        unsigned char iv[12];
        randombytes_buf(iv, sizeof iv);
        unsigned char sealed[96 + 16];
        unsigned long long length = 0;
        crypto_aead_chacha20poly1305_ietf_encrypt(sealed, &length, plain, sizeof plain, nullptr, 0, nullptr,
                                                  iv, key);
        entries.push_back({{"iv", hex(iv, 12)}, {"key_image", hex(sealed, length)}});
    }
    return {{"key_images", entries}, {"enc_key", hex(key, 32)}};
}

class MoneroTrezorExchangeRegtest : public WalletFolderTest {
protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        WalletFolderTest::SetUp();
    }
};

TEST_F(MoneroTrezorExchangeRegtest, AViewOnlyWalletTakesTheSealedKeyImagesAndKnowsWhatIsSpent) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();

    // A spend by the same seed elsewhere, mined: the view-only wallet cannot see it by itself.
    qv::test::MoneroWalletRpc rpc(m_dir.path(), node.rpcAddress());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    rpc.rpc("restore_deterministic_wallet",
            {{"filename", "there"}, {"password", ""}, {"seed", kWords}, {"restore_height", 0}});
    rpc.rpc("refresh", {{"start_height", 0}});
    const std::string spend = rpc.rpc(
        "transfer", {{"destinations", {{{"amount", 1000000000000ULL}, {"address", kAddress}}}}})["tx_hash"];
    ASSERT_TRUE(node.mineTransaction(spend, kAddress));
    const uint64_t tip = node.rpc("get_block_count")["count"];

    Wallet* full = m_manager->recoveryWallet(at("full"), "", kWords, Monero::MAINNET, 0, 1, "");
    Wallet* view = m_manager->createWalletFromKeys(at("view"), "", "English", Monero::MAINNET, 0, kAddress,
                                                   kViewKey, "");
    ASSERT_TRUE(full && view);
    for (Wallet* w : {full, view}) {
        ASSERT_TRUE(w->init(node.rpcAddress())) << w->errorString();
        PassCounter passes;
        ASSERT_TRUE(synchronise(w, passes, tip));
    }
    auto& fullEngine = static_cast<WalletImpl*>(full)->engine();
    auto& viewEngine = static_cast<WalletImpl*>(view)->engine();
    const auto fullOutputs = fullEngine.outputs();
    ASSERT_EQ(viewEngine.outputs().size(), fullOutputs.size());
    ASSERT_TRUE(std::any_of(fullOutputs.begin(), fullOutputs.end(), [](const auto& o) { return o.spent; }));

    // The export lists every transfer in order, by the keys a device needs.
    const json tdis = json::parse(view->exportTrezorTdis());
    ASSERT_EQ(tdis.size(), 1u);
    ASSERT_EQ(tdis["tdis"].size(), fullOutputs.size());
    for (size_t i = 0; i < fullOutputs.size(); ++i) {
        const json& entry = tdis["tdis"][i];
        EXPECT_EQ(entry["out_key"], hex(fullOutputs[i].publicKey.data(), 32)) << i;
        EXPECT_EQ(entry["tx_pub_key"].get<std::string>().size(), 64u);
        EXPECT_EQ(entry["sub_addr_major"], fullOutputs[i].account);
        EXPECT_EQ(entry["sub_addr_minor"], fullOutputs[i].index);
    }
    EXPECT_EQ(view->exportTrezorTdis().find(' '), std::string::npos) << "compact text";
    std::vector<std::string> members;
    const auto ordered = nlohmann::ordered_json::parse(view->exportTrezorTdis());
    for (const auto& [name, value] : ordered["tdis"][0].items())
        members.push_back(name);
    const std::vector<std::string> inOrder = {"out_key", "tx_pub_key", "internal_output_index",
                                              "sub_addr_major", "sub_addr_minor"};
    EXPECT_EQ(members, inOrder) << "a coinbase output carries no additional key";

    const json answer = sealedAnswer(fullEngine.exportKeyImages());

    // A faulty answer imports nothing.
    json broken = answer;
    broken["key_images"].back()["iv"] = "00";
    EXPECT_FALSE(view->importTrezorEncryptedKeyImagesJson(broken.dump()));
    EXPECT_EQ(view->errorString(), "Failed to import key images: Trezor KI JSON: IV must be 12 bytes");
    for (const auto& o : viewEngine.outputs())
        EXPECT_FALSE(o.keyImageKnown);

    // Only through a trusted daemon, refused before the text is read.
    view->setTrustedDaemon(false);
    EXPECT_FALSE(view->importTrezorEncryptedKeyImagesJson("not json"));
    EXPECT_EQ(view->errorString(), "Key images can only be imported with a trusted daemon");
    view->setTrustedDaemon(true);

    ASSERT_TRUE(view->importTrezorEncryptedKeyImagesJson(json{{"payload", answer}}.dump()))
        << view->errorString();
    EXPECT_EQ(view->status(), Wallet::Status_Ok);
    const auto viewOutputs = viewEngine.outputs();
    for (size_t i = 0; i < fullOutputs.size(); ++i) {
        EXPECT_TRUE(viewOutputs[i].keyImageKnown) << i;
        EXPECT_EQ(viewOutputs[i].keyImage, fullOutputs[i].keyImage) << i;
        EXPECT_EQ(viewOutputs[i].spent, fullOutputs[i].spent) << i;
    }
    EXPECT_EQ(view->balance(0), full->balance(0));

    // The daemon traffic, counted both ways: another spent check asks the daemon again.
    const uint64_t received = view->getBytesReceived(), sent = view->getBytesSent();
    EXPECT_GT(received, 0u);
    EXPECT_GT(sent, 0u);
    EXPECT_TRUE(view->importTrezorEncryptedKeyImagesJson(answer.dump())) << view->errorString();
    EXPECT_GT(view->getBytesReceived(), received);
    EXPECT_GT(view->getBytesSent(), sent);
    EXPECT_TRUE(m_manager->closeWallet(full, false));
    EXPECT_TRUE(m_manager->closeWallet(view, false));
}

TEST_F(MoneroTrezorExchangeRegtest, AWalletWithNoTransfersExportsAnEmptyList) {
    Wallet* wallet = m_manager->createWallet(at("new"), "", "English", Monero::MAINNET);
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->exportTrezorTdis(), R"({"tdis":[]})");
    EXPECT_TRUE(m_manager->closeWallet(wallet, false));
}

} // namespace
