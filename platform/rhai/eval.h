#pragma once
// The tree-walking evaluator. Internal to the interpreter.

#include "ast.h"

namespace rhai {

class Evaluator {
public:
    Evaluator(const Engine& engine, const Program* program) : m_engine(engine), m_program(program) {}

    Value run_statements(const std::vector<NodePtr>& statements, Scope& scope);
    Value call_script(const FnDef& def, std::vector<Value>& args, Value* self,
                      const std::vector<std::pair<std::string, Value>>* captured, Position pos);
    Value call_fnptr(const FnPtr& fn, std::vector<Value> args, Position pos);
    void check_string(const std::string& s, Position pos) const;
    const Engine& engine() const { return m_engine; }
    Position current_position() const { return m_pos; }

private:
    Value eval(const Node& n, Scope& scope);
    Value eval_inner(const Node& n, Scope& scope);
    Value eval_statement(const Node& n, Scope& scope);
    Value eval_block(const Node& n, Scope& scope);
    Value eval_binary(const Node& n, Scope& scope);
    Value eval_assign(const Node& n, Scope& scope);
    Value eval_call(const Node& n, Scope& scope);
    Value eval_method(const Node& n, Scope& scope);
    Value eval_index(const Value& base, const Value& idx, Position pos);
    Value eval_property(const Value& base, const std::string& name, Position pos);
    // Storage a write can go through; nullptr when the expression names none. `for_write` refuses constants.
    Value* lvalue(const Node& n, Scope& scope, bool for_write);
    Value call_native(const std::vector<NativeOverload>* overloads, const std::string& shown_name,
                      std::span<Value*> args, Position pos);
    void count(Position pos);

    const Engine& m_engine;
    const Program* m_program;
    Value* m_this = nullptr;
    std::uint64_t m_operations = 0;
    std::size_t m_level = 0;
    Position m_pos;
    bool m_returning = false; // a direct return is unwinding to its function
    Value m_return_value;
};

Value binary_op(Op op, const Value& a, const Value& b, Position pos);
void register_standard_library(Engine& engine);

} // namespace rhai
