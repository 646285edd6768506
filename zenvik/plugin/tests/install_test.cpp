#include "plugin/archive.h"
#include "plugin/install.h"

#include "bridge/error_chain.h"
#include "bridge_harness.h"
#include "bridge_ops.h"
#include "engine_https_server.h"
#include "plugin/index.h"
#include "plugin/memo_parse.h"
#include "plugin/registry.h"
#include "plugin/rows.h"
#include "plugin/sandbox.h"
#include "plugin/script_cache.h"
#include "temp_dir.h"
#include "zip_builder.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zenvik::plugin {
namespace {

using test::EngineHttpsServer;
using test::ScriptedAnswer;
using test::ZipEntry;

std::string manifest_json(const std::string& id = "org.example.memo",
                          const std::string& types = R"(["memo"])", const std::string& extra = "") {
    return R"({"id":")" + id + R"(","name":"Example","version":"1.0","min_app_version":"0.1","types":)" +
           types + extra + "}";
}

ScriptedAnswer body(std::string bytes, unsigned status = 200) {
    ScriptedAnswer a;
    a.status = status;
    a.body = std::move(bytes);
    return a;
}

struct Failure {
    std::string message;
    std::vector<std::string> causes;
};

class FetchPlugin : public ::testing::Test {
protected:
    EngineHttpsServer server;
    net::HttpsClient client{download_settings(), server.certificate_pem()};

