// The cache writer over records of the library's own kinds: what a refused record, a raised error and a
// secret member give.

#include "cache_json_writer.h"

#include "serialization/containers.h"
#include "wallet/wallet2.h"

#include <gtest/gtest.h>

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

} // namespace
