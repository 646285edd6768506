#include "plugin/sandbox.h"
#include "plugin/script_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zenvik::plugin;

std::vector<std::string> prefixes_of(const std::string& id, const std::string& script) {
    rhai::Engine e = create_sandboxed_engine();
    return discover_prefixes(e, compile_plugin(id, script));
}

std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const zenvik::bridge::EngineError& e) {
        return e.what();
    }
    return "no error";
}

// A parse that read the old script and was still compiling it when an installation replaced the plugin
// (or a removal dropped it) must not leave the old script in the cache.
TEST(CompilePlugin, ACompilationOverTakenByAnInstallationOrARemovalCachesNothing) {
    const std::string old_script = "fn get_prefixes() { [\"0a0a0a0a\"] }";
    const std::string new_script = "fn get_prefixes() { [\"0b0b0b0b\"] }";
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        std::vector<std::string> then;
    } cases[] = {
        {"installed", [&] { compile_and_replace("cache.race", new_script); }, {"0b0b0b0b"}},
        // Nothing cached: the next compilation reads the text it is given.
        {"removed", [] { evict_ast("cache.race"); }, {"0c0c0c0c"}},
    };
    for (const auto& c : cases) {
        evict_ast("cache.race");
        detail::set_after_miss_hook([&] {
            detail::set_after_miss_hook({});
            c.meanwhile();
        });
        // The overtaken compilation still answers with what it compiled.
        EXPECT_EQ(prefixes_of("cache.race", old_script), std::vector<std::string>{"0a0a0a0a"}) << c.name;
        EXPECT_EQ(prefixes_of("cache.race", "fn get_prefixes() { [\"0c0c0c0c\"] }"), c.then) << c.name;
    }
    detail::set_after_miss_hook({});
    evict_ast("cache.race");

    // An installation replaces what an earlier parse cached, and a failed one leaves the id uncached.
    EXPECT_EQ(prefixes_of("cache.race", old_script), std::vector<std::string>{"0a0a0a0a"});
    compile_and_replace("cache.race", new_script);
    EXPECT_EQ(prefixes_of("cache.race", "not parsed"), std::vector<std::string>{"0b0b0b0b"});
    EXPECT_THROW(compile_and_replace("cache.race", "let x = ;"), zenvik::bridge::EngineError);
    EXPECT_EQ(prefixes_of("cache.race", old_script), std::vector<std::string>{"0a0a0a0a"});
    evict_ast("cache.race");
}

TEST(CompilePlugin, TheCacheAnswersByIdUntilEvicted) {
    evict_ast("cache.one");
    EXPECT_EQ(prefixes_of("cache.one", "fn get_prefixes() { [\"aabbccdd\"] }"),
              std::vector<std::string>{"aabbccdd"});
    // Cached: the new text is not even parsed.
    EXPECT_EQ(prefixes_of("cache.one", "this does not parse"), std::vector<std::string>{"aabbccdd"});
    evict_ast("cache.one");
    EXPECT_EQ(prefixes_of("cache.one", "fn get_prefixes() { [\"01020304\"] }"),
              std::vector<std::string>{"01020304"});
    evict_ast("cache.one");
    evict_ast("never.cached");

    // A failed compilation names the plugin and the parse error, and caches nothing.
    std::string err = error_of([] { compile_plugin("cache.bad", "let x = ;"); });
    EXPECT_EQ(err.rfind("Failed to compile plugin 'cache.bad': ", 0), 0u) << err;
    EXPECT_NE(err.find("line 1"), std::string::npos) << err;
    EXPECT_EQ(prefixes_of("cache.bad", "fn get_prefixes() { [] }"), std::vector<std::string>{});
    evict_ast("cache.bad");
    for (const char* refused : {"for i in [1] {}", "eval(\"1\")", "import \"x\" as y;"})
        EXPECT_EQ(error_of([&] {
                      compile_plugin("cache.refused", refused);
                  }).rfind("Failed to compile plugin 'cache.refused': ", 0),
                  0u)
            << refused;
}

TEST(DiscoverPrefixes, ReturnsTheStringsOfTheArrayOrFails) {
    struct Case {
        const char* script;
        std::vector<std::string> prefixes;
        bool fails;
    } cases[] = {
        {"fn get_prefixes() { [\"AABBCCDD\", \"0x\", 5, \"a1b2c3d4\", #{}] }",
         {"AABBCCDD", "0x", "a1b2c3d4"},
         false},
        {"fn get_prefixes() { \"aabbccdd\" }", {}, false},
        {"fn get_prefixes() { #{a: \"aabbccdd\"} }", {}, false},
        {"fn get_prefixes() { }", {}, false},
        {"fn get_prefixes() { [\"aabbccdd\", || 1] }", {}, false}, // no JSON form at all
        {"let p = \"aa\" + \"bbccdd\"; fn get_prefixes() { [\"aabbccdd\"] }", {"aabbccdd"}, false},
        {"", {}, true},
        {"fn get_prefixes(x) { [\"aabbccdd\"] }", {}, true},
        {"throw \"top\"; fn get_prefixes() { [\"aabbccdd\"] }", {}, true},
        {"fn get_prefixes() { get_prefixes() }", {}, true},
        {"fn get_prefixes() { len() }", {}, true},
    };
    for (const auto& c : cases) {
        evict_ast("discover");
        if (c.fails) {
            std::string err = error_of([&] { prefixes_of("discover", c.script); });
            EXPECT_EQ(err.rfind("get_prefixes() failed: ", 0), 0u) << c.script << ": " << err;
        } else {
            EXPECT_EQ(prefixes_of("discover", c.script), c.prefixes) << c.script;
        }
    }
    evict_ast("discover");
}

TEST(NormalizePrefixes, KeepsExactlyTheFourByteHexTexts) {
    std::vector<Prefix> got = normalize_prefixes({"AABBCCDD", "aabbccdd", "aabbcc", "aabbccddee", "aabbccd",
                                                  "", "zz112233", "0x112233", "01020304", "aabbccdd"});
    std::vector<Prefix> want = {
        {0xAA, 0xBB, 0xCC, 0xDD}, {0xAA, 0xBB, 0xCC, 0xDD}, {1, 2, 3, 4}, {0xAA, 0xBB, 0xCC, 0xDD}};
    EXPECT_EQ(got, want);
}

TEST(ToJson, ConvertsValuesOrNothing) {
    rhai::Engine e;
    auto json_of = [&](const char* script) {
        rhai::Scope s;
        auto j = to_json(e.run_ast(s, e.compile(script)));
        return j ? j->dump() : std::string("none");
    };
    EXPECT_EQ(json_of("#{b: [1, 2.5, true, ()], a: \"x\", c: 'y'}"),
              R"({"a":"x","b":[1,2.5,true,null],"c":"y"})");
    EXPECT_EQ(json_of("blob(2, 7)"), "[7,7]");
    EXPECT_EQ(json_of("[1, |x| x]"), "none");
    EXPECT_EQ(json_of("[1.0 / 0.0]"), "none");
}

} // namespace