    Failure failure(const std::string& url) {
        try {
            fetch_plugin(url, client);
        } catch (const bridge::ChainedError& e) {
            return {e.message(), e.causes()};
        }
        ADD_FAILURE() << url << " was fetched";
        return {};
    }
};

TEST_F(FetchPlugin, TakesTheManifestAndTheScriptItNamesWhateverTheStatus) {
    server.answer("/default.zip", body(test::make_zip({{"manifest.json", manifest_json()},
                                                       {"main.rhai", "fn get_prefixes() { [] }"},
                                                       {"README.md", "ignored"}})));
    const DownloadedPlugin plugin = fetch_plugin(server.url("/default.zip"), client);
    EXPECT_EQ(plugin.manifest.id, "org.example.memo");
    EXPECT_EQ(plugin.manifest.entry_point, "main.rhai");
    EXPECT_EQ(plugin.script, "fn get_prefixes() { [] }");

    // The entry point is taken by its exact name, a folder included; the status is not looked at.
    server.answer("/nested.zip",
                  body(test::make_zip({{"manifest.json",
                                        manifest_json("n", R"(["other"])", R"(,"entry_point":"src/p.rhai")")},
                                       {"main.rhai", "wrong"},
                                       {"src/p.rhai", "let x = \"é\";"}}),
                       500));
    const DownloadedPlugin nested = fetch_plugin(server.url("/nested.zip"), client);
    EXPECT_EQ(nested.manifest.entry_point, "src/p.rhai");
    EXPECT_EQ(nested.script, "let x = \"é\";");
}

TEST_F(FetchPlugin, EachBrokenArchiveFailsAtItsOwnStep) {
    const std::string big(kMaxEntryBytes + 1, ' ');
    struct Case {
        const char* path;
        std::string bytes;
        std::string message;
        std::string cause; // a part of the first cause, or empty when there is none
    } cases[] = {
        {"/html", "<html><body>404 Not Found</body></html>", "Failed to open plugin archive", "zip"},
        {"/empty", "", "Failed to open plugin archive", "empty"},
        {"/folder", test::make_zip({{"plugin/manifest.json", manifest_json()}, {"main.rhai", ""}}),
         "Archive missing manifest.json \u2014 zip must be flat (no subdirectories)", ""},
        {"/locked",
         test::make_zip({{"manifest.json", manifest_json(), std::string("pw")}, {"main.rhai", ""}}),
         "Archive missing manifest.json \u2014 zip must be flat (no subdirectories)", ""},
        {"/bad-json", test::make_zip({{"manifest.json", "{\"id\": \"x\",}"}, {"main.rhai", ""}}),
         "Failed to parse manifest.json from archive", "parse error"},
        {"/twice", test::make_zip({{"manifest.json", manifest_json("a", R"(["memo"])", R"(,"id":"b")")}}),
         "Failed to parse manifest.json from archive", "duplicate field `id`"},
        {"/number",
         test::make_zip({{"manifest.json",
                          R"({"id":"a","name":"n","version":2,"min_app_version":"0","types":["memo"]})"}}),
         "Failed to parse manifest.json from archive", "invalid type: integer `2`"},
        {"/huge-manifest", test::make_zip({{"manifest.json", manifest_json() + big}, {"main.rhai", ""}}),
         "Failed to parse manifest.json from archive", "larger than 1048576 bytes"},
        {"/bad-id", test::make_zip({{"manifest.json", manifest_json("../evil")}, {"main.rhai", ""}}),
         "Invalid plugin id: ../evil", ""},
        {"/empty-id", test::make_zip({{"manifest.json", manifest_json("")}, {"main.rhai", ""}}),
         "Invalid plugin id: ", ""},
        {"/no-types", test::make_zip({{"manifest.json", manifest_json("a", "[]")}, {"main.rhai", ""}}),
         "Plugin must support at least one type", ""},
        {"/no-script", test::make_zip({{"manifest.json", manifest_json()}, {"Main.rhai", ""}}),
         "Archive missing main.rhai", ""},
        {"/named-missing",
         test::make_zip({{"manifest.json", manifest_json("a", R"(["memo"])", R"(,"entry_point":"x/y.rhai")")},
                         {"y.rhai", ""}}),
         "Archive missing x/y.rhai", ""},
        {"/latin1", test::make_zip({{"manifest.json", manifest_json()}, {"main.rhai", "let s = \"\xE9\";"}}),
         "Failed to read script from archive", "UTF-8"},
        {"/huge-script", test::make_zip({{"manifest.json", manifest_json()}, {"main.rhai", big}}),
         "Failed to read script from archive", "larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        server.answer(c.path, body(c.bytes));
        const Failure f = failure(server.url(c.path));
        EXPECT_EQ(f.message, c.message) << c.path;
        if (c.cause.empty()) {
            EXPECT_TRUE(f.causes.empty()) << c.path;
        } else {
            ASSERT_FALSE(f.causes.empty()) << c.path;
            EXPECT_NE(f.causes[0].find(c.cause), std::string::npos) << c.path << ": " << f.causes[0];
        }
    }
}

TEST_F(FetchPlugin, AnArchiveOverTenMebibytesFailsWhereTheBodyIsRead) {
    const std::string at_limit = std::string(kMaxArchiveBytes, 'z');
    server.answer("/at-limit", body(at_limit));
    // Exactly the limit is read, and then is no zip archive.
    EXPECT_EQ(failure(server.url("/at-limit")).message, "Failed to open plugin archive");
    for (bool chunked : {false, true}) {
        ScriptedAnswer over = body(at_limit + "z");
        over.chunked = chunked;
        server.answer("/over", over);
        const Failure f = failure(server.url("/over"));
        EXPECT_EQ(f.message, "Failed to read plugin archive");
        ASSERT_FALSE(f.causes.empty());
        EXPECT_NE(f.causes[0].find("10485760"), std::string::npos) << f.causes[0];
    }
}

TEST_F(FetchPlugin, OnlyHttpsIsFetchedAndARedirectMustStayHttps) {
    EngineHttpsServer plain(EngineHttpsServer::Mode::http);
    plain.answer("/p.zip", body(test::make_zip({{"manifest.json", manifest_json()}, {"main.rhai", ""}})));
    for (const std::string& url : {plain.url("/p.zip"), std::string("ftp://127.0.0.1/p.zip"),
                                   std::string("https//127.0.0.1/p.zip"), std::string("")})
        EXPECT_EQ(failure(url).message, "Failed to download plugin") << url;
    ScriptedAnswer down;
    down.status = 302;
    down.headers = {{"Location", plain.url("/p.zip")}};
    server.answer("/moved", down);
    EXPECT_EQ(failure(server.url("/moved")).message, "Failed to download plugin");
    EXPECT_EQ(plain.connections(), 0);

    // A server whose certificate no trusted root signed.
    const net::HttpsClient public_roots_only(download_settings());
    try {
        fetch_plugin(server.url("/moved"), public_roots_only);
        ADD_FAILURE() << "an untrusted server was used";
    } catch (const bridge::ChainedError& e) {
        EXPECT_EQ(e.message(), "Failed to download plugin");
        EXPECT_NE(std::string(e.what()).find("\n\nCaused by:\n    TLS handshake"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(server.requests("/moved"), 1);
}

using Strings = std::vector<std::string>;

std::string plugin_zip(const std::string& manifest, const std::string& script) {
    return test::make_zip({{"manifest.json", manifest}, {"main.rhai", script}});
}

std::string script_with_prefixes(const std::string& array) {
    return "fn get_prefixes() { " + array + " }\nfn process_memo(memo) { [] }";
}

class InstallPlugin : public ::testing::Test {
protected:
    test::TempDir dir;
    wire::Coin c =
        api::coin::coin_open_database(api::coin::coin_new(std::nullopt), dir.file("wallet.db"), std::nullopt);
    EngineHttpsServer server;
    net::HttpsClient client{download_settings(), server.certificate_pem()};

    void SetUp() override {
        replace_plugin_index({});
        for (const char* id : {"org.example.memo", "other.types", "broken"})
            evict_ast(id);
    }
    void TearDown() override { api::coin::close_pool(c.dbFilepath); }

    wire::PluginInfo install(const std::string& path, const std::string& zip) {
        server.answer(path, body(zip));
        return install_plugin(server.url(path), c, client);
    }
    std::optional<PluginRow> stored(const std::string& id) {
        return db::get_plugin(*plugin_connection(c), id);
    }
    // What the cache answers for an id: the script given now is compiled only when nothing is cached.
    Strings cached_prefixes(const std::string& id, const std::string& script_if_not_cached) {
        return discover_prefixes(create_sandboxed_engine(), compile_plugin(id, script_if_not_cached));
    }
};

TEST_F(InstallPlugin, APluginInstalledFromTheServerParsesAFullMemo) {
    std::ifstream in(std::string(ZENVIK_MEMO_PLUGIN_FIXTURES) + "/payment_request.rhai", std::ios::binary);
    ASSERT_TRUE(in) << "missing fixture";
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const wire::PluginInfo info = install(
        "/payment.zip",
        plugin_zip(R"({"id":"org.example.memo","name":"Payment request","version":"1","min_app_version":"0",)"
                   R"("types":["memo"]})",
                   script));
    EXPECT_EQ(info.prefixes, Strings{"43565052"});

    // 0xFF, "CVPR", 1.5 ZEC, a due date, invoice 7, a note; zero padded to the full 512 bytes.
    std::vector<std::uint8_t> memo(512, 0);
    memo[0] = 0xFF;
    const std::string prefix = "CVPR";
    std::copy(prefix.begin(), prefix.end(), memo.begin() + 1);
    const std::uint64_t amount = 150000000;
    for (int i = 0; i < 8; ++i)
        memo[static_cast<std::size_t>(5 + i)] = static_cast<std::uint8_t>(amount >> (8 * i));
    const std::uint32_t due = 1767225600;
    for (int i = 0; i < 4; ++i)
        memo[static_cast<std::size_t>(13 + i)] = static_cast<std::uint8_t>(due >> (8 * i));
    memo[17] = 7;
    const std::string note = "Lunch";
    std::copy(note.begin(), note.end(), memo.begin() + 19);

    // The parse starts from an empty index, as after a restart: it rebuilds it from the stored row.
    replace_plugin_index({});
    const auto sections = parse_memo_with_plugins(memo, c);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].title, "Payment request");
    EXPECT_EQ(sections[0].headers, (Strings{"Field", "Value"}));
    std::vector<std::pair<std::string, std::string>> cells;
    for (const auto& r : sections[0].rows)
        for (const auto& cell : r.cells)
            cells.emplace_back(cell.cellType, cell.value);
    EXPECT_EQ(cells, (std::vector<std::pair<std::string, std::string>>{{"string", "Amount (zatoshi)"},
                                                                       {"number", "150000000"},
                                                                       {"string", "Amount"},
                                                                       {"string", "1.50000000 ZEC"},
                                                                       {"string", "Due"},
                                                                       {"date", "1767225600"},
                                                                       {"string", "Invoice"},
                                                                       {"number", "7"},
                                                                       {"string", "Note"},
                                                                       {"string", "Lunch"}}));
}

TEST_F(InstallPlugin, StoresTheRowReturnsItsInfoAndEntersTheIndex) {
    const std::string script = script_with_prefixes(
        R"(["ABCDEF01", "abcdef", "abc", "zzzzzzzz", "00000000", "0102030405", "ABCDEF01"])");
    const std::string manifest =
        R"({"id":"org.example.memo","name":"Example","version":"1.0","author":null,)"
        R"("min_app_version":"0.1","types":["memo","x","memo"],"homepage":"ignored"})";
    const wire::PluginInfo info = install("/p.zip", plugin_zip(manifest, script));
    EXPECT_EQ(info.id, "org.example.memo");
    EXPECT_EQ(info.name, "Example");
    EXPECT_EQ(info.version, "1.0");
    EXPECT_FALSE(info.author);
    EXPECT_FALSE(info.description);
    EXPECT_TRUE(info.enabled);
    EXPECT_EQ(info.types, (Strings{"memo", "x", "memo"}));
    EXPECT_EQ(info.prefixes, (Strings{"abcdef01", "00000000", "abcdef01"}));

    const auto row = stored("org.example.memo");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, "Example");
    EXPECT_EQ(row->min_app_version, "0.1");
    EXPECT_EQ(row->types, R"(["memo","x","memo"])");
    EXPECT_TRUE(row->enabled);
    EXPECT_EQ(row->install_dir, "");
    EXPECT_EQ(row->script, script);
    EXPECT_EQ(row->manifest_json,
              R"({"id":"org.example.memo","name":"Example","version":"1.0","author":null,)"
              R"("description":null,"min_app_version":"0.1","types":["memo","x","memo"],)"
              R"("entry_point":"main.rhai"})");

    const auto index = plugin_index_snapshot();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].id, "org.example.memo");
    EXPECT_EQ(index[0].script, script);
    EXPECT_EQ(index[0].prefixes.size(), 3u);
    // Nothing but the row is written: the database is the folder's only new file.
    Strings files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files.push_back(entry.path().filename().string());
    for (const auto& f : files)
        EXPECT_EQ(f.rfind("wallet.db", 0), 0u) << f;
}

