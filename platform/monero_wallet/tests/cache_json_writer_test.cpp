// The cache writer over records of the library's own kinds: what a refused record, a raised error and a
// secret member give.

#include "cache_json_writer.h"
#include "material.h"
#include "monero_regtest.h"

#include "serialization/containers.h"
#include "serialization/crypto.h"
#include "serialization/pair.h"
#include "wallet/wallet2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

struct Transfers {
    std::vector<tools::wallet2::transfer_details> m_transfers;
    serializable_unordered_map<crypto::hash, crypto::secret_key> m_tx_keys;
    std::vector<std::vector<std::string>> m_subaddress_labels;
    std::string failure;

    BEGIN_SERIALIZE_OBJECT()
    MAGIC_FIELD("monero wallet cache")
    VERSION_FIELD(0)
    FIELD(m_transfers)
    FIELD(m_tx_keys)
    if (!failure.empty())
        throw std::runtime_error(failure);
    FIELD(m_subaddress_labels)
    END_SERIALIZE()
};

Transfers oneTransfer(std::size_t txVersion) {
    Transfers cache;
    cache.m_transfers.resize(1);
    cache.m_transfers[0].m_tx.version = txVersion;
    crypto::hash id{};
    id.data[0] = 1;
    crypto::secret_key key{};
    std::memset(key.data, 0xab, sizeof key.data);
    cache.m_tx_keys[id] = key;
    cache.m_subaddress_labels = {{"x: , y \"q\"\t", ""}};
    return cache;
}

TEST(MoneroCacheJsonWriter, RefusedRecordsAndRaisedErrorsGiveValidErrorDocuments) {
    struct Case {
        std::size_t txVersion;
        std::string failure;
        std::string expected;
    };
    const Case cases[] = {
        {3, "", R"({"error":"Failed to serialize m_transfers"})"},
        {0, "", R"({"error":"Failed to serialize m_transfers"})"},
        {2, "bad \"x\": , \\ end\n",
         R"({"error":"Failed to serialize wallet cache: bad \"x\": , \\ end\n"})"},
    };
    for (const Case& c : cases) {
        Transfers cache = oneTransfer(c.txVersion);
        cache.failure = c.failure;
        const std::string text = monero_wallet::writeCacheJson(cache);
        EXPECT_EQ(text, c.expected) << c.txVersion;
        EXPECT_TRUE(Json::accept(text)) << text;
    }
}

TEST(MoneroCacheJsonWriter, SecretMembersAreLeftOutAndMissingMembersAreNull) {
    Transfers cache = oneTransfer(2);
    const std::string text = monero_wallet::writeCacheJson(cache);
    ASSERT_TRUE(Json::accept(text)) << text;
    const Json doc = Json::parse(text);
    EXPECT_EQ(text.find("abababab"), std::string::npos) << "no transaction secret key";
    EXPECT_FALSE(doc.contains("m_tx_keys"));
    EXPECT_EQ(doc.size(), 24u);
    EXPECT_TRUE(doc["m_blockchain"].is_null());
    EXPECT_TRUE(doc["m_background_sync_data"].is_null());
    ASSERT_EQ(doc["m_transfers"].size(), 1u);
    EXPECT_EQ(doc["m_transfers"][0]["version"], 2);
    EXPECT_TRUE(doc["m_transfers"][0]["m_tx"].is_null());
    EXPECT_EQ(doc["m_transfers"][0]["vin"], Json::array());
    EXPECT_EQ(doc["m_subaddress_labels"], Json::parse(R"([["x: , y \"q\"\t",""]])"));
    EXPECT_EQ(doc["m_attributes"], Json::object());
}

// An object that repeats keys, leaves keys without values and holds a text made of several pieces.
struct Repeats {
    std::uint64_t number = 7;
    std::vector<std::uint32_t> list{1, 2, 3};
    std::string text = "ab";
    std::vector<crypto::signature> signatures;
    std::vector<crypto::signature> none;

