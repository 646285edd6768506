#pragma once
// The syntax tree the parser builds and the evaluator walks. Internal to the interpreter.

#include "rhai.h"

namespace rhai {

enum class Op {
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Pow,
    Shl,
    Shr,
    BitAnd,
    BitOr,
    BitXor,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    In,
    NotIn,
    And,
    Or,
    Neg,
    Plus,
    Not,
    Assign, // compound assignments carry the arithmetic Op in `op2`
};

enum class NodeKind {
    // expressions
    Literal,
    Variable,
    This,
    Interpolated,
    ArrayLit,
    MapLit,
    Unary,
    Binary,
    Assign,
    Index,
    Property,
    Call,
    MethodCall,
    Closure,
    If,
    Switch,
    Block,
    // statements
    Let,
    Const,
    ExprStmt,
    Return,
    Throw,
};

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct SwitchCase {
    std::vector<Value> values; // empty: the default case `_`
    NodePtr body;
};

struct Node {
    NodeKind kind;
    Position pos;
    Op op = Op::Add;
    Op op2 = Op::Add; // compound assignment: the arithmetic part
    bool compound = false;
    std::string name; // variable, property, function, namespace-less call name
    std::string ns;   // module of a qualified call
    Value literal;
    std::vector<NodePtr> kids;     // operands, arguments, statements
    std::vector<std::string> keys; // map literal keys
    std::vector<SwitchCase> cases;
    std::shared_ptr<const FnDef> fn; // closure
    bool direct = false;        // a return reached through statements only: it unwinds without an exception
    bool has_semicolon = false; // statement ended by `;` (a block's last one then gives ())
};

struct FnDef {
    std::string name;
    std::vector<std::string> params;
    NodePtr body;                      // a Block
    std::vector<std::string> captures; // closures: outer names the body uses
    Position pos;
};

// Script functions are found by name and number of parameters, without building a key string per call.
struct FnKeyLess {
    using is_transparent = void;
    template <class A, class B> bool operator()(const A& a, const B& b) const {
        int c = std::string_view(a.first).compare(std::string_view(b.first));
        return c < 0 || (c == 0 && a.second < b.second);
    }
};
using FnKey = std::pair<std::string_view, std::size_t>;

struct Program {
    std::vector<NodePtr> statements;
    std::map<std::pair<std::string, std::size_t>, std::shared_ptr<const FnDef>, FnKeyLess> functions;
};

// Parses a whole script; throws Error(Kind::Parse).
std::shared_ptr<const Program> parse_program(std::string_view source, const Engine& engine);

} // namespace rhai