TEST_F(InstallPlugin, ReinstallingAnIdReplacesItsRowEnablesItAndCompilesTheNewScript) {
    const std::string manifest =
        R"({"id":"org.example.memo","name":"Example","version":"1","min_app_version":"0","types":["memo"]})";
    install("/v1.zip", plugin_zip(manifest, script_with_prefixes(R"(["11111111"])")));
    set_plugin_enabled(c, "org.example.memo", false);
    // A compiled script cached under the id now must give way to the new one.
    compile_plugin("org.example.memo", script_with_prefixes(R"(["33333333"])"));

    std::string v2 = manifest;
    v2.replace(v2.find(R"("version":"1")"), 13, R"("version":"2")");
    const wire::PluginInfo info = install("/v2.zip", plugin_zip(v2, script_with_prefixes(R"(["22222222"])")));
    EXPECT_EQ(info.prefixes, Strings{"22222222"});
    const auto row = stored("org.example.memo");
    EXPECT_EQ(row->version, "2");
    EXPECT_TRUE(row->enabled);
    EXPECT_EQ(cached_prefixes("org.example.memo", "fn get_prefixes() { [] }"), Strings{"22222222"});
    ASSERT_EQ(plugin_index_snapshot().size(), 1u);
    EXPECT_EQ(plugin_index_snapshot()[0].prefixes, (std::vector<Prefix>{{0x22, 0x22, 0x22, 0x22}}));
    EXPECT_EQ(list_plugins(c).size(), 1u);
}

