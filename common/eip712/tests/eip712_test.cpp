// EIP-712 hashing checked three ways: the standard's own Mail example (digest and signature), a table
// of documents whose hashes ethers computes apart from our code (tests/oracles/eip712_hash.mjs), and a
// table of hostile documents that must each fail with a clear error.

#include "eip712/eip712.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qvcommon::eip712 {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string hex0x(const Hash256& h) { return "0x" + toHex(h); }

const char* const kMail = R"({
  "types": {
    "EIP712Domain": [{"name":"name","type":"string"},{"name":"version","type":"string"},
                     {"name":"chainId","type":"uint256"},{"name":"verifyingContract","type":"address"}],
    "Person": [{"name":"name","type":"string"},{"name":"wallet","type":"address"}],
    "Mail": [{"name":"from","type":"Person"},{"name":"to","type":"Person"},{"name":"contents","type":"string"}]
  },
  "primaryType": "Mail",
  "domain": {"name":"Ether Mail","version":"1","chainId":1,
             "verifyingContract":"0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC"},
  "message": {"from":{"name":"Cow","wallet":"0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826"},
              "to":{"name":"Bob","wallet":"0xbBbBBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB"},
              "contents":"Hello, Bob!"}
})";

TEST(Eip712, TheStandardsMailExampleHashesAndSignsAsPublished) {
    const TypedData d = TypedData::parse(kMail);
    EXPECT_EQ(d.types.encodeType("Mail"), "Mail(Person from,Person to,string contents)Person(string name,address wallet)");
    EXPECT_EQ(hex0x(d.types.typeHash("Mail")), "0xa0cedeb2dc280ba39b857546d74f5549c3a1d7bdc2dd96bf881f76108e23dac2");
    EXPECT_EQ(hex0x(d.domainSeparator()), "0xf2cee375fa42b42143804025fc449deafd50cc031ca257e0b194a650a912090f");
    EXPECT_EQ(hex0x(d.types.hashStruct("Mail", d.message)),
              "0xc52c0ee5d84264471806290a3f2c4cecfc5490626bf912d01f240d7a274b371e");
    const Hash256 digest = d.signingHash();
    EXPECT_EQ(hex0x(digest), "0xbe609aee343fb3c4b28e1df9e632fca64fcfaede20f02e86244efddf30957bd2");

    // The standard signs with keccak256("cow"); RFC 6979 makes the signature reproducible.
    const Hash256 key = keccak256(view("cow"));
    Bytes sig = secp256k1::signRecoverable(key, digest);
    sig[64] = static_cast<std::uint8_t>(sig[64] + 27);
    EXPECT_EQ("0x" + toHex(sig), "0x4355c47d63924e8a72e509b65029052eb6c299d53a04e167c5775fd466751c9d07299936d304c153f6443dfa05f40ff007d72911b6f72307f996231605b915621c");
}

