#include "plugin/index.h"
#include "plugin/registry.h"
#include "plugin/rows.h"
#include "plugin/sandbox.h"
#include "plugin/script_cache.h"

#include "bridge_harness.h"
#include "bridge_ops.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zenvik::plugin {
namespace {

using Strings = std::vector<std::string>;

std::string prefixes_script(const std::string& array) {
    return "fn get_prefixes() { " + array + " }\nfn process_memo(memo) { [] }";
}

PluginRow row(const std::string& id, const std::string& name, const std::string& types,
              const std::string& script, bool enabled = true) {
    PluginRow r;
    r.id = id;
    r.name = name;
    r.version = "1." + id;
    r.min_app_version = "0";
    r.types = types;
    r.enabled = enabled;
    r.script = script;
    r.manifest_json = "{}";
    return r;
}

// The prefixes a compiled script gives: tells which script the cache holds under an id.
Strings cached_prefixes(const std::string& id, const std::string& script_if_not_cached) {
    return discover_prefixes(create_sandboxed_engine(), compile_plugin(id, script_if_not_cached));
}

Strings index_ids() {
    Strings ids;
    for (const auto& e : plugin_index_snapshot())
        ids.push_back(e.id);
    return ids;
}

class PluginRegistry : public ::testing::Test {
protected:
    test::TempDir dir;
    wire::Coin c =
        api::coin::coin_open_database(api::coin::coin_new(std::nullopt), dir.file("wallet.db"), std::nullopt);