    BEGIN_SERIALIZE_OBJECT()
    FIELD_N("first", number)
    FIELD_N("list", list)
    ar.tag("empty");
    FIELD_N("first", list)
    FIELD_N("signatures", signatures)
    FIELD_N("absent", none)
    FIELD_N("text", text)
    FIELD_N("list", number) {
        // A small length promotes to a signed number: it stays a number beside its bytes.
        std::uint8_t small = 2;
        ar.tag("small");
        ar.begin_array();
        ar.serialize_varint(small);
        ar.delimit_array();
        ar.serialize_blob(text.data(), text.size());
        ar.end_array();
    }
    ar.tag("trailing");
    END_SERIALIZE()
};

// Every kind of member the cache writer meets, twice where the tree form keeps the last.
struct Awkward {
    std::vector<tools::wallet2::transfer_details> m_transfers;
    serializable_unordered_map<crypto::hash, crypto::secret_key> m_tx_keys;
    std::vector<Repeats> m_tx_notes;
    std::vector<std::vector<std::string>> m_subaddress_labels;
    serializable_unordered_map<std::string, std::string> m_attributes;
    std::pair<serializable_map<std::string, std::string>, std::vector<std::string>> m_account_tags;
    std::uint64_t m_last_block_reward = 0;

    BEGIN_SERIALIZE_OBJECT()
    MAGIC_FIELD("monero wallet cache")
    VERSION_FIELD(0)
    FIELD(m_transfers)
    FIELD(m_tx_keys)
    ar.tag("m_pub_keys");
    FIELD(m_last_block_reward)
    FIELD(m_tx_notes)
    FIELD(m_subaddress_labels)
    FIELD(m_attributes)
    FIELD(m_account_tags)
    m_last_block_reward = 99;
    FIELD(m_last_block_reward)
    END_SERIALIZE()
};

Awkward awkward() {
    Awkward cache;
    cache.m_transfers.resize(2);
    for (auto& transfer : cache.m_transfers) {
        transfer.m_tx.version = 2;
        transfer.m_amount = 1234567890123;
        transfer.m_tx.vin.push_back(cryptonote::txin_gen{42});
        transfer.m_tx.extra = {1, 2, 0xff};
    }
    crypto::hash id{};
    crypto::secret_key key{};
    std::memset(key.data, 0xab, sizeof key.data);
    cache.m_tx_keys[id] = key;
    cache.m_tx_notes.resize(2);
    cache.m_tx_notes[1].signatures.resize(2);
    std::memset(cache.m_tx_notes[1].signatures.data(), 0xcd, 2 * sizeof(crypto::signature));
    cache.m_subaddress_labels = {{"x: , y \"q\"\t\\", "caf\xc3\xa9", "bad \xff\xfe byte", "\x01\x1f\x7f"},
                                 {}};
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"qovawallet.seed", "never"}, {"shown \"a\"", "b\nc"}, {"\xff", "one"}, {"\xfe", "two"}})
        cache.m_attributes[key] = value;
    cache.m_account_tags.first["tag\t"] = "label \"l\"";
    cache.m_account_tags.first["\xc3\xa9"] = "";
    cache.m_account_tags.second = {"", "tag\t"};
    return cache;
}

std::string cds(std::size_t bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i)
        text += "cd";
    return text;
}

TEST(MoneroCacheJsonWriter, TheStreamedTextIsTheTreeFormsToTheByte) {
    Awkward cache = awkward();
    const std::optional<std::string> streamed = monero_wallet::streamCacheJson(cache);
    ASSERT_TRUE(streamed) << "written as a stream, not by the tree form";
    const std::string tree = monero_wallet::writeCacheJsonTree(cache);
    EXPECT_EQ(*streamed, tree);
    EXPECT_EQ(monero_wallet::writeCacheJson(cache), tree);

    // What the two forms agree on is what the tree form's rules say.
    ASSERT_TRUE(Json::accept(tree)) << tree;
    EXPECT_EQ(tree.find("abababab"), std::string::npos);
    EXPECT_EQ(tree.find("never"), std::string::npos);
    const Json doc = Json::parse(tree);
    EXPECT_TRUE(doc["m_pub_keys"].is_null());
    EXPECT_EQ(doc["m_last_block_reward"], 99);
    const Json& repeats = doc["m_tx_notes"][1];
    EXPECT_EQ(Json(repeats).dump(),
              R"({"first":[1,2,3],"list":7,"empty":null,"signatures":")" + cds(128) +
                  R"(","absent":null,"text":"26162","small":[2,"6162"],"trailing":null})")
        << "each key once, in its first place, with its last value";
    EXPECT_EQ(doc["m_transfers"][0]["vin"][0]["gen"]["height"], 42);
    EXPECT_EQ(doc["m_subaddress_labels"][0][0], "x: , y \"q\"\t\\");
    EXPECT_EQ(doc["m_subaddress_labels"][0][2], "bad \xef\xbf\xbd\xef\xbf\xbd byte");
    EXPECT_EQ(doc["m_attributes"]["shown \"a\""], "b\nc");
    EXPECT_FALSE(doc["m_attributes"].contains("qovawallet.seed"));
    EXPECT_EQ(doc["m_account_tags"]["account_list"], Json::array({"", "tag\t"}));
}