// Documents covering every atomic type, arrays (fixed, dynamic, nested, of structs), the domain forms
// and the two ends of the integer ranges.
json oracleDocuments() {
    json docs = json::array();
    docs.push_back(json::parse(kMail));
    docs.push_back(json::parse(R"({
      "types": {"EIP712Domain": [{"name":"name","type":"string"},{"name":"version","type":"string"},
                                 {"name":"chainId","type":"uint256"},{"name":"verifyingContract","type":"address"}],
                "Permit": [{"name":"owner","type":"address"},{"name":"spender","type":"address"},
                           {"name":"value","type":"uint256"},{"name":"nonce","type":"uint256"},
                           {"name":"deadline","type":"uint256"}]},
      "primaryType": "Permit",
      "domain": {"name":"USD Coin","version":"2","chainId":"0x89",
                 "verifyingContract":"0x3c499c542cef5e3811e1192ce70d8cc03d5c3359"},
      "message": {"owner":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf",
                  "spender":"0x2B5AD5c4795c026514f8317c7a215E218DcCD6cF",
                  "value":"115792089237316195423570985008687907853269984665640564039457584007913129639935",
                  "nonce":0,"deadline":"1767225600"}
    })"));
    docs.push_back(json::parse(R"({
      "types": {"EIP712Domain": [{"name":"name","type":"string"},{"name":"chainId","type":"uint256"},
                                 {"name":"salt","type":"bytes32"}],
                "Atoms": [{"name":"small","type":"int8"},{"name":"low","type":"int256"},{"name":"top","type":"uint8"},
                          {"name":"neg","type":"int64"},{"name":"flag","type":"bool"},{"name":"off","type":"bool"},
                          {"name":"b1","type":"bytes1"},{"name":"b20","type":"bytes20"},{"name":"blob","type":"bytes"},
                          {"name":"empty","type":"bytes"},{"name":"text","type":"string"},{"name":"who","type":"address"}]},
      "primaryType": "Atoms",
      "domain": {"name":"Ünïcode ☃","chainId":56,
                 "salt":"0x000000000000000000000000000000000000000000000000000000000000abcd"},
      "message": {"small":-128,"low":"-57896044618658097711785492504343953926634992332820282019728792003956564819968",
                  "top":255,"neg":"-0x10","flag":true,"off":false,"b1":"0xff",
                  "b20":"0x00112233445566778899aabbccddeeff00112233","blob":"0xdeadbeef","empty":"0x",
                  "text":"","who":"0x0000000000000000000000000000000000000000"}
    })"));
    docs.push_back(json::parse(R"({
      "types": {"EIP712Domain": [{"name":"verifyingContract","type":"address"}],
                "Item": [{"name":"id","type":"uint32"},{"name":"tags","type":"string[]"}],
                "Order": [{"name":"items","type":"Item[]"},{"name":"pair","type":"Item[2]"},
                          {"name":"grid","type":"uint16[2][]"},{"name":"cube","type":"bytes2[][1]"},
                          {"name":"none","type":"address[]"},{"name":"by","type":"Zed"},{"name":"at","type":"Alpha"}],
                "Zed": [{"name":"z","type":"bool"}],
                "Alpha": [{"name":"zed","type":"Zed"},{"name":"n","type":"uint256"}],
                "Unused": [{"name":"x","type":"uint8"}]},
      "primaryType": "Order",
      "domain": {"verifyingContract":"0x5FbDB2315678afecb367f032d93F642f64180aa3"},
      "message": {"items":[{"id":1,"tags":["a","b"]},{"id":4294967295,"tags":[]}],
                  "pair":[{"id":2,"tags":["x"]},{"id":3,"tags":["y","z",""]}],
                  "grid":[[1,2],[65535,0],[7,8]],"cube":[["0x0102","0xffff"]],"none":[],
                  "by":{"z":true},"at":{"zed":{"z":false},"n":"0x0"}}
    })"));
    docs.push_back(json::parse(R"({
      "types": {"EIP712Domain": [{"name":"name","type":"string"},{"name":"version","type":"string"}]},
      "primaryType": "EIP712Domain",
      "domain": {"name":"Only the domain","version":"3"},
      "message": {}
    })"));
    return docs;
}

