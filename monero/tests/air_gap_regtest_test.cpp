// The air-gapped exchange between a view-only wallet and the wallet of the same seed that holds the spend
// key, on regtest: outputs and key images both ways as UR text and as files, an unsigned set reviewed and
// signed by the full wallet, its signed transaction handed to the daemon. monero-wallet-rpc reads our
// outputs export as its own.

#include "layer_fixtures.h"
#include "material.h"
#include "monero_regtest.h"
#include "pass_counter.h"
#include "unsigned_transaction.h"
#include "ur_text.h"
#include "utils.h"
#include "wallet.h"
#include "wallet_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;
using Monero::Wallet;
using Monero::WalletImpl;
using Monero::WalletManagerFactory;
using namespace drazmel_test;

namespace {

std::string fileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string hexOf(const std::string& bytes) {
    return Monero::detail::toHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

class MoneroAirGapRegtest : public WalletFolderTest {};

TEST_F(MoneroAirGapRegtest, AViewOnlyWalletAndItsSignerExchangeOutputsKeyImagesAndATransaction) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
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
    auto& viewEngine = static_cast<WalletImpl*>(view)->engine();
    auto& fullEngine = static_cast<WalletImpl*>(full)->engine();
    EXPECT_TRUE(view->hasUnknownKeyImages());
    EXPECT_FALSE(full->hasUnknownKeyImages());

    // Outputs to the signer, key images back, both as UR text.
    const std::string outputs = view->exportOutputsUR(200, true);
    ASSERT_EQ(view->status(), Wallet::Status_Ok) << view->errorString();
    ASSERT_EQ(outputs.rfind("\nur:xmr-output/1-", 0), 0u) << outputs.substr(0, 40);
    ASSERT_TRUE(full->importOutputsUR(outputs)) << full->errorString();
    const std::string keyImages = full->exportKeyImagesUR(200, true);
    ASSERT_EQ(keyImages.rfind("\nur:xmr-keyimage/", 0), 0u) << full->errorString();
    EXPECT_EQ(view->exportKeyImagesUR(200, true), "");
    EXPECT_EQ(view->errorString(), "Wallet is view only");
    EXPECT_FALSE(view->importOutputsUR(keyImages)) << "a payload of another kind reaches the engine";
    EXPECT_EQ(view->errorString().rfind("Failed to import outputs: ", 0), 0u) << view->errorString();
    ASSERT_TRUE(view->importKeyImagesUR(keyImages)) << view->errorString();
    EXPECT_FALSE(view->hasUnknownKeyImages());
    const auto fullOutputs = fullEngine.outputs();
    auto viewOutputs = viewEngine.outputs();
    ASSERT_EQ(viewOutputs.size(), fullOutputs.size());
    for (size_t i = 0; i < fullOutputs.size(); ++i)
        EXPECT_EQ(viewOutputs[i].keyImage, fullOutputs[i].keyImage) << i;

    // The same through files; the outputs file is the library's own, which monero-wallet-rpc imports.
    ASSERT_TRUE(view->exportOutputs(at("outputs"), true)) << view->errorString();
    ASSERT_TRUE(full->importOutputs(at("outputs"))) << full->errorString();
    ASSERT_TRUE(full->exportKeyImages(at("key-images"), true)) << full->errorString();
    ASSERT_TRUE(view->importKeyImages(at("key-images"))) << view->errorString();
    EXPECT_FALSE(view->exportOutputs(at("no/such/folder/outputs"), true));
    EXPECT_EQ(view->errorString(), "Failed to save file: " + at("no/such/folder/outputs"));
    EXPECT_FALSE(full->importOutputs(at("missing")));
    EXPECT_EQ(full->errorString(), "Failed to read file: " + at("missing"));
    {
        qv::test::MoneroWalletRpc rpc(m_dir.path(), node.rpcAddress());
        ASSERT_TRUE(rpc.started()) << rpc.error();
        rpc.rpc("restore_deterministic_wallet",
                {{"filename", "signer"}, {"password", ""}, {"seed", kWords}, {"restore_height", tip}});
        const auto imported =
            rpc.rpc("import_outputs", {{"outputs_data_hex", hexOf(fileContent(at("outputs")))}});
        EXPECT_EQ(imported["num_imported"], fullOutputs.size());
        const auto images = rpc.rpc("export_key_images", {{"all", true}})["signed_key_images"];
        ASSERT_EQ(images.size(), fullOutputs.size());
        for (size_t i = 0; i < fullOutputs.size(); ++i)
            EXPECT_EQ(images[i]["key_image"], Monero::detail::toHex(fullOutputs[i].keyImage)) << i;
    }

    // The view-only wallet builds three sets at once, each from an output of its own, before anything
    // changes either wallet; the signer reviews and signs what it reads from UR text.
    std::vector<monero_wallet::Key> unspent;
    for (const auto& o : viewEngine.outputs())
        if (!o.spent && o.blockHeight + 60 < tip)
            unspent.push_back(o.keyImage);
    ASSERT_GE(unspent.size(), 3u);
    const uint64_t amount = 1000000000000ULL;
    std::vector<std::unique_ptr<monero_wallet::Transactions>> sets;
    for (int i = 0; i < 3; ++i)
        sets.push_back(
            viewEngine.createTransactions({{kOtherAddress, amount}}, 15, 0, {}, 0, {}, {unspent[i]}));
    const auto& built = sets[0];
    std::vector<std::string> unsignedTexts;
    for (const auto& set : sets)
        unsignedTexts.push_back(Monero::writeUrText("xmr-txunsigned", viewEngine.unsignedText(*set), 300));
    // The one sent back as UR text is built by the wallet itself, spending only its preferred input.
    Monero::PendingTransaction* pending = view->createTransaction(
        kOtherAddress, "", Monero::optional<uint64_t>(amount), 15, Monero::PendingTransaction::Priority_Low,
        0, {}, {Monero::detail::toHex(unspent[1])});
    ASSERT_EQ(pending->status(), 0) << pending->errorString();
    unsignedTexts[1] = pending->commitUR(300);
    ASSERT_EQ(unsignedTexts[1].rfind("\nur:xmr-txunsigned/", 0), 0u) << pending->errorString();
    view->disposeTransaction(pending);
    ASSERT_EQ(built->summaries().size(), 1u);
    const std::string& unsignedText = unsignedTexts[0];
    std::unique_ptr<Monero::UnsignedTransaction> loaded(full->loadUnsignedTxUR(unsignedText));
    ASSERT_EQ(loaded->status(), Monero::UnsignedTransaction::Status_Ok) << loaded->errorString();
    EXPECT_EQ(full->status(), Wallet::Status_Ok);
    EXPECT_EQ(loaded->txCount(), 1u);
    EXPECT_EQ(loaded->amount(), std::vector<uint64_t>{amount});
    EXPECT_EQ(loaded->fee(), std::vector<uint64_t>{built->summaries()[0].fee});
    EXPECT_EQ(loaded->mixin(), std::vector<uint64_t>{15});
    EXPECT_EQ(loaded->minMixinCount(), 15u);
    EXPECT_EQ(loaded->recipientAddress(), std::vector<std::string>{kOtherAddress});
    EXPECT_EQ(loaded->paymentId(), std::vector<std::string>{""});
    const std::string message = loaded->confirmationMessage();
    EXPECT_EQ(message.rfind("Loaded 1 transactions, for ", 0), 0u) << message;
    EXPECT_NE(message.find(", fee " + Wallet::displayAmount(built->summaries()[0].fee) + ", "),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("sending 1.000000000000 to " + std::string(kOtherAddress)), std::string::npos)
        << message;
    EXPECT_NE(message.find(" change to " + std::string(kAddress) + ", with min ring size 16. "),
              std::string::npos)
        << message;

    // Only the signer signs.
    std::unique_ptr<Monero::UnsignedTransaction> onView(view->loadUnsignedTxUR(unsignedText));
    ASSERT_EQ(onView->status(), Monero::UnsignedTransaction::Status_Ok) << onView->errorString();
    EXPECT_FALSE(onView->sign(at("never")));
    EXPECT_EQ(onView->errorString(), "This is a watch only wallet");
    EXPECT_EQ(onView->signUR(100), "");
    EXPECT_FALSE(fs::exists(at("never")));

    ASSERT_TRUE(loaded->sign(at("signed"))) << loaded->errorString();
    EXPECT_TRUE(fs::exists(at("signed")));
    const std::string signedText = loaded->signUR(100);
    ASSERT_EQ(signedText.rfind("\nur:xmr-txsigned/1-", 0), 0u) << loaded->errorString();
    const std::string single = loaded->signUR(-1);
    EXPECT_EQ(std::count(single.begin(), single.end(), '\n'), 1) << "no limit: one part";

    // The signed transaction goes to the daemon as hexadecimal; a second time it is refused.
    const auto signedSet = viewEngine.loadSignedText(Monero::readUrText(signedText));
    const auto summary = signedSet->summaries().at(0);
    view->pauseRefresh();
    ASSERT_TRUE(view->submitTransactionHex(summary.hex)) << view->errorString();
    ASSERT_TRUE(node.mineTransaction(summary.hash, kAddress));
    // A signature byte changed: the transaction still reads, and the daemon refuses it by its own hash.
    std::string tampered = summary.hex;
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    EXPECT_FALSE(view->submitTransactionHex(tampered));
    const std::string refusal = view->errorString();
    ASSERT_GT(refusal.size(), 80u) << refusal;
    EXPECT_EQ(refusal.substr(0, 13), "transaction <") << refusal;
    EXPECT_EQ(refusal.substr(13 + 64, 45), "> was rejected by daemon with status: Failed") << refusal;
    EXPECT_NE(refusal.substr(13, 64), summary.hash);
    EXPECT_FALSE(view->submitTransactionHex("not hexadecimal"));
    EXPECT_EQ(view->errorString(), "Unknown exception: Failed to parse transaction hex");
    view->pauseRefresh();

    // The signed set also goes as UR text or as the signer's file.
    for (const bool asUr : {true, false}) {
        std::unique_ptr<Monero::UnsignedTransaction> set(full->loadUnsignedTxUR(unsignedTexts[asUr ? 1 : 2]));
        ASSERT_EQ(set->status(), Monero::UnsignedTransaction::Status_Ok) << set->errorString();
        std::string hash;
        if (asUr) {
            const std::string text = set->signUR(150);
            ASSERT_FALSE(text.empty()) << set->errorString();
            hash = viewEngine.loadSignedText(Monero::readUrText(text))->summaries().at(0).hash;
            ASSERT_TRUE(view->submitTransactionUR(text)) << view->errorString();
        } else {
            ASSERT_TRUE(set->sign(at("signed-file"))) << set->errorString();
            hash = viewEngine.loadSignedFile(at("signed-file"))->summaries().at(0).hash;
            ASSERT_TRUE(view->submitTransaction(at("signed-file"))) << view->errorString();
        }
        EXPECT_EQ(view->status(), Wallet::Status_Ok);
        ASSERT_TRUE(node.mineTransaction(hash, kAddress)) << asUr;
    }
    EXPECT_FALSE(view->submitTransaction(at("missing")));
    EXPECT_EQ(view->errorString(), "Failed to load transaction from file");
    EXPECT_FALSE(view->submitTransactionUR(keyImages)) << "not a signed set";
    EXPECT_EQ(view->errorString(), "Failed to load transaction from file");

    // The daemon holds the transaction's inputs as spent in its chain.
    nlohmann::json images = nlohmann::json::array();
    for (const auto& image : summary.inputKeyImages)
        images.push_back(Monero::detail::toHex(image));
    ASSERT_FALSE(images.empty());
    const auto spentStatus = node.call("/is_key_image_spent", {{"key_images", images}})["spent_status"];
    EXPECT_EQ(spentStatus, nlohmann::json(std::vector<int>(images.size(), 1)));
    EXPECT_TRUE(view->scanTransactions({summary.hash, summary.hash})) << view->errorString();
    EXPECT_FALSE(view->scanTransactions({summary.hash, summary.hash.substr(1)}));
    EXPECT_EQ(view->errorString(), "Invalid txid specified: " + summary.hash.substr(1));
    EXPECT_TRUE(m_manager->closeWallet(full, false));
    EXPECT_TRUE(m_manager->closeWallet(view, false));
}

} // namespace