TEST_F(InstallPlugin, APluginOfOtherTypesOrWithoutUsablePrefixesInstallsWithNone) {
    const wire::PluginInfo other = install(
        "/other.zip",
        plugin_zip(
            R"({"id":"other.types","name":"O","version":"1","min_app_version":"0","types":["invoice"]})",
            script_with_prefixes(R"(["11111111"])")));
    EXPECT_TRUE(other.prefixes.empty());
    EXPECT_TRUE(stored("other.types"));
    EXPECT_TRUE(plugin_index_snapshot().empty());

    for (const std::string& script :
         {std::string("fn process_memo(memo) { [] }"), script_with_prefixes("\"11111111\""),
          script_with_prefixes(R"(["abc", "0102"])"), std::string("fn get_prefixes() { throw \"no\"; }")}) {
        const wire::PluginInfo memo = install(
            "/memo.zip",
            plugin_zip(
                R"({"id":"org.example.memo","name":"M","version":"1","min_app_version":"0","types":["memo"]})",
                script));
        EXPECT_TRUE(memo.prefixes.empty()) << script;
        ASSERT_EQ(plugin_index_snapshot().size(), 1u) << script;
        EXPECT_TRUE(plugin_index_snapshot()[0].prefixes.empty());
    }
}

TEST_F(InstallPlugin, AScriptThatDoesNotCompileStoresNothing) {
    try {
        install(
            "/broken.zip",
            plugin_zip(R"({"id":"broken","name":"B","version":"1","min_app_version":"0","types":["memo"]})",
                       "fn get_prefixes( {"));
        ADD_FAILURE() << "installed";
    } catch (const bridge::EngineError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Failed to compile plugin 'broken': ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(stored("broken"));
    EXPECT_TRUE(plugin_index_snapshot().empty());
}

TEST_F(InstallPlugin, AFailedRowWriteLeavesTheTableAndTheCacheAsTheyWere) {
    const std::string manifest =
        R"({"id":"org.example.memo","name":"Example","version":"1","min_app_version":"0","types":["memo"]})";
    install("/v1.zip", plugin_zip(manifest, script_with_prefixes(R"(["11111111"])")));
    plugin_connection(c)->exec("CREATE TRIGGER refuse BEFORE INSERT ON plugins BEGIN SELECT RAISE(ABORT, "
                               "'the disk is full'); END");
    try {
        install("/v2.zip", plugin_zip(manifest, script_with_prefixes(R"(["22222222"])")));
        ADD_FAILURE() << "installed";
    } catch (const bridge::EngineError& e) {
        EXPECT_STREQ(e.what(), "the disk is full");
    }
    EXPECT_EQ(stored("org.example.memo")->script, script_with_prefixes(R"(["11111111"])"));
    // The new script's compiled form is gone: the id compiles from what it is given next (the table's).
    EXPECT_EQ(cached_prefixes("org.example.memo", stored("org.example.memo")->script), Strings{"11111111"});
    ASSERT_EQ(plugin_index_snapshot().size(), 1u);
    EXPECT_EQ(plugin_index_snapshot()[0].prefixes, (std::vector<Prefix>{{0x11, 0x11, 0x11, 0x11}}));

    // Without a database the compiled form goes the same way.
    wire::Coin closed = c;
    closed.dbFilepath = dir.file("never-opened.db");
    server.answer("/v3.zip", body(plugin_zip(manifest, script_with_prefixes(R"(["33333333"])"))));
    try {
        install_plugin(server.url("/v3.zip"), closed, client);
        ADD_FAILURE() << "installed";
    } catch (const bridge::EngineError& e) {
        EXPECT_STREQ(e.what(), "Database not opened");
    }
    EXPECT_EQ(cached_prefixes("org.example.memo", script_with_prefixes(R"(["44444444"])")),
              Strings{"44444444"});
}

TEST_F(InstallPlugin, TheAwaitedInstallationDownloadsOnTheExecutorThatAwaitsIt) {
    server.answer("/p.zip", body(plugin_zip(R"({"id":"org.example.memo","name":"P","version":"1",)"
                                            R"("min_app_version":"0","types":["memo"]})",
                                            script_with_prefixes(R"(["0000ABCD"])"))));
    boost::asio::io_context io;
    std::optional<wire::PluginInfo> info;
    boost::asio::co_spawn(io, install_plugin_async(server.url("/p.zip"), c, client),
                          [&](std::exception_ptr e, wire::PluginInfo result) {
                              if (!e)
                                  info = std::move(result);
                          });
    io.run();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->prefixes, Strings{"0000abcd"});
    EXPECT_TRUE(stored("org.example.memo"));

    // Its failures carry the same messages as the blocking installation's.
    boost::asio::io_context again;
    std::string error;
    boost::asio::co_spawn(again, install_plugin_async("http://127.0.0.1:1/p.zip", c, client),
                          [&](std::exception_ptr e, wire::PluginInfo) {
                              try {
                                  if (e)
                                      std::rethrow_exception(e);
                              } catch (const bridge::ChainedError& chained) {
                                  error = chained.message();
                              }
                          });
    again.run();
    EXPECT_EQ(error, "Failed to download plugin");
}

