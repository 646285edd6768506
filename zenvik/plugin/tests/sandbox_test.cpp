#include "plugin/sandbox.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using zenvik::plugin::create_sandboxed_engine;
using zenvik::plugin::with_memo_bytes;

std::string eval(const rhai::Engine& e, const std::string& script) {
    rhai::Scope scope;
    return rhai::to_debug(e.run_ast(scope, e.compile(script)));
}

std::string eval_on(const std::vector<std::uint8_t>& memo, const std::string& script) {
    rhai::Engine e = create_sandboxed_engine();
    return with_memo_bytes(memo, [&] { return eval(e, script); });
}

TEST(MemoReaders, ReadInsideTheMemoAndGiveZeroOrEmptyOutside) {
    std::vector<std::uint8_t> memo20(20);
    for (std::size_t i = 0; i < memo20.size(); ++i)
        memo20[i] = static_cast<std::uint8_t>(i + 1);
    const std::vector<std::uint8_t> ones(8, 0xFF);
    const std::vector<std::uint8_t> text = {0x61, 0x62, 0x00, 0x63, 0x64};
    const std::vector<std::uint8_t> bad = {0xC3, 0x28};
    struct Case {
        const std::vector<std::uint8_t>* memo;
        const char* script;
        const char* result;
    } cases[] = {
        {&memo20, "memo::len()", "20"},
        {&memo20, "memo::read_u8(0)", "1"},
        {&memo20, "memo::read_u16_le(18)", "5139"}, // 0x14 0x13
        {&memo20, "memo::read_u16_le(19)", "0"},
        {&memo20, "memo::read_u32_le(16)", "336794129"},
        {&memo20, "memo::read_u32_le(17)", "0"},
        {&memo20, "memo::read_u8(20)", "0"},
        {&memo20, "memo::read_u64_le(12)", "1446519769809227277"},
        {&memo20, "memo::read_u64_le(13)", "0"},
        {&memo20, "[memo::read_u8(-1), memo::read_u16_le(-1), memo::read_u32_le(-3), memo::read_u64_le(-1)]",
         "[0, 0, 0, 0]"},
        {&memo20, "memo::read_u64_le(9223372036854775807)", "0"},
        {&ones, "memo::read_u64_le(0)", "-1"},
        {&ones, "memo::read_u32_le(0)", "4294967295"},
        {&memo20, "memo::read_bytes(-10, 4)", "[01020304]"},
        {&memo20, "[memo::read_bytes(3, -2).len(), memo::read_bytes(3, 0).len()]", "[0, 0]"},
        {&memo20, "[memo::read_bytes(20, 4).len(), memo::read_bytes(25, 4).len()]", "[0, 0]"},
        {&memo20, "memo::read_bytes(2, 1000000).len()", "18"},
        {&memo20, "memo::read_bytes(2, 9223372036854775807).len()", "18"},
        {&text, "memo::read_string(0, 5)", "\"ab\""},
        {&text, "memo::read_string(3, 5)", "\"cd\""},
        {&bad, "memo::read_string(0, 2)", "\"\xEF\xBF\xBD(\""},
        {&memo20, "type_of(memo::read_bytes(0, 1))", "\"blob\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval_on(*c.memo, c.script), c.result) << c.script;
}

TEST(MemoReaders, TheMemoIsSeenOnlyDuringItsRunAndOnlyOnItsThread) {
    rhai::Engine e = create_sandboxed_engine();
    EXPECT_EQ(
        eval(e, "[memo::len(), memo::read_u8(0), memo::read_bytes(0, 4).len(), memo::read_string(0, 4)]"),
        "[0, 0, 0, \"\"]");
    std::vector<std::uint8_t> memo = {1, 2, 3};
    std::string seen_elsewhere;
    with_memo_bytes(memo, [&] {
        std::thread other([&] {
            rhai::Engine e2 = create_sandboxed_engine();
            seen_elsewhere = eval(e2, "memo::len()");
        });
        other.join();
        return 0;
    });
    EXPECT_EQ(seen_elsewhere, "0");
    // A failing run empties the slot as well.
    EXPECT_THROW(with_memo_bytes(memo, [&] { return eval(e, "throw \"x\";"); }), rhai::Error);
    EXPECT_EQ(eval(e, "memo::len()"), "0");
    // The readers are reached only through their module.
    EXPECT_THROW(eval_on(memo, "read_u8(0)"), rhai::Error);
    EXPECT_THROW(eval_on(memo, "memo::read_u8(\"0\")"), rhai::Error);
}

TEST(MemoBuilders, BuildSectionAndCellMaps) {
    rhai::Engine e = create_sandboxed_engine();
    EXPECT_EQ(eval(e, "cell_number(-42)"), "#{\"cell_type\": \"number\", \"value\": \"-42\"}");
    EXPECT_EQ(eval(e, "cell_date(0)"), "#{\"cell_type\": \"date\", \"value\": \"0\"}");
    EXPECT_EQ(eval(e, "cell_string(\"a\").value + cell_url(\"https://x\").cell_type"), "\"aurl\"");
    EXPECT_EQ(eval(e, "section(\"T\", 5, [[1]])"), "#{\"headers\": 5, \"rows\": [[1]], \"title\": \"T\"}");
    EXPECT_THROW(eval(e, "cell_number(\"5\")"), rhai::Error);
    EXPECT_THROW(eval(e, "cell_string(5)"), rhai::Error);
    EXPECT_THROW(eval(e, "section(1, [], [])"), rhai::Error);
}

TEST(SandboxLimits, HoldForEveryPluginRun) {
    rhai::Engine e = create_sandboxed_engine();
    const std::string rec = "fn nest(n) { if n == 0 { 0 } else { 1 + nest(n - 1) } } ";
    struct Case {
        std::string script;
        bool runs;
    } cases[] = {
        {rec + "nest(30)", true},
        {rec + "nest(40)", false},
        {"let s = \"\"; s.pad(60000, \"a\"); s.len()", true},
        {"let s = \"\"; s.pad(70000, \"a\"); s.len()", false},
        {"fn w(n) { if n == 0 { 0 } else { w(n - 1) + w(n - 1) } } w(25)", false},
    };
    for (const auto& c : cases) {
        bool ran = true;
        try {
            eval(e, c.script);
        } catch (const rhai::Error& err) {
            ran = false;
            EXPECT_NE(err.kind(), rhai::Error::Kind::Parse) << c.script;
        }
        EXPECT_EQ(ran, c.runs) << c.script;
    }
    for (const char* script :
         {"for x in [1, 2] { x }", "while true {}", "loop {}", "do {} until true;", "eval(\"1\")",
          "let f = Fn(\"x\");", "let c = |x| x; c.call(1)", "import \"a\" as b;"}) {
        try {
            e.compile(script);
            ADD_FAILURE() << "compiled: " << script;
        } catch (const rhai::Error& err) {
            EXPECT_EQ(err.kind(), rhai::Error::Kind::Parse) << script;
        }
    }
}

} // namespace
