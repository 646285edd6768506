#pragma once
// Stands in for the Rhai engine: runs only the subset of the Rhai language and library that README.md
// lists; every other construct fails to compile and every other function is an unknown function.
// Plain C++20, no Qt. An Engine is configured once and used by one thread at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace rhai {

struct Value;
struct FnDef;
using Array = std::vector<Value>;
using Map = std::map<std::string, Value>; // object maps keep their keys sorted
using Blob = std::vector<std::uint8_t>;
struct Unit {
    bool operator==(const Unit&) const = default;
};

// A function pointer made by a closure: the function and the copies of the outer variables it uses.
struct FnPtr {
    std::shared_ptr<const FnDef> def;
    std::vector<std::pair<std::string, Value>> captured;
};

enum class Type { Unit, Bool, Int, Float, Char, String, Array, Map, Blob, FnPtr, Any };

// A script value. Arrays, maps and BLOBs are shared until written (copy on write), so passing them
// around is cheap while every variable still behaves as its own copy.
struct Value {
    using Storage =
        std::variant<Unit, bool, std::int64_t, double, char32_t, std::string, std::shared_ptr<Array>,
                     std::shared_ptr<Map>, std::shared_ptr<Blob>, std::shared_ptr<const FnPtr>>;
    Storage v;

    Value() : v(Unit{}) {}
    Value(bool b) : v(b) {}
    Value(int i) : v(std::int64_t{i}) {}
    Value(std::int64_t i) : v(i) {}
    Value(double d) : v(d) {}
    Value(char32_t c) : v(c) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(Array a) : v(std::make_shared<Array>(std::move(a))) {}
    Value(Map m) : v(std::make_shared<Map>(std::move(m))) {}
    Value(Blob b) : v(std::make_shared<Blob>(std::move(b))) {}
    Value(std::shared_ptr<const FnPtr> f) : v(std::move(f)) {}

    Type type() const { return static_cast<Type>(v.index()); }
    bool is(Type t) const { return type() == t; }
    bool is_unit() const { return is(Type::Unit); }

    bool as_bool() const { return std::get<bool>(v); }
    std::int64_t as_int() const { return std::get<std::int64_t>(v); }
    double as_float() const { return std::get<double>(v); }
    char32_t as_char() const { return std::get<char32_t>(v); }
    const std::string& as_string() const { return std::get<std::string>(v); }
    std::string& as_string_mut() { return std::get<std::string>(v); }
    const Array& as_array() const { return *std::get<std::shared_ptr<Array>>(v); }
    const Map& as_map() const { return *std::get<std::shared_ptr<Map>>(v); }
    const Blob& as_blob() const { return *std::get<std::shared_ptr<Blob>>(v); }
    const FnPtr& as_fn() const { return *std::get<std::shared_ptr<const FnPtr>>(v); }
    // Mutable access detaches a shared container first.
    Array& as_array_mut();
    Map& as_map_mut();
    Blob& as_blob_mut();
};

std::string_view type_name(Type t);
// UTF-8 decoding that replaces each invalid sequence by U+FFFD, so it always gives a string.
std::string decode_utf8_lossy(const std::uint8_t* p, std::size_t n);
// The text that print() and to_string() give.
std::string to_display(const Value& v);
// The text that debug() gives: strings and characters quoted.
std::string to_debug(const Value& v);
bool values_equal(const Value& a, const Value& b);

struct Position {
    int line = 0;
    int column = 0;
};

class Error : public std::runtime_error {
public:
    enum class Kind {
        Parse,            // the script does not compile
        FunctionNotFound, // no function of that name takes these argument types
        VariableNotFound,
        TooManyOperations,
        StackOverflow, // nested calls beyond the call-level limit
        DataTooLarge,  // a string or BLOB longer than the size limit
        Arithmetic,    // overflow, division by zero
        Index,         // an index out of bounds
        Runtime,       // throw, a type mismatch, assigning to a constant
    };
    Error(Kind kind, std::string message, Position pos = {});
    Kind kind() const noexcept { return m_kind; }
    const std::string& message() const noexcept { return m_message; }
    Position position() const noexcept { return m_pos; }

private:
    Kind m_kind;
    std::string m_message;
    Position m_pos;
};

class Engine;
class Evaluator;

// What a native function sees of the run that calls it.
class CallContext {
public:
    explicit CallContext(Evaluator& ev) : m_ev(ev) {}
    Value call(const FnPtr& fn, std::vector<Value> args) const;
    const Engine& engine() const;
    // Fails the run when a string the function built is over the size limit.
    void check_string(const std::string& s) const;
    // Where in the script the call stands.
    Position position() const;

private:
    Evaluator& m_ev;
};

