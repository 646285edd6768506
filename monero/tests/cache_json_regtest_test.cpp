// The wallet cache as JSON, read back by a strict parser: a funded regtest wallet with texts that would
// break a writer that does not escape them.

#include "layer_fixtures.h"
#include "material.h"
#include "monero_regtest.h"
#include "pass_counter.h"
#include "wallet.h"
#include "wallet_manager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <string>
#include <vector>

using Monero::Wallet;
using namespace drazmel_test;
using Json = nlohmann::ordered_json;

namespace {

const std::vector<std::string> kMembers = {"magic",
                                           "version",
                                           "m_blockchain",
                                           "m_transfers",
                                           "m_account_public_address",
                                           "m_key_images",
                                           "m_unconfirmed_txs",
                                           "m_payments",
                                           "m_confirmed_txs",
                                           "m_tx_notes",
                                           "m_unconfirmed_payments",
                                           "m_pub_keys",
                                           "m_address_book",
                                           "m_scanned_pool_txs_0",
                                           "m_scanned_pool_txs_1",
                                           "m_subaddresses",
                                           "m_subaddress_labels",
                                           "m_attributes",
                                           "m_account_tags",
                                           "m_last_block_reward",
                                           "m_tx_device",
                                           "m_device_last_key_image_sync",
                                           "m_cold_key_images",
                                           "m_background_sync_data"};

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

bool isHex(const Json& value, size_t digits) {
    static const std::regex hex("[0-9a-f]*");
    return value.is_string() && value.get<std::string>().size() == digits &&
           std::regex_match(value.get<std::string>(), hex);
}

bool isFlag(const Json& value) {
    return value == "00" || value == "01";
}

// Parses strictly: a document that is not valid JSON fails the test here.
Json parsed(const std::string& text) {
    EXPECT_TRUE(Json::accept(text)) << text.substr(0, 400);
    return Json::parse(text);
}

class MoneroCacheJsonRegtest : public WalletFolderTest {};

TEST_F(MoneroCacheJsonRegtest, AFundedWalletsCacheIsOneValidDocumentWithItsTextsEscapedAndNoSecret) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    const uint64_t tip = node.rpc("get_block_count")["count"];
    Wallet* wallet = m_manager->recoveryWallet(at("funded"), "", kWords, Monero::MAINNET, 0, 1, "");
    ASSERT_TRUE(wallet);
    ASSERT_TRUE(wallet->init(node.rpcAddress())) << wallet->errorString();
    PassCounter passes;
    ASSERT_TRUE(synchronise(wallet, passes, tip));

    const std::string awkward = "a: , b \"quoted\" back\\slash\nline \x01 ";
    const std::string accented = "caf\xc3\xa9 cr\xc3\xa8me";
    wallet->addSubaddressAccount(accented);
    wallet->setSubaddressLabel(0, 0, awkward);
    ASSERT_TRUE(wallet->setCacheAttribute("qovawallet.seed", "never in the export"));
    ASSERT_TRUE(wallet->setCacheAttribute("shown", "x: , y \"z\""));
    wallet->history()->refresh();
    ASSERT_FALSE(wallet->history()->getAll().empty());
    const std::string txid = wallet->history()->getAll().front()->hash();
    ASSERT_TRUE(wallet->setUserNote(txid, "hi"));
    ASSERT_TRUE(wallet->addressBook()->addRow(kOtherAddress, "", "")) << wallet->addressBook()->errorString();

    const std::string text = wallet->serializeCacheToJson();
    EXPECT_EQ(text.find('\n'), std::string::npos) << "compact text";
    EXPECT_EQ(text.find("never in the export"), std::string::npos);
    EXPECT_EQ(text.find(kSpendKey), std::string::npos);
    EXPECT_EQ(text.find(kViewKey), std::string::npos);
    const Json doc = parsed(text);
    ASSERT_EQ(keysOf(doc), kMembers);

    EXPECT_EQ(doc["magic"], "6d6f6e65726f2077616c6c6574206361636865"); // "monero wallet cache"
    EXPECT_EQ(doc["version"], 2);
    EXPECT_TRUE(doc["m_background_sync_data"].is_null()) << "not held by this library";

    const Json& chain = doc["m_blockchain"];
    EXPECT_EQ(keysOf(chain), (std::vector<std::string>{"version", "m_offset", "m_genesis", "m_blockchain"}));
    EXPECT_TRUE(isHex(chain["m_genesis"], 64));
    EXPECT_EQ(chain["m_offset"].get<uint64_t>() + chain["m_blockchain"].size(), tip);

