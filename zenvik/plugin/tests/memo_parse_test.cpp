#include "plugin/memo_parse.h"

#include "bridge_harness.h"
#include "coin/coin.h"
#include "init/log.h"
#include "plugin/rows.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace {

using namespace zenvik;
using namespace zenvik::plugin;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(ZENVIK_MEMO_PLUGIN_FIXTURES) + "/" + name, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The warnings the engine logs while a test runs.
struct Warnings {
    std::mutex mutex;
    std::vector<std::string> lines;
    Warnings() {
        log::install(log::Filter::parse("warn"));
        log::set_forwarder([this](const log::Record& r) {
            std::lock_guard lock(mutex);
            if (r.level == log::Level::warn)
                lines.push_back(r.message);
        });
    }
    ~Warnings() { log::set_forwarder({}); }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
};

// A wallet database of the test's own, opened as the engine opens one.
struct Wallet {
    test::TempDir dir;
    wire::Coin coin;
    Wallet() {
        wire::Coin c{};
        coin = coin::open_database(c, dir.file("wallet.db"), std::nullopt);
    }
    ~Wallet() { coin::close_pool(coin.dbFilepath); }
    void add(const std::string& id, const std::string& name, const std::string& script, bool enabled = true,
             const std::string& types = "[\"memo\"]") {
        evict_ast(id);
        PluginRow row;
        row.id = id;
        row.name = name;
        row.version = "1.0.0";
        row.min_app_version = "1.0.0";
        row.types = types;
        row.enabled = enabled;
        row.script = script;
        row.manifest_json = "{}";
        auto conn = coin::get_connection(coin);
        plugin::db::write_plugin(*conn, row);
    }
};

const std::vector<std::uint8_t> kPrefix = {0x43, 0x56, 0x50, 0x52}; // "CVPR"

// A 512-byte memo: the marker, the prefix, then `payload` and zero padding.
std::vector<std::uint8_t> memo_with(const std::vector<std::uint8_t>& payload, std::uint8_t marker = 0xFF) {
    std::vector<std::uint8_t> m(512, 0);
    m[0] = marker;
    std::copy(kPrefix.begin(), kPrefix.end(), m.begin() + 1);
    std::copy(payload.begin(), payload.end(), m.begin() + 5);
    return m;
}

std::string plugin_returning(const std::string& body, const std::string& prefixes = "[\"43565052\"]") {
    return "fn get_prefixes() { " + prefixes + " } fn process_memo() { " + body + " }";
}

std::string flatten(const std::vector<wire::MemoSection>& sections) {
    std::string out;
    for (const auto& s : sections) {
        out += s.title + "|";
        for (const auto& h : s.headers)
            out += h + ",";
        for (const auto& r : s.rows) {
            out += "/";
            for (const auto& c : r.cells)
                out += c.cellType + ":" + c.value + ";";
        }
        out += "\n";
    }
    return out;
}

class MemoParse : public ::testing::Test {
protected:
    void SetUp() override { replace_plugin_index({}); }
    void TearDown() override { replace_plugin_index({}); }
    Warnings warnings;
};

