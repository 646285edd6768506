#include "io/document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace zenvik::io {
namespace {

const std::string kBare =
    R"({"version":9,"id_account":1,"name":"A","seed":null,"passphrase":"","seed_fingerprint":null,)"
    R"("aindex":0,"dindex":0,"def_dindex":0,"icon":null,"birth":0,"folder":"","position":0,)"
    R"("use_internal":false,"hidden":false,"saved":false,"enabled":false,"internal":false,"hw":0,)"
    R"("tkeys":null,"skeys":null,"okeys":null,"taddrs":[],"sync_heights":[],"blocks":[],"transactions":[],)"
    R"("dkg_params":null,"dkg_packages":[],"categories":[],"assets":[],"user_memos":[]})";

// The writer's text as a plain string, for comparing.
std::string written(const IOAccount& a) {
    const auto text = write_document(a);
    return std::string(text.begin(), text.end());
}

IOAccount bare() {
    IOAccount a;
    a.id_account = 1;
    a.name = "A";
    return a;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The message without its position, checking the position is there.
std::string errorOf(const std::string& text) {
    try {
        read_document(text);
    } catch (const DocumentError& e) {
        std::string m = e.what();
        std::smatch match;
        if (!std::regex_search(m, match, std::regex(" at line [1-9][0-9]* column [1-9][0-9]*$")))
            return "no position in: " + m;
        return m.substr(0, static_cast<std::size_t>(match.position(0)));
    }
    return "read without error";
}

IOAccount rich() {
    IOAccount a = bare();
    a.name = "Savings \"main\"\t\x01 caf\xc3\xa9 / \x7f";
    a.seed = "abandon abandon about";
    a.passphrase = "pp";
    a.seed_fingerprint = HexBytes{{0xab, 0xcd}};
    a.icon = HexBytes{};
    a.folder = "Family";
    a.hw = 255;
    a.tkeys = IOKeys{HexBytes{{1, 2}}, HexBytes{{3}}};
    a.okeys = IOKeys{std::nullopt, HexBytes{{4, 5, 6}}};
    a.taddrs.push_back({7, 0, 3, HexBytes{{9}}, HexBytes{{10}}, "t1abc", true});
    a.sync_heights = {{0, 100, 0}, {2, 1000, 0}};
    a.blocks.push_back({1000, HexBytes{{0xff, 0x00}}, 1700000000, {{1000, 11, HexBytes{{0x42}}}}});
    IOTransaction tx;
    tx.id_tx = 5;
    tx.txid = HexBytes{{0xde, 0xad}};
    tx.height = 999;
    tx.time = 12;
    tx.details = true;
    tx.tpe = 3;
    tx.value = -5;
    tx.fee = std::numeric_limits<std::uint64_t>::max();
    tx.price = 0.1;
    tx.category = 2;
    IONote note;
    note.id_note = 11;
    note.pool = 2;
    note.scope = 1;
    note.nullifier = HexBytes{{1}};
    note.value = 50000;
    note.position = 77;
    note.memo_text = "hi\n";
    note.memo_bytes = HexBytes{{0xf6}};
    tx.notes.push_back(note);
    tx.spends.push_back({11, 999, 1, 2, 50000});
    tx.outputs.push_back({4, 999, 1, 1, 20, "zs1xyz", 0, std::nullopt, std::nullopt});
    a.transactions.push_back(tx);
    a.dkg_params = DKGParams{1, 3, 2, "seed words", 123};
    a.dkg_packages.push_back({1, true, 2, 65535, HexBytes{{0x01, 0x02}}});
    a.categories.push_back({2, "Food", false});
    a.assets.push_back({1, HexBytes{{1}}, HexBytes{{2}}, HexBytes{{3}}, true, 42});
    a.user_memos.push_back({5, "rent"});
    return a;
}

TEST(ExportDocumentWriter, WritesEveryKeyInOrderCompactWithNulls) {
    EXPECT_EQ(written(bare()), kBare);

    std::string text = written(rich());
    EXPECT_EQ(text.find_first_of(" \n\r"), text.find(" \\\"main")); // the only space is inside the name
    for (const char* piece : {
             R"("name":"Savings \"main\"\t\u0001 café / )" "\x7f" R"(",)",
             R"("seed_fingerprint":"abcd","aindex")", R"("icon":"","birth")", R"("hw":255,)",
             R"("tkeys":{"xsk":"0102","xvk":"03"},"skeys":null,"okeys":{"xsk":null,"xvk":"040506"},)",
             R"("taddrs":[{"id_taddress":7,"scope":0,"dindex":3,"sk":"09","pk":"0a","address":"t1abc","uncompressed":true}],)",
             R"("sync_heights":[{"pool":0,"height":100,"time":0},{"pool":2,"height":1000,"time":0}],)",
             R"("blocks":[{"height":1000,"hash":"ff00","time":1700000000,"witness":[{"height":1000,"note":11,"witness":"42"}]}],)",
             R"("value":-5,"fee":18446744073709551615,"price":0.1,"category":2,"notes":[{"id_note":11,)",
             R"("scope":1,"nullifier":"01","value":50000,"cmx":null,"taddress":null,"position":77,)",
             R"("memo_text":"hi\n","memo_bytes":"f6"}],"spends":[{"id_note":11,"height":999,"account":1,"pool":2,"value":50000}],)",
             R"("outputs":[{"id_output":4,"height":999,"account":1,"pool":1,"value":20,"address":"zs1xyz","vout":0,"memo_text":null,"memo_bytes":null}]}],)",
             R"("dkg_params":{"id":1,"n":3,"t":2,"seed":"seed words","birth":123},)",
             R"("dkg_packages":[{"account":1,"public":true,"round":2,"from_id":65535,"data":"0102"}],)",
             R"("categories":[{"id_category":2,"name":"Food","income":false}],)",
             R"("user_memos":[{"id_tx":5,"user_memo":"rent"}]})"}) {
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    }
    EXPECT_EQ(read_document(text), rich());
    EXPECT_EQ(written(read_document(text)), text);
}

TEST(ExportDocumentWriter, PricesAreShortestAndNonNumbersAreNull) {
    struct Case {
        double price;
        const char* written;
    };
    for (const Case& c : {Case{0.1, "0.1"}, Case{123.456, "123.456"}, Case{1e300, "1e+300"},
                          Case{std::nan(""), "null"}, Case{INFINITY, "null"}, Case{-INFINITY, "null"}}) {
        SCOPED_TRACE(c.written);
        IOAccount a = bare();
        IOTransaction tx;
        tx.price = c.price;
        a.transactions.push_back(tx);
        std::string text = written(a);
        EXPECT_NE(text.find(std::string("\"price\":") + c.written + ","), std::string::npos) << text;
        std::optional<double> back = read_document(text).transactions.at(0).price;
        if (std::isfinite(c.price))
            EXPECT_EQ(back, c.price);
        else
            EXPECT_FALSE(back.has_value());
    }
}

TEST(ExportDocumentReader, AcceptsMissingNullsAnyOrderUnknownKeysAndArrayRecords) {
    IOAccount expect = bare();
    std::string noNulls = kBare;
    for (const char* key : {"\"seed\":null,", "\"seed_fingerprint\":null,", "\"icon\":null,", "\"tkeys\":null,",
                            "\"skeys\":null,", "\"okeys\":null,", "\"dkg_params\":null,"})
        noNulls = replaced(noNulls, key, "");
    EXPECT_EQ(read_document(noNulls), expect);

    // Reordered, spread over lines, an unknown key holding any JSON value (deep ones too).
    std::string deep(5000, '[');
    deep += std::string(5000, ']');
    std::string shuffled = replaced(kBare, R"({"version":9,"id_account":1,)", "{\n  \"extra\": {\"a\":[1,2.5,null,{\"b\":\"c\"}]},\n");
    shuffled = replaced(shuffled, R"("user_memos":[]})", "\"user_memos\" : [ ] ,\"later\":" + deep + ",\n\"id_account\":1 , \"version\":9}\n\t ");
    EXPECT_EQ(read_document(shuffled), expect);

    // A record may be given as the array of its values.
    IOAccount withHeight = read_document(replaced(kBare, R"("sync_heights":[])", R"("sync_heights":[[2,1000,0]])"));
    ASSERT_EQ(withHeight.sync_heights.size(), 1u);
    EXPECT_EQ(withHeight.sync_heights[0], (SyncHeight{2, 1000, 0}));

    // Upper-case hex reads as the same bytes; the empty string is the empty byte string.
    for (const char* hex : {"abcd", "ABCD", "AbCd"})
        EXPECT_EQ(read_document(replaced(kBare, R"("seed_fingerprint":null)", std::string("\"seed_fingerprint\":\"") + hex + "\"")).seed_fingerprint,
                  (HexBytes{{0xab, 0xcd}}));
    EXPECT_EQ(read_document(replaced(kBare, R"("icon":null)", R"("icon":"")")).icon, HexBytes{});

    // Versions are the import's business: the reader takes any 16-bit one.
    for (const char* v : {"1", "9", "10", "65535"})
        EXPECT_EQ(read_document(replaced(kBare, R"("version":9)", std::string("\"version\":") + v)).version,
                  static_cast<std::uint16_t>(std::stoul(v)));
    // The escapes the writer uses, and others, read back.
    EXPECT_EQ(read_document(replaced(kBare, R"("name":"A")", R"("name":"\"\\\/\b\f\n\r\t\u0001\u00e9")")).name,
              "\"\\/\b\f\n\r\t\x01\xc3\xa9");
    // A character outside the first plane is written as a surrogate pair; raw UTF-8 passes as it is.
    EXPECT_EQ(read_document(replaced(kBare, R"("name":"A")", R"("name":"x\ud83d\ude00y\u20ac")")).name,
              "x\xf0\x9f\x98\x80y\xe2\x82\xac");
    EXPECT_EQ(read_document(replaced(kBare, R"("name":"A")", "\"name\":\"caf\xc3\xa9 \xe2\x82\xac\"")).name,
              "caf\xc3\xa9 \xe2\x82\xac");
}

TEST(ExportDocumentReader, NamesWhatFailedAndWhere) {
    const std::string tx =
        R"({"id_tx":1,"txid":"00","height":0,"time":0,"details":false,"tpe":0,"value":-5,"fee":0,"price":null,)"
        R"("category":null,"notes":[],"spends":[],"outputs":[]})";
    const std::string withTx = replaced(kBare, R"("transactions":[])", "\"transactions\":[" + tx + "]");
    ASSERT_EQ(read_document(withTx).transactions.at(0).value, -5);
    const std::string note =
        R"({"id_note":1,"height":0,"account":0,"pool":0,"scope":null,"nullifier":"","value":-5,"cmx":null,)"
        R"("taddress":null,"position":null,"diversifier":null,"rcm":null,"rho":null,"locked":false,"vout":null,)"
        R"("id_asset":null,"memo_text":null,"memo_bytes":null})";

    struct Case {
        std::string text;
        const char* message;
    };
    for (const Case& c : {
             Case{replaced(kBare, R"("folder":"",)", ""), "missing field `folder`"},
             Case{replaced(kBare, R"("name":"A",)", R"("name":"A","name":"B",)"), "duplicate field `name`"},
             Case{replaced(kBare, R"("name":"A")", R"("name":null)"), "invalid type: null, expected a string"},
             Case{replaced(kBare, R"("aindex":0)", R"("aindex":"0")"), "invalid type: string \"0\", expected u32"},
             Case{replaced(kBare, R"("aindex":0)", R"("aindex":1.5)"), "invalid type: floating point `1.5`, expected u32"},
             Case{replaced(kBare, R"("hidden":false)", R"("hidden":0)"), "invalid type: integer `0`, expected a boolean"},
             Case{replaced(kBare, R"("taddrs":[])", R"("taddrs":{})"), "invalid type: map, expected a sequence"},
             Case{replaced(kBare, R"("tkeys":null)", R"("tkeys":5)"), "invalid type: integer `5`, expected struct IOKeys"},
             Case{"\"just text\"", "invalid type: string \"just text\", expected struct IOAccount"},
             Case{replaced(kBare, R"("hw":0)", R"("hw":256)"), "invalid value: integer `256`, expected u8"},
             Case{replaced(kBare, R"("version":9)", R"("version":65536)"), "invalid value: integer `65536`, expected u16"},
             Case{replaced(withTx, R"("notes":[])", "\"notes\":[" + note + "]"), "invalid value: integer `-5`, expected u64"},
             Case{replaced(kBare, R"("seed_fingerprint":null)", R"("seed_fingerprint":"abc")"), "Odd number of digits"},
             Case{replaced(kBare, R"("seed_fingerprint":null)", R"("seed_fingerprint":"zz")"), "Invalid character 'z' at position 0"},
             Case{replaced(kBare, R"("seed_fingerprint":null)", R"("seed_fingerprint":"00x0")"), "Invalid character 'x' at position 2"},
             Case{replaced(kBare, R"("sync_heights":[])", R"("sync_heights":[[2,1000]])"),
                  "invalid length 2, expected struct SyncHeight with 3 elements"},
             Case{replaced(kBare, R"("sync_heights":[])", R"("sync_heights":[[2,1000,0,4]])"), "trailing characters"},
             Case{"[9,1]", "invalid length 2, expected struct IOAccount with 31 elements"},
             // A record written as an array names none of its values: a string out of place is not
             // repeated, it could be the seed.
             Case{replaced(kBare, R"("taddrs":[])", R"("taddrs":[[1,"abandon ability able",0,null,"0a","t1",false]])"),
                  "invalid type: string, expected u32"},
             Case{replaced(kBare, R"("sync_heights":[])", R"("sync_heights":[["zoo zoo wrong",1,2]])"),
                  "invalid type: string, expected u8"},
             // Larger than 64 bits: a floating-point number.
             Case{replaced(kBare, R"("birth":0)", R"("birth":18446744073709551616)"),
                  "invalid type: floating point `18446744073709551616`, expected u32"},
             // Text that is no JSON is reported as such, whatever failed before the fault.
             Case{replaced(kBare, R"("aindex":0)", R"("aindex":"0")") + " x", "trailing characters"},
             Case{kBare + " x", "trailing characters"},
             Case{kBare + "{}", "trailing characters"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorOf(c.text), c.message);
    }
    // Plain syntax errors stop the read with a position too.
    for (const char* broken : {"", "{", R"({"version":9,})", R"({"version" 9})", "{\"name\":\"\\q\"}",
                               R"({"name":"\ud800"})", R"({"name":"\udc00"})", R"({"name":"\ud800\u0041"})",
                               R"({"name":"\u12g4"})", "{\"name\":\"a\x01\"}", "{\"name\":\"\xff\"}",
                               "{\"name\":\"\xc3\"}", "{\"name\":\"\xed\xa0\x80\"}", R"({"name":"open)",
                               R"({"aindex":01})", R"({"aindex":1.})", R"({"aindex":-})", R"({"aindex":1e})",
                               R"({"hidden":tru})", R"({"x":[1,]})", R"({"x":{"a" 1}})", R"({"x":{"a":1,}})",
                               R"({"x":[[[]]})", R"({"x":nul})", R"({'version':9})"}) {
        SCOPED_TRACE(broken);
        EXPECT_NE(errorOf(broken).rfind("syntax error", 0), std::string::npos) << errorOf(broken);
    }
}

TEST(ExportDocumentReader, ReportsTheLineAndColumnOfTheFault) {
    std::string text = replaced(kBare, R"("name":"A",)", "\n\"name\":\"A\",\n  \"name\":\"B\",");
    try {
        read_document(text);
        FAIL() << "duplicate read";
    } catch (const DocumentError& e) {
        // The second key ends at column 8 of line 3.
        EXPECT_STREQ(e.what(), "duplicate field `name` at line 3 column 8");
    }
    try {
        read_document("{}\n\n  x");
        FAIL() << "trailing read";
    } catch (const DocumentError& e) {
        EXPECT_STREQ(e.what(), "trailing characters at line 3 column 3");
    }
}

TEST(ExportDocumentSecrets, WipingTheRecordLeavesNoSecretInIt) {
    IOAccount a = rich();
    wipe_secrets(a);
    const std::string text = written(a);
    for (const char* secret : {"abandon", R"("passphrase":"pp")", R"("xsk":"0102")", R"("xvk":"03")",
                               R"("xvk":"040506")", R"("sk":"09")", "seed words", R"("data":"0102")"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    // What is no secret stays.
    for (const char* kept : {"Savings", R"("pk":"0a")", "t1abc", R"("memo_bytes":"f6")", "rent"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
}

} // namespace
} // namespace zenvik::io