    void SetUp() override {
        replace_plugin_index({});
        for (const char* id : {"b", "a", "e", "x", "g", "n", "bad", "m"})
            evict_ast(id);
    }
    void TearDown() override { api::coin::close_pool(c.dbFilepath); }
    void write(const PluginRow& r) {
        auto conn = plugin_connection(c);
        db::write_plugin(*conn, r);
    }
};

TEST_F(PluginRegistry, AnEmptyTableListsNothingAndRebuildsAnEmptyIndex) {
    replace_plugin_index({{"stale", "", {}}});
    EXPECT_TRUE(list_plugins(c).empty());
    refresh_plugin_index(c);
    EXPECT_TRUE(plugin_index_snapshot().empty());
}

TEST_F(PluginRegistry, ListingShowsEveryDecodablePluginWhileTheIndexTakesEnabledMemoParsersOnly) {
    write(row("b", "Beta", R"(["memo"])",
              prefixes_script(R"(["ABCDEF01", "abc", "zzzzzzzz", "0102030405", 7])")));
    write(row("a", "alpha", R"(["Memo"])", prefixes_script(R"(["00000001"])")));
    write(row("e", "Empty", "[]", prefixes_script(R"(["00000002"])")));
    write(row("x", "Broken", "not json", prefixes_script(R"(["00000003"])")));
    write(row("g", "Gamma", R"(["memo"])", prefixes_script(R"(["00000004"])"), false));
    write(row("n", "NoFn", R"(["memo"])", "fn process_memo(memo) { [] }"));
    write(row("bad", "Bad", R"(["memo"])", "fn get_prefixes( {"));
    write(row("m", "Mixed", R"(["x", "memo"])", prefixes_script(R"(["0A0B0C0D", "0a0b0c0d"])")));

    const auto listed = list_plugins(c);
    Strings names;
    for (const auto& info : listed)
        names.push_back(info.name);
    // By the bytes of the name: capitals first; the row whose types do not decode is missing.
    EXPECT_EQ(names, (Strings{"Bad", "Beta", "Empty", "Gamma", "Mixed", "NoFn", "alpha"}));
    auto info = [&](const std::string& id) {
        for (const auto& i : listed)
            if (i.id == id)
                return i;
        throw std::runtime_error("not listed: " + id);
    };
    EXPECT_EQ(info("b").prefixes, (Strings{"ABCDEF01", "abc", "zzzzzzzz", "0102030405"}));
    EXPECT_EQ(info("b").version, "1.b");
    EXPECT_EQ(info("a").types, Strings{"Memo"});
    EXPECT_EQ(info("a").prefixes, Strings{"00000001"});
    EXPECT_TRUE(info("e").types.empty());
    EXPECT_FALSE(info("g").enabled);
    EXPECT_EQ(info("g").prefixes, Strings{"00000004"});
    EXPECT_TRUE(info("n").prefixes.empty());
    EXPECT_TRUE(info("bad").prefixes.empty());
    EXPECT_EQ(info("m").types, (Strings{"x", "memo"}));

    refresh_plugin_index(c);
    const auto index = plugin_index_snapshot();
    EXPECT_EQ(index_ids(), (Strings{"b", "m", "n"}));
    EXPECT_EQ(index[0].prefixes, (std::vector<Prefix>{{0xAB, 0xCD, 0xEF, 0x01}}));
    EXPECT_EQ(index[0].script, prefixes_script(R"(["ABCDEF01", "abc", "zzzzzzzz", "0102030405", 7])"));
    EXPECT_EQ(index[1].prefixes, (std::vector<Prefix>{{0x0A, 0x0B, 0x0C, 0x0D}, {0x0A, 0x0B, 0x0C, 0x0D}}));
    EXPECT_TRUE(index[2].prefixes.empty());
}

TEST_F(PluginRegistry, DisablingDropsTheCompiledScriptAndEnablingReusesACachedOne) {
    write(row("b", "Beta", R"(["memo"])", prefixes_script(R"(["11111111"])")));
    refresh_plugin_index(c);
    ASSERT_EQ(index_ids(), Strings{"b"});

    set_plugin_enabled(c, "b", false);
    EXPECT_TRUE(index_ids().empty());
    EXPECT_FALSE(db::get_plugin(*plugin_connection(c), "b")->enabled);
    // Evicted: the id compiles from the text given now.
    EXPECT_EQ(cached_prefixes("b", prefixes_script(R"(["22222222"])")), Strings{"22222222"});

    // Enabling evicts nothing: the compiled script cached just now answers, not the row's text.
    set_plugin_enabled(c, "b", true);
    ASSERT_EQ(plugin_index_snapshot().size(), 1u);
    EXPECT_EQ(plugin_index_snapshot()[0].prefixes, (std::vector<Prefix>{{0x22, 0x22, 0x22, 0x22}}));
    EXPECT_TRUE(db::get_plugin(*plugin_connection(c), "b")->enabled);

    // An unknown id changes no row and still rebuilds the index.
    replace_plugin_index({});
    set_plugin_enabled(c, "unknown", false);
    EXPECT_EQ(index_ids(), Strings{"b"});
}

TEST_F(PluginRegistry, RemovalDeletesTheRowItsFolderAndItsCompiledScript) {
    const std::string folder = dir.file("plugins/plugin-files");
    std::filesystem::create_directories(folder + "/inner");
    std::ofstream(folder + "/inner/data.txt") << "x";
    PluginRow with_files = row("b", "Beta", R"(["memo"])", prefixes_script(R"(["11111111"])"));
    with_files.install_dir = folder;
    write(with_files);
    write(row("a", "Alpha", R"(["memo"])", prefixes_script(R"(["33333333"])")));
    refresh_plugin_index(c);
    ASSERT_EQ(index_ids(), (Strings{"a", "b"}));

    remove_plugin(c, "b");
    EXPECT_FALSE(db::get_plugin(*plugin_connection(c), "b"));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(index_ids(), Strings{"a"});
    EXPECT_EQ(cached_prefixes("b", prefixes_script(R"(["44444444"])")), Strings{"44444444"});

    // A plugin without files touches none; an unknown id succeeds and rebuilds.
    std::ofstream(dir.file("keep.txt")) << "keep";
    remove_plugin(c, "a");
    replace_plugin_index({{"stale", "", {}}});
    remove_plugin(c, "unknown");
    EXPECT_TRUE(plugin_index_snapshot().empty());
    EXPECT_TRUE(std::filesystem::exists(dir.file("keep.txt")));
    EXPECT_TRUE(std::filesystem::exists(c.dbFilepath));
}

TEST_F(PluginRegistry, ARelativeFolderInARowIsNeverDeleted) {
    // The folder is named relative to the working directory of the process: not ours to delete.
    // Back to the first working directory whatever fails, so that later tests do not run in this folder.
    struct Restore {
        std::filesystem::path cwd = std::filesystem::current_path();
        ~Restore() { std::filesystem::current_path(cwd); }
    } restore;
    std::filesystem::current_path(dir.path());
    std::filesystem::create_directories("relative/inner");
    PluginRow r = row("b", "Beta", R"(["other"])", "");
    r.install_dir = "relative";
    write(r);
    remove_plugin(c, "b");
    EXPECT_TRUE(std::filesystem::exists(dir.file("relative/inner")));
}

TEST_F(PluginRegistry, AFolderOutsideThePluginsFolderIsNeverDeleted) {
    namespace fs = std::filesystem;
    fs::create_directories(dir.file("plugins"));
    fs::create_directories(dir.file("elsewhere/inner"));
    fs::create_symlink(dir.file("elsewhere"), dir.file("plugins/link"));
    fs::create_directories(dir.file("beside/inner"));
    std::ofstream(dir.file("plugins/kept.txt")) << "kept";
    for (const std::string& named : {dir.file("beside"), dir.file("plugins"), dir.file("plugins/"),
                                     dir.file("plugins/../beside"), dir.file("plugins/link"),
                                     dir.file("plugins/link/inner"), std::string("/")}) {
        SCOPED_TRACE(named);
        PluginRow r = row("b", "Beta", R"(["other"])", "");
        r.install_dir = named;
        write(r);
        remove_plugin(c, "b");
        EXPECT_FALSE(db::get_plugin(*plugin_connection(c), "b")) << "the row goes all the same";
        EXPECT_TRUE(fs::exists(dir.file("beside/inner")));
        EXPECT_TRUE(fs::exists(dir.file("elsewhere/inner")));
        EXPECT_TRUE(fs::exists(dir.file("plugins/kept.txt")));
        EXPECT_TRUE(fs::exists(c.dbFilepath));
    }
}

TEST_F(PluginRegistry, WithoutAnOpenDatabaseEachOperationFailsAndTheIndexStays) {
    wire::Coin closed = c;
    closed.dbFilepath = dir.file("never-opened.db");
    replace_plugin_index({{"kept", "", {}}});
    for (const auto& op : std::vector<std::function<void()>>{
             [&] { list_plugins(closed); }, [&] { set_plugin_enabled(closed, "x", true); },
             [&] { remove_plugin(closed, "x"); }, [&] { refresh_plugin_index(closed); }}) {
        try {
            op();
            ADD_FAILURE() << "succeeded without a database";
        } catch (const bridge::EngineError& e) {
            EXPECT_STREQ(e.what(), "Database not opened");
        }
    }
    EXPECT_EQ(index_ids(), Strings{"kept"});
}

TEST_F(PluginRegistry, TheBridgeRunsTheRegistryOperations) {
    write(row("b", "Beta", R"(["memo","x"])", prefixes_script(R"(["ABCDEF01"])")));
    PluginRow other = row("a", "Alpha", R"(["other"])", "");
    other.author = "someone";
    write(other);

    // Start-up does nothing: the index fills on its first rebuild.
    replace_plugin_index({{"kept", "", {}}});
    test::success_void(test::call_sync(90));
    EXPECT_EQ(index_ids(), Strings{"kept"});
    const auto listed =
        test::success<std::vector<wire::PluginInfo>>(test::call_async(113, test::Args() << c));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, "a");
    EXPECT_EQ(listed[0].author, "someone");
    EXPECT_FALSE(listed[0].description);
    EXPECT_EQ(listed[1].types, (Strings{"memo", "x"}));
    EXPECT_EQ(listed[1].prefixes, Strings{"ABCDEF01"});

    test::success_void(test::call_async(149, test::Args() << std::string("b") << false << c));
    EXPECT_FALSE(db::get_plugin(*plugin_connection(c), "b")->enabled);
    test::success_void(test::call_async(131, test::Args() << std::string("a") << c));
    EXPECT_FALSE(db::get_plugin(*plugin_connection(c), "a"));

    wire::Coin closed = c;
    closed.dbFilepath = dir.file("never-opened.db");
    EXPECT_EQ(test::failure(test::call_async(113, test::Args() << closed)),
              (std::pair<int, std::string>{1, "Database not opened"}));
}

} // namespace
} // namespace zenvik::plugin