TEST_F(MemoParse, APaymentRequestMemoBecomesItsSections) {
    Wallet w;
    w.add("cv.payment", "Payment request", fixture("payment_request.rhai"));
    w.add("cv.bytes", "Byte table", fixture("byte_table.rhai"));

    std::vector<std::uint8_t> payload(4 + 8 + 4 + 2 + 64 + 128, 0);
    const std::uint64_t amount = 123456789012;
    for (int i = 0; i < 8; ++i)
        payload[static_cast<std::size_t>(4 + i) - 4] = static_cast<std::uint8_t>(amount >> (8 * i));
    const std::uint32_t due = 1767225600;
    for (int i = 0; i < 4; ++i)
        payload[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(due >> (8 * i));
    payload[12] = 0x39;
    payload[13] = 0x30; // invoice 12345
    const std::string note = "Rent for January";
    std::copy(note.begin(), note.end(), payload.begin() + 14);
    const std::string link = "https://pay.example/inv/12345";
    std::copy(link.begin(), link.end(), payload.begin() + 78);
    // The script memo starts at the prefix: the payload's offsets there are 4 more.
    std::vector<std::uint8_t> memo = memo_with(payload);

    auto sections = parse_memo_with_plugins(memo, w.coin);
    // Plugins run in the order of their names: "Byte table" first.
    EXPECT_EQ(
        flatten(sections),
        "Memo bytes|Offset,Byte,/number:0;string:43;/number:1;string:56;/number:2;string:50;"
        "/number:3;string:52;/number:4;string:14;/number:5;string:1a;/number:6;string:99;/"
        "number:7;string:be;\n"
        "Memo size|Bytes,/number:511;\n"
        "Payment request|Field,Value,/string:Amount (zatoshi);number:123456789012;"
        "/string:Amount;string:1234.56789012 ZEC;/string:Due;date:1767225600;/string:Invoice;number:12345;"
        "/string:Note;string:Rent for January;/string:Link;url:https://pay.example/inv/12345;\n");
    EXPECT_EQ(warnings.take(), std::vector<std::string>{});

    // A memo whose marker is not 0xFF, or a text memo, is nobody's, even with plugins installed.
    EXPECT_TRUE(parse_memo_with_plugins(memo_with(payload, 0xF6), w.coin).empty());
    std::vector<std::uint8_t> text(512, 0);
    std::string words = "Thanks for lunch";
    std::copy(words.begin(), words.end(), text.begin());
    EXPECT_TRUE(parse_memo_with_plugins(text, w.coin).empty());
    // A memo of another prefix runs nothing.
    memo[4] = 0x53;
    EXPECT_TRUE(parse_memo_with_plugins(memo, w.coin).empty());
}

// A receipt memo of the shop plugin: fields written at their offsets in the script's view (after 0xFF).
struct Receipt {
    std::vector<std::uint8_t> m = std::vector<std::uint8_t>(512, 0);
    Receipt(std::uint8_t kind) {
        m[0] = 0xFF;
        const std::uint8_t prefix[] = {0x43, 0x56, 0x52, 0x58};
        std::copy(std::begin(prefix), std::end(prefix), m.begin() + 1);
        m[5] = kind;
        put(1, 4, 777);        // order
        put(5, 4, 1767225600); // time
        put(9, 8, 250000000);  // 2.5 ZEC
    }
    Receipt& put(std::size_t offset, int width, std::uint64_t v) {
        for (int i = 0; i < width; ++i)
            m[1 + 4 + offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        return *this;
    }
    Receipt& text(std::size_t offset, const std::string& t) {
        std::copy(t.begin(), t.end(), m.begin() + static_cast<std::ptrdiff_t>(1 + 4 + offset));
        return *this;
    }
};

TEST_F(MemoParse, TheShopPluginShowsEachKindOfReceipt) {
    Wallet w;
    w.add("cv.shop", "Shop receipts", fixture("shop_receipts.rhai"));
    const std::string common =
        "/string:Order;number:777;/string:Time;date:1767225600;/string:Amount;string:2.50000000 ZEC;";
    struct Case {
        Receipt memo;
        std::string sections;
    } cases[] = {
        {Receipt(1).put(17, 2, 3).text(19, "Coffee beans").text(59, "https://shop.example/r/1"),
         "Sale|Field,Value," + common +
             "/string:Items;number:3;/string:Item;string:Coffee "
             "beans;/string:Receipt;url:https://shop.example/r/1;\n"},
        {Receipt(1).text(59, "http://plain.example"),
         "Sale|Field,Value," + common + "/string:Items;number:0;\n"},
        {Receipt(2).put(17, 4, 776).text(21, "Damaged"),
         "Refund|Field,Value," + common +
             "/string:Refund of order;number:776;/string:Reason;string:Damaged;\n"},
        {Receipt(3).put(17, 1, 9).put(18, 4, 1769904000),
         "Subscription|Field,Value," + common +
             "/string:Period;string:every 9 days;/string:Renews;date:1769904000;\n"},
        {Receipt(3).put(17, 1, 2).text(22, "Beans monthly"),
         "Subscription|Field,Value," + common +
             "/string:Period;string:monthly;/string:Renews;date:0;/string:Plan;string:Beans monthly;\n"},
        {Receipt(4).put(17, 1, 1).text(18, "Keep it up"),
         "Donation to Corner Shop|Field,Value," + common +
             "/string:From;string:anonymous;/string:Message;string:Keep it up;\n"},
        {Receipt(5).put(17, 8, 0x0706050403020100).put(25, 8, 0xFFEEDDCCBBAA0908).put(33, 4, 1),
         "Gift card|Field,Value," + common +
             "/string:Card;string:00010203040506070809aabbccddeeff;/string:Expires;date:1;\n"},
        {Receipt(6).text(17, "Thank you!\n\nSee you soon"),
         "Message from Corner Shop|Line,/string:Thank you!;/string:See you soon;\n"},
        {Receipt(7), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(flatten(parse_memo_with_plugins(c.memo.m, w.coin)), c.sections) << c.sections;
    EXPECT_EQ(warnings.take(), std::vector<std::string>{});
}

TEST_F(MemoParse, ShortMemosAndTheEmptyIndex) {
    Wallet w;
    // Nothing installed: every matching memo rebuilds the index, so a plugin added later is seen.
    EXPECT_TRUE(parse_memo_with_plugins(memo_with({}), w.coin).empty());
    w.add("cv.len", "Length", plugin_returning("[section(\"L\", [], [[cell_number(memo::len())]])]"));
    EXPECT_TRUE(parse_memo_with_plugins({0xFF, 0x43, 0x56, 0x50}, w.coin).empty());
    EXPECT_TRUE(parse_memo_with_plugins({}, w.coin).empty());
    EXPECT_EQ(flatten(parse_memo_with_plugins({0xFF, 0x43, 0x56, 0x50, 0x52}, w.coin)), "L|/number:4;\n");
    EXPECT_EQ(plugin_index_snapshot().size(), 1u);

    // An empty index with a database that cannot be reached fails the call; a short memo never gets there.
    replace_plugin_index({});
    wire::Coin closed = w.coin;
    closed.dbFilepath = w.dir.file("not-open.db");
    EXPECT_TRUE(parse_memo_with_plugins({0xFF, 1, 2}, closed).empty());
    try {
        parse_memo_with_plugins(memo_with({}), closed);
        FAIL() << "no error";
    } catch (const bridge::EngineError& e) {
        EXPECT_STREQ(e.what(), "Database not opened");
    }
}

TEST_F(MemoParse, WhichPluginsRunAndWhatTheyContribute) {
    Wallet w;
    const std::string t_section = "[section(\"T\", [\"A\"], [[cell_number(5)]])]";
    // Rows by name: A.., B.., ... ; disabled and non-memo plugins are not indexed.
    w.add("p1", "A first", plugin_returning(t_section));
    w.add("p2", "B twice listed",
          plugin_returning("[section(\"twice\", [], [])]", "[\"43565052\", \"43565052\"]"));
    w.add("p3", "C bare map", plugin_returning("section(\"bare\", [], [])"));
    w.add("p4", "D int value",
          plugin_returning("[section(\"x\", [], [[#{cell_type: \"number\", value: 5}]])]"));
    w.add("p5", "E no process_memo", "fn get_prefixes() { [\"43565052\"] }");
    w.add("p6", "F with a parameter", "fn get_prefixes() { [\"43565052\"] } fn process_memo(m) { [] }");
    w.add("p7", "G disabled", plugin_returning(t_section), false);
    w.add("p8", "H not memo", plugin_returning(t_section), true, "[\"invoice\", \"Memo\"]");
    w.add("p9", "I arrays", plugin_returning("[[\"arr\", [\"h\"], [[[\"url\", \"u\"]]]]]"));
    w.add("p10", "J empty", plugin_returning("[]"));
    w.add("p11", "K other prefix", plugin_returning(t_section, "[\"11223344\"]"));
    w.add("p12", "L deep",
          plugin_returning("nest(40); []") + " fn nest(n) { if n == 0 { 0 } else { nest(n - 1) } }");
    w.add("p13", "M not so deep",
          plugin_returning("nest(30); [section(\"ok\", [], [])]") +
              " fn nest(n) { if n == 0 { 0 } else { nest(n - 1) } }");
    w.add("p14", "N long string",
          plugin_returning("let s = \"\"; s.pad(70000, \"a\"); [section(s, [], [])]"));
    w.add("p15", "O throws", plugin_returning("throw \"bad memo\";"));
    w.add("p16", "P custom type",
          plugin_returning("[section(\"c\", [\"h\"], [[#{cell_type: \"money\", value: \"1\"}]])]"));
    w.add("p18", "Q huge blob",
          plugin_returning("let b = blob(9223372036854775807); [section(\"b\", [], [])]"));
    w.add("p17", "a small letter", plugin_returning(t_section));

    auto sections = parse_memo_with_plugins(memo_with({1, 2, 3}), w.coin);
    EXPECT_EQ(flatten(sections), "T|A,/number:5;\n"
                                 "twice|\n"
                                 "arr|h,/url:u;\n"
                                 "ok|\n"
                                 "c|h,/money:1;\n"
                                 "T|A,/number:5;\n");
    auto logged = warnings.take();
    ASSERT_EQ(logged.size(), 6u);
    for (const auto& line : logged)
        EXPECT_EQ(line.rfind("Plugin process_memo failed: ", 0), 0u) << line;
    EXPECT_NE(logged[0].find("process_memo"), std::string::npos);
    EXPECT_NE(logged[2].find("Stack overflow"), std::string::npos) << logged[2];
    EXPECT_NE(logged[3].find("string"), std::string::npos) << logged[3];
    EXPECT_NE(logged[4].find("bad memo"), std::string::npos) << logged[4];
}

TEST_F(MemoParse, AScriptThatNoLongerCompilesIsLoggedAndSkipped) {
    Wallet w;
    evict_ast("broken");
    evict_ast("fine");
    replace_plugin_index(
        {{"broken", "fn process_memo() { for x in [1] {} }", {{0x43, 0x56, 0x50, 0x52}}},
         {"fine", plugin_returning("[section(\"fine\", [], [])]"), {{0x43, 0x56, 0x50, 0x52}}}});
    EXPECT_EQ(flatten(parse_memo_with_plugins(memo_with({}), w.coin)), "fine|\n");
    auto logged = warnings.take();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("Failed to compile plugin: Failed to compile plugin 'broken': ", 0), 0u)
        << logged[0];
}

TEST_F(MemoParse, TheBridgeCarriesSectionsAndTheRebuildError) {
    Wallet w;
    w.add("cv.bridge", "Bridge",
          plugin_returning("[section(\"T\", [\"A\"], [[cell_number(5)], [cell_url(\"u\")]])]"));
    const std::vector<std::uint8_t> memo = memo_with({9});
    auto sections =
        test::success<std::vector<wire::MemoSection>>(test::call_async(121, test::Args() << memo << w.coin));
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].title, "T");
    EXPECT_EQ(sections[0].headers, std::vector<std::string>{"A"});
    ASSERT_EQ(sections[0].rows.size(), 2u);
    ASSERT_EQ(sections[0].rows[0].cells.size(), 1u);
    EXPECT_EQ(sections[0].rows[0].cells[0].cellType, "number");
    EXPECT_EQ(sections[0].rows[0].cells[0].value, "5");
    EXPECT_EQ(sections[0].rows[1].cells[0].cellType, "url");

    replace_plugin_index({});
    wire::Coin closed = w.coin;
    closed.dbFilepath = w.dir.file("not-open.db");
    auto [action, text] = test::failure(test::call_async(121, test::Args() << memo << closed));
    EXPECT_EQ(action, 1);
    EXPECT_EQ(text, "Database not opened");
}

TEST(MemoIndex, RebuildKeepsEnabledMemoPluginsWithTheirPrefixes) {
    Warnings warnings;
    Wallet w;
    w.add("i1", "A", plugin_returning("[]", "[\"AABBCCDD\", \"aabbcc\", \"zz112233\", \"01020304\"]"));
    w.add("i2", "B", "fn process_memo() { [] }", true, "[\"other\", \"memo\"]");
    w.add("i3", "C", "let x = ;");
    w.add("i4", "D", plugin_returning("[]"), true, "not json");
    w.add("i5", "E", plugin_returning("[]"), true, "[]");
    refresh_plugin_index(w.coin);
    auto index = plugin_index_snapshot();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].id, "i1");
    EXPECT_EQ(index[0].prefixes, (std::vector<Prefix>{{0xAA, 0xBB, 0xCC, 0xDD}, {1, 2, 3, 4}}));
    EXPECT_EQ(index[1].id, "i2");
    EXPECT_TRUE(index[1].prefixes.empty());
    auto logged = warnings.take();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("Failed to compile plugin 'i3': ", 0), 0u) << logged[0];

    // A rebuild that cannot read the table leaves the index as it was.
    wire::Coin closed = w.coin;
    closed.dbFilepath = w.dir.file("absent.db");
    EXPECT_THROW(refresh_plugin_index(closed), bridge::EngineError);
    EXPECT_EQ(plugin_index_snapshot().size(), 2u);
    replace_plugin_index({});
}