    ASSERT_FALSE(doc["m_transfers"].empty());
    for (const Json& transfer : doc["m_transfers"]) {
        EXPECT_TRUE(transfer["m_tx"].is_null());
        for (const char* member : {"version", "unlock_time", "vin", "vout", "extra"})
            EXPECT_TRUE(transfer.contains(member)) << member;
        EXPECT_TRUE(transfer["vin"][0]["gen"]["height"].is_number_unsigned()) << "a coinbase output";
        EXPECT_TRUE(isHex(transfer["m_txid"], 64));
        EXPECT_TRUE(isHex(transfer["m_key_image"], 64));
        for (const char* flag : {"m_spent", "m_frozen", "m_rct", "m_key_image_known", "m_key_image_request",
                                 "m_key_image_partial"})
            EXPECT_TRUE(isFlag(transfer[flag])) << flag << " " << transfer[flag];
        EXPECT_TRUE(transfer["m_amount"].is_number_unsigned());
        EXPECT_EQ(keysOf(transfer["m_subaddr_index"]), (std::vector<std::string>{"major", "minor"}));
    }
    EXPECT_EQ(doc["m_key_images"].size(), doc["m_transfers"].size());
    for (const Json& pair : doc["m_pub_keys"]) {
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_TRUE(isHex(pair[0], 64));
        EXPECT_LT(pair[1].get<size_t>(), doc["m_transfers"].size());
    }
    ASSERT_FALSE(doc["m_payments"].empty());
    EXPECT_TRUE(isFlag(doc["m_payments"][0][1]["m_coinbase"]));

    // Library texts are their length and hex; our own texts stand as themselves, escaped.
    EXPECT_EQ(doc["m_tx_notes"], Json::array({Json::array({txid, "26869"})}));
    ASSERT_EQ(doc["m_address_book"].size(), 1u);
    EXPECT_EQ(doc["m_address_book"][0]["m_description"], "0");
    EXPECT_TRUE(isHex(doc["m_address_book"][0]["m_payment_id"], 16));
    EXPECT_TRUE(isFlag(doc["m_address_book"][0]["m_is_subaddress"]));
    EXPECT_EQ(doc["m_subaddress_labels"][0][0], awkward);
    EXPECT_EQ(doc["m_subaddress_labels"][1][0], accented);
    EXPECT_NE(text.find(accented), std::string::npos) << "UTF-8 written byte for byte";
    EXPECT_NE(text.find(R"(a: , b \"quoted\" back\\slash\nline \u0001 )"), std::string::npos);
    EXPECT_FALSE(doc["m_attributes"].contains("qovawallet.seed"));
    EXPECT_EQ(doc["m_attributes"]["shown"], "x: , y \"z\"");
    EXPECT_EQ(keysOf(doc["m_account_tags"]), (std::vector<std::string>{"tags_map", "account_list"}));
    EXPECT_EQ(doc["m_account_tags"]["account_list"], Json::array({"", ""}));
    ASSERT_FALSE(doc["m_subaddresses"].empty());
    EXPECT_TRUE(isHex(doc["m_subaddresses"][0][0], 64));
    EXPECT_EQ(keysOf(doc["m_subaddresses"][0][1]), (std::vector<std::string>{"major", "minor"}));
    EXPECT_TRUE(doc["m_last_block_reward"].is_number_unsigned());
    EXPECT_EQ(wallet->status(), Wallet::Status_Ok);
    EXPECT_TRUE(m_manager->closeWallet(wallet, false));
}

TEST_F(MoneroCacheJsonRegtest, ANewWalletExportsEmptyListsAndAnAttributeObjectWithoutMembers) {
    Wallet* wallet = m_manager->createWallet(at("new"), "", "English", Monero::MAINNET);
    ASSERT_TRUE(wallet);
    const Json doc = parsed(wallet->serializeCacheToJson());
    ASSERT_EQ(keysOf(doc), kMembers);
    for (const char* member : {"m_transfers", "m_key_images", "m_unconfirmed_txs", "m_payments",
                               "m_confirmed_txs", "m_tx_notes", "m_address_book", "m_cold_key_images"})
        EXPECT_EQ(doc[member], Json::array()) << member;
    EXPECT_TRUE(doc["m_attributes"].is_object());
    EXPECT_TRUE(doc["m_account_tags"]["tags_map"].is_object());
    EXPECT_EQ(doc["m_account_public_address"].size(), 2u);
    EXPECT_TRUE(m_manager->closeWallet(wallet, false));
}

} // namespace
