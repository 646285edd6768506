#include "rhai/rhai.h"

#include <gtest/gtest.h>

namespace {

using rhai::Error;

rhai::Engine limited_engine() {
    rhai::Engine e;
    e.set_max_operations(100000);
    e.set_max_call_levels(32);
    e.set_max_string_size(65536);
    e.set_max_expr_depths(64, 32);
    e.set_allow_looping(false);
    for (const char* s : {"eval", "Fn", "call", "import"})
        e.disable_symbol(s);
    return e;
}

std::string run(const rhai::Engine& e, const std::string& script) {
    rhai::Scope scope;
    return rhai::to_debug(e.run_ast(scope, e.compile(script)));
}

struct Case {
    const char* script;
    const char* result; // debug form of the script's value
};

TEST(RhaiEval, ScriptsGiveTheirValues) {
    const Case cases[] = {
        // precedence: shifts bind tighter than products, comparisons tighter than equality, ** to the right
        {"1 + 2 * 3", "7"},
        {"1 << 2 * 3", "12"},
        {"2 * 1 << 3", "16"},
        {"2 ** 3 ** 2", "512"},
        {"-2 ** 2", "4"},
        {"1 + 2 == 3 && 4 > 3", "true"},
        {"1 | 2 ^ 4 & 6", "7"},
        {"true || false && false", "true"},
        {"5 > 3 == true", "true"},
        {"7 / 2", "3"},
        {"-7 % 3", "-1"},
        {"7 / 2.0", "3.5"},
        {"1 + 0.5", "1.5"},
        {"0xFF + 0b101 + 0o17 + 1_000", "1275"},
        {"0xFFFFFFFFFFFFFFFF", "-1"},
        {"1 >> -1", "2"},
        {"\"a\" + 1 + 2", "\"a12\""},
        {"1 + \"a\"", "\"1a\""},
        {"'a' + 'b'", "\"ab\""},
        {"\"x\" < \"y\"", "true"},
        {"1 == 1.0", "true"},
        {"1 == \"1\"", "false"},
        {"[1, 2] + [3]", "[1, 2, 3]"},
        {"[1, [2, 3]] == [1, [2, 3]]", "true"},
        {"2 in [1, 2]", "true"},
        {"\"b\" in #{a: 1}", "false"},
        {"'e' in \"hello\"", "true"},
        {"3 !in [1, 2]", "true"},
        // variables, constants, shadowing, blocks
        {"let x = 1; let x = x + 1; x", "2"},
        {"const K = 40; K + 2", "42"},
        {"let x; x", "()"},
        {"let x = { let y = 2; y * 3 }; x", "6"},
        {"let x = { 1; 2; }; x", "()"},
        {"let a = 1; { let a = 5; } a", "1"},
        {"let x = 1; x += 4; x *= 3; x -= 1; x <<= 1; x", "28"},
        {"let s = \"ab\"; s += 'c'; s", "\"abc\""},
        // if and switch are expressions
        {"let x = if 2 > 1 { \"yes\" } else { \"no\" }; x", "\"yes\""},
        {"if false { 1 }", "()"},
        {"let n = 3; if n == 1 { \"a\" } else if n == 3 { \"c\" } else { \"z\" }", "\"c\""},
        {"switch 2 { 1 => \"one\", 2 | 3 => \"few\", _ => \"many\" }", "\"few\""},
        {"switch \"q\" { \"p\" => 1, _ => { let v = 9; v } }", "9"},
        {"switch 9 { 1 => 1 }", "()"},
        {"switch 1.0 { 1 => \"int\", _ => \"other\" }", "\"other\""},
        // functions, recursion, methods with `this`, overloading by arity
        {"fn add(a, b) { a + b } add(2, 3)", "5"},
        {"fn f() { 1 } fn f(x) { x } f() + f(10)", "11"},
        {"fn fact(n) { if n <= 1 { return 1; } n * fact(n - 1) } fact(20)", "2432902008176640000"},
        {"fn bump() { this += 1; } let v = 41; v.bump(); v", "42"},
        {"fn outer() { x } let x = 1; outer()", "ERR"},
        // closures capture copies of what they use
        {"let k = 10; let f = |x| x + k; f(5)", "15"},
        {"let f = || 7; f()", "7"},
        {"let k = 1; let f = |x| x + k; k = 100; f(1)", "2"},
        {"[1, 2, 3].map(|x| x * 2)", "[2, 4, 6]"},
        {"[1, 2, 3, 4].filter(|x| x % 2 == 0)", "[2, 4]"},
        {"[1, 2, 3].map(|x, i| x * i)", "[0, 2, 6]"},
        {"[1, 2, 3].reduce(|s, x| s + x, 0)", "6"},
        {"[1, 2, 3].some(|x| x > 2)", "true"},
        {"[1, 2, 3].all(|x| x > 2)", "false"},
        // arrays, maps, BLOBs: values, indexing, writes through paths
        {"let a = [1, 2, 3]; a[-1]", "3"},
        {"let a = [1, 2]; let b = a; b.push(3); [a.len(), b.len()]", "[2, 3]"},
        {"let m = #{a: [1, 2]}; m.a[0] = 9; m.a.push(3); m", "#{\"a\": [9, 2, 3]}"},
        {"let m = #{}; m[\"k\"] = 1; m.z", "()"},
        {"let m = #{b: 2, a: 1}; m.keys()", "[\"a\", \"b\"]"},
        {"let m = #{a: 1}; m.remove(\"a\"); m.len()", "0"},
        {"let a = [3, 1]; a.insert(1, 2); a.reverse(); a", "[1, 2, 3]"},
        {"let a = [1, 2, 3, 4]; a.extract(1, 2)", "[2, 3]"},
        {"let b = blob(3, 0x41); b[1] = 0x142; [b[1], b.len(), b.as_string()]", "[66, 3, \"ABA\"]"},
        {"let b = blob(); b.push(1); b.push(2); b.parse_le_int(0, 2)", "513"},
        {"blob(2, 255).parse_be_int(0, 2)", "65535"},
        // strings and interpolation
        {"let n = 4; `n = ${n * 2}, ${\"x\" + `${n}`}`", "\"n = 8, x4\""},
        {"\"héllo\".len()", "5"},
        {"\"héllo\"[1]", "'é'"},
        {"\"hello\".sub_string(1, 3)", "\"ell\""},
        {"\"a,b,,c\".split(\",\")", "[\"a\", \"b\", \"\", \"c\"]"},
        {"let s = \"ab\"; s.pad(5, '.'); s", "\"ab...\""},
        {"let s = \" x \"; s.trim(); s", "\"x\""},
        {"\"AbC\".to_lower() + \"q\".to_upper()", "\"abcQ\""},
        {"\"hello\".index_of(\"l\")", "2"},
        {"\"\\x41\\u00e9\\t\"", "\"Aé\t\""},
        {"parse_int(\"ff\", 16) + parse_int(\"-5\")", "250"},
        {"to_hex(255)", "\"ff\""},
        {"type_of([]) + type_of(#{}) + type_of(blob()) + type_of(1.5) + type_of(())",
         "\"arraymapblobf64()\""},
        {"(1.5).to_string()", "\"1.5\""},
        {"let x = 2; x.to_string() + 3.to_string()", "\"23\""},
        {"/* a /* nested */ comment */ 1 // trailing", "1"},
        {"fn g() { return; } g()", "()"},
        {"return 5; 6", "5"},
        // returns from statements, from expressions and from closures
        {"fn f(x) { if x > 1 { switch x { 2 => { return \"two\"; } _ => {} } return \"many\"; } \"few\" } "
         "[f(1), f(2), f(3)]",
         "[\"few\", \"two\", \"many\"]"},
        {"fn g(x) { let y = if x { return 1; } else { 2 }; y + 10 } [g(true), g(false)]", "[1, 12]"},
        {"fn h() { let a = [1]; a.push({ return 7; }); 0 } h()", "7"},
        {"fn k() { let f = |x| { return x * 2; }; f(4) + 1 } k()", "9"},
        {"fn r(n) { if n == 0 { return 0; } 1 + r(n - 1) } r(20)", "20"},
        // a statement that starts with if, switch or a block ends with it
        {"let a = [1]; if true { a.push(2) }\n[7][0]", "7"},
        {"let v = 1; { v = 2; }\n-v", "-2"},
        {"switch 1 { _ => 0 }\n[5].len()", "1"},
    };
    rhai::Engine e = limited_engine();
    for (const auto& c : cases) {
        std::string got;
        try {
            got = run(e, c.script);
        } catch (const Error& err) {
            got = "ERR";
        }
        EXPECT_EQ(got, c.result) << c.script;
    }
}

struct ErrorCase {
    const char* script;
    Error::Kind kind;
};

TEST(RhaiEval, FaultsAreScriptErrors) {
    const ErrorCase cases[] = {
        {"9223372036854775807 + 1", Error::Kind::Arithmetic},
        {"1 / 0", Error::Kind::Arithmetic},
        {"1 << 64", Error::Kind::Arithmetic},
        {"2 ** -1", Error::Kind::Arithmetic},
        {"[1][1]", Error::Kind::Index},
        {"blob(2)[-3]", Error::Kind::Index},
        {"blob(65537)", Error::Kind::DataTooLarge},
        {"blob(9223372036854775807, 1)", Error::Kind::DataTooLarge},
        {"undefined_name", Error::Kind::VariableNotFound},
        {"nothing_like_this(1)", Error::Kind::FunctionNotFound},
        {"\"a\".len(1)", Error::Kind::FunctionNotFound},
        {"1 - \"a\"", Error::Kind::FunctionNotFound},
        {"\"a\" < 1", Error::Kind::FunctionNotFound},
        {"memo::len()", Error::Kind::FunctionNotFound},
        {"(1).unknown_prop", Error::Kind::FunctionNotFound},
        {"const C = 1; C = 2;", Error::Kind::Runtime},
        {"if 1 { 2 }", Error::Kind::Runtime},
        {"throw \"boom\";", Error::Kind::Runtime},
        {"1 && true", Error::Kind::Runtime},
        {"let f = |x| x; f(1, 2)", Error::Kind::FunctionNotFound},
        {"parse_int(\"12z\")", Error::Kind::Runtime},
    };
    rhai::Engine e = limited_engine();
    for (const auto& c : cases) {
        try {
            run(e, c.script);
            ADD_FAILURE() << "no error from " << c.script;
        } catch (const Error& err) {
            EXPECT_EQ(err.kind(), c.kind) << c.script << ": " << err.what();
            EXPECT_NE(err.kind(), Error::Kind::Parse) << c.script;
        }
    }
}

TEST(RhaiCompile, RefusedConstructsDoNotCompile) {
    const char* scripts[] = {
        // loops
        "for x in [1] { x }",
        "while true { }",
        "loop { }",
        "do { } while false;",
        "fn f() { for i in [1] {} }",
        // the disabled symbols, wherever they appear
        "eval(\"1\")",
        "let f = Fn(\"g\");",
        "let f = |x| x; f.call(1)",
        "import \"m\" as m;",
        "let call = 1;",
        // syntax outside the subset, or wrong
        "1 +",
        "let = 3;",
        "fn f(a, a) { }",
        "fn f() {} fn f() {}",
        "{ fn inner() {} }",
        "\"unterminated",
        "let x = 1..3;",
        "switch 1 { _ => 1, 2 => 2 }",
        "try { } catch (e) { }",
        "x?.y",
        "#{a: 1, a: 2}",
        "this",
        "break;",
        "'ab'",
        "12abc",
    };
    rhai::Engine e = limited_engine();
    for (const char* s : scripts) {
        try {
            e.compile(s);
            ADD_FAILURE() << "compiled: " << s;
        } catch (const Error& err) {
            EXPECT_EQ(err.kind(), Error::Kind::Parse) << s;
            EXPECT_GT(err.position().line, 0) << s;
        }
    }
    // Names that only contain a disabled word stay usable.
    EXPECT_EQ(run(e, "let caller = 1; let evaluate = 2; caller + evaluate"), "3");
}

TEST(RhaiCompile, ParseErrorsNameTheirPosition) {
    rhai::Engine e;
    try {
        e.compile("let a = 1;\nlet b = ;");
        FAIL() << "compiled";
    } catch (const Error& err) {
        EXPECT_EQ(err.position().line, 2);
        EXPECT_EQ(err.position().column, 9);
        EXPECT_NE(std::string(err.what()).find("line 2, position 9"), std::string::npos) << err.what();
    }
}

std::string nested_parens(int depth) {
    return std::string(static_cast<std::size_t>(depth), '(') + "1" +
           std::string(static_cast<std::size_t>(depth), ')');
}

TEST(RhaiLimits, ExpressionDepthIsBoundedAtCompileTime) {
    rhai::Engine e = limited_engine();
    EXPECT_NO_THROW(e.compile(nested_parens(50) + ";"));
    EXPECT_THROW(e.compile(nested_parens(70) + ";"), Error);
    // Function bodies get the smaller limit.
    EXPECT_NO_THROW(e.compile("fn f() { " + nested_parens(20) + " }"));
    EXPECT_THROW(e.compile("fn f() { " + nested_parens(40) + " }"), Error);
    EXPECT_THROW(e.compile("let x = " + std::string(100, '-') + "1;"), Error);
}

TEST(RhaiLimits, CallDepthOperationsAndStringSize) {
    rhai::Engine e = limited_engine();
    const std::string rec = "fn down(n) { if n == 0 { 0 } else { 1 + down(n - 1) } } ";
    EXPECT_EQ(run(e, rec + "down(30)"), "30");
    try {
        run(e, rec + "down(40)");
        FAIL() << "no stack overflow";
    } catch (const Error& err) {
        EXPECT_EQ(err.kind(), Error::Kind::StackOverflow);
    }
    // Closures count as calls too.
    EXPECT_THROW(run(e, "fn g(f, n) { if n == 0 { 0 } else { f(f, n - 1) } } g(|f, n| g(f, n), 40)"), Error);

    // Without loops, work is bounded by the operation limit: a wide recursion tree runs out of it.
    try {
        run(e, "fn t(n) { if n == 0 { 0 } else { t(n - 1) + t(n - 1) } } t(20)");
        FAIL() << "no operation limit";
    } catch (const Error& err) {
        EXPECT_EQ(err.kind(), Error::Kind::TooManyOperations);
    }
    EXPECT_EQ(run(e, "fn t(n) { if n == 0 { 1 } else { t(n - 1) + t(n - 1) } } t(10)"), "1024");

    EXPECT_EQ(run(e, "let s = \"\"; s.pad(60000, \"a\"); s.len()"), "60000");
    for (const char* script :
         {"let s = \"\"; s.pad(70000, \"a\"); s.len()", "let s = \"\"; s.pad(60000, \"a\"); s + s",
          "let s = \"\"; s.pad(40000, \"a\"); `${s}${s}`", "let s = \"\"; s.pad(70000, \"ab\"); s.len()",
          "let s = \"\"; s.pad(9000000000000000000, \"a\"); s.len()",
          "let s = \"\"; s.pad(65500, \"a\"); s += "
          "\"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\"; s.len()"}) {
        try {
            run(e, script);
            ADD_FAILURE() << "no size error: " << script;
        } catch (const Error& err) {
            EXPECT_EQ(err.kind(), Error::Kind::DataTooLarge) << script;
        }
    }
}

TEST(RhaiEngine, CallFnRunsTopLevelFirstAndFindsOnlyScriptFunctions) {
    rhai::Engine e = limited_engine();
    std::vector<std::string> printed;
    e.on_print([&](std::string_view s) { printed.emplace_back(s); });
    rhai::Ast ast = e.compile("print(\"top\"); fn get() { [1, \"a\"] } fn one(x) { x + 1 }");
    rhai::Scope scope;
    EXPECT_EQ(rhai::to_debug(e.call_fn(scope, ast, "get", {})), "[1, \"a\"]");
    EXPECT_EQ(printed, std::vector<std::string>{"top"});
    // debug() gives the quoted form and where in the script it was called.
    std::vector<std::string> debugged;
    e.on_debug([&](std::string_view s, rhai::Position p) {
        debugged.push_back(std::string(s) + "@" + std::to_string(p.line) + ":" + std::to_string(p.column));
    });
    rhai::Scope debug_scope;
    e.run_ast(debug_scope, e.compile("let x = 1;\n  debug(\"a\" + x);"));
    EXPECT_EQ(debugged, std::vector<std::string>{"\"a1\"@2:3"});
    EXPECT_EQ(rhai::to_debug(e.call_fn(scope, ast, "one", {rhai::Value(2)})), "3");
    EXPECT_TRUE(ast.has_fn("one", 1));
    EXPECT_FALSE(ast.has_fn("one", 0));
    // A native function of that name does not answer, nor does a script function of another arity.
    for (const char* name : {"len", "one", "missing"}) {
        try {
            e.call_fn(scope, ast, name, {});
            ADD_FAILURE() << name;
        } catch (const Error& err) {
            EXPECT_EQ(err.kind(), Error::Kind::FunctionNotFound) << name;
        }
    }
    // A top-level failure stops the call before the function runs.
    rhai::Ast bad = e.compile("throw \"top fails\"; fn get() { 1 }");
    EXPECT_THROW(e.call_fn(scope, bad, "get", {}), Error);
}

TEST(RhaiEngine, ModulesAreReachedOnlyByTheirName) {
    rhai::Engine e = limited_engine();
    rhai::Module m;
    m.set_fn("twice", {rhai::Type::Int}, [](const rhai::CallContext&, std::span<rhai::Value*> a) {
        return rhai::Value(a[0]->as_int() * 2);
    });
    e.register_static_module("util", std::move(m));
    EXPECT_EQ(run(e, "util::twice(21)"), "42");
    EXPECT_THROW(run(e, "twice(21)"), Error);
    EXPECT_THROW(run(e, "util::twice(\"a\")"), Error);
    EXPECT_THROW(run(e, "other::twice(1)"), Error);
}

TEST(RhaiValue, CopiesAreIndependent) {
    rhai::Engine e;
    rhai::Ast ast = e.compile("fn f(a) { a.push(9); a } ");
    rhai::Value original(rhai::Array{rhai::Value(1)});
    rhai::Scope scope;
    rhai::Value r = e.call_fn(scope, ast, "f", {original});
    EXPECT_EQ(rhai::to_debug(r), "[1, 9]");
    EXPECT_EQ(rhai::to_debug(original), "[1]");
    const std::uint8_t bad[] = {0xC3, 0x28, 0xF0, 0x9F, 0x98, 0x80, 0xE2, 0x82};
    EXPECT_EQ(rhai::decode_utf8_lossy(bad, sizeof bad), "\xEF\xBF\xBD(\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

} // namespace