TEST(MemoSections, OnlyTheWholeExpectedShapeIsRead) {
    rhai::Engine e;
    auto sections = [&](const char* script) {
        rhai::Scope s;
        auto got = extract_sections(e.run_ast(s, e.compile(script)));
        std::string out;
        for (const auto& sec : got) {
            out += sec.title + ":" + std::to_string(sec.headers.size()) + ":" +
                   std::to_string(sec.rows.size()) + ";";
        }
        return out;
    };
    EXPECT_EQ(sections("[#{title: \"a\", headers: [\"x\"], rows: [[#{cell_type: \"s\", value: \"v\", extra: "
                       "1}]], more: 2}]"),
              "a:1:1;");
    EXPECT_EQ(sections("[[\"a\", [], []], #{title: \"b\", headers: [], rows: [[], [[\"t\", \"v\"]]]}]"),
              "a:0:0;b:0:2;");
    // As in their JSON form, characters read as strings and an empty BLOB as an empty array.
    EXPECT_EQ(sections("[['c', blob(), [blob(), [['t', \"v\"]]]]]"), "c:0:2;");
    EXPECT_EQ(sections("[[\"a\", blob(1), []]]"), "");
    for (const char* misfit : {
             "#{title: \"a\", headers: [], rows: []}",            // not in an array
             "[#{title: \"a\", headers: [], rows: []}, 5]",       // one bad element spoils all
             "[#{title: 1, headers: [], rows: []}]",              // title not a string
             "[#{title: \"a\", headers: [1], rows: []}]",         // header not a string
             "[#{title: \"a\", rows: []}]",                       // missing key
             "[#{title: \"a\", headers: [], rows: [#{}]}]",       // row not an array
             "[#{title: \"a\", headers: [], rows: [[[\"t\"]]]}]", // cell of one element
             "[[\"a\", [], [], 4]]",                              // section of four elements
             "[#{title: \"a\", headers: [], rows: [[|| 1]]}]",    // no JSON form
             "()",
         })
        EXPECT_EQ(sections(misfit), "") << misfit;
}

} // namespace