// args[0] is the object of a method call and may be written through (push, pad, ...).
using NativeFn = std::function<Value(const CallContext&, std::span<Value*> args)>;

struct NativeOverload {
    std::vector<Type> params;
    NativeFn fn;
};

// A set of native functions reached under a module name: name::function(...).
class Module {
public:
    void set_fn(const std::string& name, std::vector<Type> params, NativeFn fn);
    const std::vector<NativeOverload>* find(const std::string& name) const;

private:
    std::unordered_map<std::string, std::vector<NativeOverload>> m_fns;
};

// A compiled script: its top-level statements and its function definitions. Immutable, so copies
// share it safely.
struct Program;
class Ast {
public:
    Ast() = default;
    explicit Ast(std::shared_ptr<const Program> p) : m_program(std::move(p)) {}
    const Program* program() const { return m_program.get(); }
    bool has_fn(std::string_view name, std::size_t arity) const;

private:
    std::shared_ptr<const Program> m_program;
};

// The variables of a run, in declaration order; a later one of the same name shadows an earlier one.
class Scope {
public:
    void push(std::string name, Value v, bool constant = false);
    const Value* get(std::string_view name) const;
    std::size_t size() const { return m_vars.size(); }
    void clear() { m_vars.clear(); }

private:
    friend class Evaluator;
    struct Var {
        std::string name;
        Value value;
        bool constant;
    };
    std::vector<Var> m_vars;
};

class Engine {
public:
    // The standard library of README.md, default limits (none), looping allowed.
    Engine();

    void set_max_operations(std::uint64_t n) { m_max_operations = n; }
    void set_max_call_levels(std::size_t n) { m_max_call_levels = n; }
    void set_max_string_size(std::size_t n) { m_max_string_size = n; }
    void set_max_expr_depths(std::size_t global, std::size_t in_functions) {
        m_max_expr_depth = global;
        m_max_fn_expr_depth = in_functions;
    }
    void set_allow_looping(bool allow) { m_allow_looping = allow; }
    // Any use of the keyword or name then fails compilation.
    void disable_symbol(std::string symbol) { m_disabled.insert(std::move(symbol)); }

    void register_fn(const std::string& name, std::vector<Type> params, NativeFn fn);
    void register_static_module(const std::string& name, Module module);
    void on_print(std::function<void(std::string_view)> f) { m_print = std::move(f); }
    void on_debug(std::function<void(std::string_view text, Position)> f) { m_debug = std::move(f); }

    // Throws Error(Kind::Parse).
    Ast compile(std::string_view script) const;
    // Runs the top-level statements; the value of the last one is the result.
    Value run_ast(Scope& scope, const Ast& ast) const;
    // Runs the top-level statements in the scope, then the script function `name` with the arguments.
    Value call_fn(Scope& scope, const Ast& ast, const std::string& name, std::vector<Value> args) const;

    std::uint64_t max_operations() const { return m_max_operations; }
    std::size_t max_call_levels() const { return m_max_call_levels; }
    std::size_t max_string_size() const { return m_max_string_size; }
    std::size_t max_expr_depth() const { return m_max_expr_depth; }
    std::size_t max_fn_expr_depth() const { return m_max_fn_expr_depth; }
    bool allow_looping() const { return m_allow_looping; }
    const std::set<std::string>& disabled_symbols() const { return m_disabled; }
    const std::vector<NativeOverload>* find_fn(const std::string& name) const;
    const Module* find_module(const std::string& name) const;
    void print(std::string_view text) const;
    void debug(std::string_view text, Position pos) const;

private:
    std::uint64_t m_max_operations = 0; // 0: unlimited
    std::size_t m_max_call_levels = 64;
    std::size_t m_max_string_size = 0;
    std::size_t m_max_expr_depth = 64;
    std::size_t m_max_fn_expr_depth = 32;
    bool m_allow_looping = true;
    std::set<std::string> m_disabled;
    using FnTable = std::unordered_map<std::string, std::vector<NativeOverload>>;
    struct Bootstrap {};
    explicit Engine(Bootstrap) {}
    static std::shared_ptr<const FnTable> standard_library();
    // The standard library is built once and shared by every engine; what the host registers is its own
    // and is looked up first.
    std::shared_ptr<const FnTable> m_std;
    FnTable m_fns;
    std::unordered_map<std::string, Module> m_modules;
    std::function<void(std::string_view)> m_print;
    std::function<void(std::string_view, Position)> m_debug;
};

} // namespace rhai