TEST_F(InstallPlugin, OverTheBridgeAPlainHttpUrlFailsBeforeAnyRequest) {
    EngineHttpsServer plain(EngineHttpsServer::Mode::http);
    plain.answer("/p.zip",
                 body(plugin_zip(
                     R"({"id":"p","name":"P","version":"1","min_app_version":"0","types":["memo"]})", "")));
    const auto [action, text] = test::failure(test::call_async(93, test::Args() << plain.url("/p.zip") << c));
    EXPECT_EQ(action, 1);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Failed to download plugin");
    EXPECT_NE(text.find("\n\nCaused by:\n    Not an https URL: " + plain.url("/p.zip")), std::string::npos)
        << text;
    EXPECT_EQ(plain.connections(), 0);
    EXPECT_EQ(plain.requests(), 0);

    // The bridge's installation trusts only the public roots, so the test server is refused.
    server.answer("/p.zip",
                  body(plugin_zip(
                      R"({"id":"p","name":"P","version":"1","min_app_version":"0","types":["memo"]})", "")));
    const auto [action2, text2] =
        test::failure(test::call_async(93, test::Args() << server.url("/p.zip") << c));
    EXPECT_EQ(action2, 1);
    EXPECT_EQ(text2.substr(0, text2.find('\n')), "Failed to download plugin");
    EXPECT_FALSE(stored("p"));
}

} // namespace
} // namespace zenvik::plugin