class OracleDir {
public:
    OracleDir() {
        std::string pattern = (fs::temp_directory_path() / "eip712-oracle-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        m_path = pattern;
    }
    ~OracleDir() {
        std::error_code ec;
        if (m_path.is_absolute() && m_path.filename().string().starts_with("eip712-oracle-"))
            fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

json runOracle(const json& documents) {
    OracleDir dir;
    const fs::path in = dir.path() / "documents.json", out = dir.path() / "answers.json";
    std::ofstream(in) << documents.dump();
    const std::string home = dir.path().string();
    const std::string command = "cd " QV_TESTS_DIR " && env HOME=" + home + " XDG_CONFIG_HOME=" + home +
                                "/config XDG_CACHE_HOME=" + home + "/cache XDG_DATA_HOME=" + home +
                                "/data node oracles/eip712_hash.mjs < " + in.string() + " > " + out.string() +
                                " 2> " + home + "/errors.txt";
    if (std::system(command.c_str()) != 0) {
        std::stringstream text;
        text << std::ifstream(dir.path() / "errors.txt").rdbuf();
        ADD_FAILURE() << "the EIP-712 oracle failed (node installed? npm ci in tests/?): " << text.str();
        return json::array();
    }
    return json::parse(std::ifstream(out));
}

TEST(Eip712, HashesAgreeWithEthers) {
    const json docs = oracleDocuments();
    const json answers = runOracle(docs);
    ASSERT_EQ(answers.size(), docs.size());
    for (std::size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE("document " + std::to_string(i) + " " + docs[i]["primaryType"].get<std::string>());
        const json& want = answers[i];
        ASSERT_FALSE(want.contains("error")) << want["error"];
        const TypedData d = TypedData::fromJson(docs[i]);
        EXPECT_EQ(d.types.encodeType(d.primaryType), want["encodeType"]);
        EXPECT_EQ(hex0x(d.domainSeparator()), want["domainSeparator"]);
        if (!want["messageHash"].is_null()) {
            EXPECT_EQ(hex0x(d.types.hashStruct(d.primaryType, d.message)), want["messageHash"]);
        }
        EXPECT_EQ(hex0x(d.signingHash()), want["digest"]);
    }
}

TEST(Eip712, ReferencedTypesAreSortedByName) {
    const Types t = Types::fromJson(json::parse(R"({
      "Transaction": [{"name":"from","type":"Person"},{"name":"to","type":"Person"},{"name":"tx","type":"Asset"}],
      "Person": [{"name":"wallet","type":"address"},{"name":"name","type":"string"}],
      "Asset": [{"name":"token","type":"address"},{"name":"amount","type":"uint256"}]})"));
    EXPECT_EQ(t.encodeType("Transaction"),
              "Transaction(Person from,Person to,Asset tx)Asset(address token,uint256 amount)Person(address wallet,string name)");
}

// One hostile change to the Mail document per row, and the words its error must carry.
TEST(Eip712, HostileDocumentsFailWithAClearError) {
    struct Row {
        const char* what;
        std::function<void(json&)> change;
        const char* error;
    };
    const json huge = json::array();
    const std::vector<Row> rows = {
        {"not an object", [](json& d) { d = json::array(); }, "must be a JSON object"},
        {"no message", [](json& d) { d.erase("message"); }, "no \"message\""},
        {"primary type unknown", [](json& d) { d["primaryType"] = "Letter"; }, "not among the types"},
        {"primary type not a text", [](json& d) { d["primaryType"] = 7; }, "primaryType must be a text"},
        {"no domain type", [](json& d) { d["types"].erase("EIP712Domain"); }, "no EIP712Domain"},
        {"types not an object", [](json& d) { d["types"] = "Mail"; }, "types must be an object"},
        {"unknown field type", [](json& d) { d["types"]["Mail"][2]["type"] = "Text"; }, "unknown type Text"},
        {"uint alias", [](json& d) { d["types"]["Mail"][2]["type"] = "uint"; }, "unknown type uint"},
        {"bad width", [](json& d) { d["types"]["Mail"][2]["type"] = "uint7"; }, "unknown type uint7"},
        {"bytes33", [](json& d) { d["types"]["Mail"][2]["type"] = "bytes33"; }, "unknown type bytes33"},
        {"self reference", [](json& d) { d["types"]["Person"].push_back({{"name", "friend"}, {"type", "Person[]"}}); },
         "circular type reference to Person"},
        {"cycle of two",
         [](json& d) { d["types"]["Person"].push_back({{"name", "mail"}, {"type", "Mail"}}); }, "circular type reference"},
        {"duplicate field", [](json& d) { d["types"]["Person"][1]["name"] = "name"; }, "duplicate field name"},
        {"field without type", [](json& d) { d["types"]["Person"][1].erase("type"); }, "needs a text name and type"},
        {"type shadows an atomic", [](json& d) { d["types"]["address"] = json::array(); }, "is an atomic type"},
        {"bad type name", [](json& d) { d["types"]["Mail Box"] = json::array(); }, "bad type name"},
        {"malformed array", [](json& d) { d["types"]["Mail"][2]["type"] = "string[2"; }, "malformed array type"},
        {"huge fixed array", [](json& d) { d["types"]["Mail"][2]["type"] = "string[99999999999]"; }, "bad array length"},
        {"missing field", [](json& d) { d["message"].erase("contents"); }, "message.contents: missing field"},
        {"null field", [](json& d) { d["message"]["to"]["name"] = nullptr; }, "message.to.name: missing field"},
        {"struct as text", [](json& d) { d["message"]["from"] = "Cow"; }, "expected an object of type Person"},
        {"text as number", [](json& d) { d["message"]["contents"] = 5; }, "expected a text"},
        {"bad address", [](json& d) { d["message"]["to"]["wallet"] = "0x1234"; }, "not an address"},
        {"bad checksum",
         [](json& d) { d["message"]["to"]["wallet"] = "0xBbBbBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB"; }, "bad address checksum"},
        {"domain chain id not a number", [](json& d) { d["domain"]["chainId"] = "one"; }, "domain.chainId: not an integer"},
        {"chain id fraction", [](json& d) { d["domain"]["chainId"] = 1.5; }, "not an integer"},
        {"chain id beyond 2^53", [](json& d) { d["domain"]["chainId"] = 1e20; }, "give it as a text"},
        {"negative uint", [](json& d) { d["domain"]["chainId"] = -1; }, "domain.chainId"},
        {"uint256 overflow",
         [](json& d) { d["domain"]["chainId"] = "0x1" + std::string(64, '0'); }, "domain.chainId"},
        {"domain not an object", [](json& d) { d["domain"] = json::array(); }, "expected an object of type EIP712Domain"},
        {"array of the wrong length",
         [](json& d) {
             d["types"]["Mail"][2]["type"] = "string[2]";
             d["message"]["contents"] = json::array({"a"});
         },
         "needs 2 elements, got 1"},
        {"array expected",
         [](json& d) { d["types"]["Mail"][2]["type"] = "string[]"; }, "expected an array of string[]"},
        {"huge dynamic array",
         [](json& d) {
             d["types"]["Mail"][2]["type"] = "bool[]";
             d["message"]["contents"] = json::array();
             for (int i = 0; i < 1'000'001; ++i)
                 d["message"]["contents"].push_back(true);
         },
         "typed data too large"},
        {"bool as text", [](json& d) {
             d["types"]["Mail"][2]["type"] = "bool";
             d["message"]["contents"] = "false";
         }, "expected true or false"},
        {"bytes without 0x", [](json& d) {
             d["types"]["Mail"][2]["type"] = "bytes";
             d["message"]["contents"] = "abcd";
         }, "\"0x\" and an even number"},
        {"bytes4 too short", [](json& d) {
             d["types"]["Mail"][2]["type"] = "bytes4";
             d["message"]["contents"] = "0x0102";
         }, "bytes4 needs exactly 4 bytes"},
        {"int8 beyond its range", [](json& d) {
             d["types"]["Mail"][2]["type"] = "int8";
             d["message"]["contents"] = 128;
         }, "message.contents"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        json doc = json::parse(kMail);
        row.change(doc);
        try {
            const TypedData d = TypedData::fromJson(doc);
            (void)d.signingHash();
            ADD_FAILURE() << "no error";
        } catch (const Eip712Error& e) {
            EXPECT_NE(std::string(e.what()).find(row.error), std::string::npos) << e.what();
        }
    }
}

TEST(Eip712, TextThatIsNotJsonFails) {
    for (const char* text : {"", "{", "not json", "{\"types\":\"\xff\"}"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(TypedData::parse(text), Eip712Error);
    }
}

TEST(Eip712, DeeplyNestedArraysAreRefused) {
    // 16 dimensions are allowed; a 17th is refused before any value is read.
    std::string type = "uint8";
    for (int i = 0; i < 17; ++i)
        type += "[]";
    json types = {{"T", json::array({{{"name", "v"}, {"type", type}}})}};
    EXPECT_THROW(Types::fromJson(types), Eip712Error);
}

} // namespace
} // namespace qvcommon::eip712