// Records the tree form refuses, or walks the stream was not made for, are written by the tree form.
struct Misplaced {
    int kind = 0;
    BEGIN_SERIALIZE_OBJECT()
    MAGIC_FIELD("monero wallet cache")
    ar.tag("m_transfers");
    if (kind == 0) {
        // A value with no key of its own.
        std::uint32_t a = 1, b = 2;
        ar.serialize_int(a);
        ar.serialize_int(b);
    } else {
        // A number inside a text of several pieces.
        crypto::signature s{};
        std::uint32_t n = 5;
        ar.begin_string();
        ar.serialize_blob(&s, sizeof s, "");
        ar.serialize_int(n);
        ar.end_string();
    }
    END_SERIALIZE()
};

TEST(MoneroCacheJsonWriter, WhatOnlyTheTreeFormCanWriteIsWrittenByIt) {
    for (const int kind : {0, 1}) {
        Misplaced cache{kind};
        EXPECT_FALSE(monero_wallet::streamCacheJson(cache)) << kind;
        const std::string text = monero_wallet::writeCacheJson(cache);
        EXPECT_EQ(text, monero_wallet::writeCacheJsonTree(cache)) << kind;
        EXPECT_TRUE(Json::accept(text)) << text;
    }
}

// A wallet of the library refreshed against the pre-mined chain, with texts of every awkward kind.
TEST(MoneroCacheJsonWriter, AFundedWalletsStreamedCacheIsTheTreeFormsToTheByte) {
    qv::test::MoneroTempDir dir;
    setenv("HOME", (dir.path() + "/home").c_str(), 1);
    qv::test::MoneroRegtest node(dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    tools::wallet2 wallet(cryptonote::MAINNET, 1, true);
    crypto::secret_key spend;
    ASSERT_TRUE(epee::string_tools::hex_to_pod(drazmel_test::kSpendKey, spend));
    wallet.generate(dir.path() + "/w", "", spend, true, false, false);
    ASSERT_TRUE(wallet.init(node.rpcAddress(), boost::none, "", 0, true));
    wallet.refresh(true);
    ASSERT_GT(wallet.get_num_transfer_details(), 50u);
    wallet.add_subaddress_account("caf\xc3\xa9 \"acc\"");
    wallet.set_subaddress_label({0, 0}, "a: , b \"q\" back\\slash\nline \x01 \xff");
    wallet.set_attribute("qovawallet.seed", "never in the export");
    wallet.set_attribute("shown", "x: , y \"z\"");
    wallet.set_account_tag({1}, "t\tag");

    const std::optional<std::string> streamed = monero_wallet::streamCacheJson(wallet);
    ASSERT_TRUE(streamed) << "written as a stream, not by the tree form";
    const std::string tree = monero_wallet::writeCacheJsonTree(wallet);
    EXPECT_EQ(streamed->size(), tree.size());
    EXPECT_TRUE(*streamed == tree)
        << "the first difference at "
        << std::mismatch(streamed->begin(), streamed->end(), tree.begin(), tree.end()).first -
               streamed->begin();
    EXPECT_EQ(tree.find("never in the export"), std::string::npos);
    EXPECT_TRUE(Json::accept(tree));
}

} // namespace
