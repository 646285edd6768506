#include "eval.h"
#include "utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

namespace rhai {

Array& Value::as_array_mut() {
    auto& p = std::get<std::shared_ptr<Array>>(v);
    if (p.use_count() > 1)
        p = std::make_shared<Array>(*p);
    return *p;
}

Map& Value::as_map_mut() {
    auto& p = std::get<std::shared_ptr<Map>>(v);
    if (p.use_count() > 1)
        p = std::make_shared<Map>(*p);
    return *p;
}

Blob& Value::as_blob_mut() {
    auto& p = std::get<std::shared_ptr<Blob>>(v);
    if (p.use_count() > 1)
        p = std::make_shared<Blob>(*p);
    return *p;
}

std::string_view type_name(Type t) {
    switch (t) {
    case Type::Unit:
        return "()";
    case Type::Bool:
        return "bool";
    case Type::Int:
        return "i64";
    case Type::Float:
        return "f64";
    case Type::Char:
        return "char";
    case Type::String:
        return "string";
    case Type::Array:
        return "array";
    case Type::Map:
        return "map";
    case Type::Blob:
        return "blob";
    case Type::FnPtr:
        return "Fn";
    case Type::Any:
        return "?";
    }
    return "?";
}

namespace {

std::string float_text(double d) {
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "inf" : "-inf";
    char buf[64];
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.1f", d);
        return buf;
    }
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    (void)ec;
    return std::string(buf, p);
}

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string render(const Value& v, bool debug) {
    switch (v.type()) {
    case Type::Unit:
        return debug ? "()" : "";
    case Type::Bool:
        return v.as_bool() ? "true" : "false";
    case Type::Int:
        return std::to_string(v.as_int());
    case Type::Float:
        return float_text(v.as_float());
    case Type::Char: {
        std::string s;
        utf8::append(s, v.as_char());
        return debug ? "'" + s + "'" : s;
    }
    case Type::String:
        return debug ? quote(v.as_string()) : v.as_string();
    case Type::Array: {
        std::string s = "[";
        bool first = true;
        for (const auto& e : v.as_array()) {
            if (!first)
                s += ", ";
            first = false;
            s += render(e, true);
        }
        return s + "]";
    }
    case Type::Map: {
        std::string s = "#{";
        bool first = true;
        for (const auto& [k, e] : v.as_map()) {
            if (!first)
                s += ", ";
            first = false;
            s += quote(k) + ": " + render(e, true);
        }
        return s + "}";
    }
    case Type::Blob: {
        static const char* hex = "0123456789abcdef";
        std::string s = "[";
        for (auto b : v.as_blob()) {
            s += hex[b >> 4];
            s += hex[b & 15];
        }
        return s + "]";
    }
    case Type::FnPtr:
        return "Fn(" + v.as_fn().def->name + ")";
    case Type::Any:
        break;
    }
    return "?";
}

} // namespace

std::string to_display(const Value& v) {
    return render(v, false);
}
std::string to_debug(const Value& v) {
    return render(v, true);
}

bool values_equal(const Value& a, const Value& b) {
    if (a.is(Type::Int) && b.is(Type::Float))
        return static_cast<double>(a.as_int()) == b.as_float();
    if (a.is(Type::Float) && b.is(Type::Int))
        return a.as_float() == static_cast<double>(b.as_int());
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Type::Unit:
        return true;
    case Type::Bool:
        return a.as_bool() == b.as_bool();
    case Type::Int:
        return a.as_int() == b.as_int();
    case Type::Float:
        return a.as_float() == b.as_float();
    case Type::Char:
        return a.as_char() == b.as_char();
    case Type::String:
        return a.as_string() == b.as_string();
    case Type::Array: {
        const Array &x = a.as_array(), &y = b.as_array();
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!values_equal(x[i], y[i]))
                return false;
        return true;
    }
    case Type::Map: {
        const Map &x = a.as_map(), &y = b.as_map();
        if (x.size() != y.size())
            return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first != j->first || !values_equal(i->second, j->second))
                return false;
        return true;
    }
    case Type::Blob:
        return a.as_blob() == b.as_blob();
    case Type::FnPtr:
        return &a.as_fn() == &b.as_fn();
    case Type::Any:
        break;
    }
    return false;
}

Error::Error(Kind kind, std::string message, Position pos)
    : std::runtime_error(pos.line > 0 ? message + " (line " + std::to_string(pos.line) + ", position " +
                                            std::to_string(pos.column) + ")"
                                      : message),
      m_kind(kind), m_message(std::move(message)), m_pos(pos) {}

Value CallContext::call(const FnPtr& fn, std::vector<Value> args) const {
    return m_ev.call_fnptr(fn, std::move(args), m_ev.current_position());
}

const Engine& CallContext::engine() const {
    return m_ev.engine();
}

Position CallContext::position() const {
    return m_ev.current_position();
}

void CallContext::check_string(const std::string& s) const {
    m_ev.check_string(s, m_ev.current_position());
}

void Module::set_fn(const std::string& name, std::vector<Type> params, NativeFn fn) {
    m_fns[name].push_back({std::move(params), std::move(fn)});
}

const std::vector<NativeOverload>* Module::find(const std::string& name) const {
    auto it = m_fns.find(name);
    return it == m_fns.end() ? nullptr : &it->second;
}

bool Ast::has_fn(std::string_view name, std::size_t arity) const {
    return m_program && m_program->functions.count(FnKey{name, arity}) > 0;
}

void Scope::push(std::string name, Value v, bool constant) {
    m_vars.push_back({std::move(name), std::move(v), constant});
}

const Value* Scope::get(std::string_view name) const {
    for (auto it = m_vars.rbegin(); it != m_vars.rend(); ++it)
        if (it->name == name)
            return &it->value;
    return nullptr;
}

std::shared_ptr<const Engine::FnTable> Engine::standard_library() {
    static const std::shared_ptr<const FnTable> table = [] {
        Engine e{Bootstrap{}};
        register_standard_library(e);
        return std::make_shared<const FnTable>(std::move(e.m_fns));
    }();
    return table;
}

Engine::Engine() : m_std(standard_library()) {}

void Engine::register_fn(const std::string& name, std::vector<Type> params, NativeFn fn) {
    auto [it, added] = m_fns.try_emplace(name);
    // A name the library has too keeps the library's overloads beside the new one.
    if (added && m_std)
        if (auto std_it = m_std->find(name); std_it != m_std->end())
            it->second = std_it->second;
    it->second.push_back({std::move(params), std::move(fn)});
}

void Engine::register_static_module(const std::string& name, Module module) {
    m_modules[name] = std::move(module);
}

const std::vector<NativeOverload>* Engine::find_fn(const std::string& name) const {
    if (auto it = m_fns.find(name); it != m_fns.end())
        return &it->second;
    if (m_std)
        if (auto it = m_std->find(name); it != m_std->end())
            return &it->second;
    return nullptr;
}

const Module* Engine::find_module(const std::string& name) const {
    auto it = m_modules.find(name);
    return it == m_modules.end() ? nullptr : &it->second;
}

void Engine::print(std::string_view text) const {
    if (m_print) {
        m_print(text);
        return;
    }
    std::cout << text << std::endl;
}

void Engine::debug(std::string_view text, Position pos) const {
    if (m_debug) {
        m_debug(text, pos);
        return;
    }
    if (pos.line > 0)
        std::cout << "[" << pos.line << ":" << pos.column << "] ";
    std::cout << text << std::endl;
}

Ast Engine::compile(std::string_view script) const {
    return Ast(parse_program(script, *this));
}

Value Engine::run_ast(Scope& scope, const Ast& ast) const {
    if (!ast.program())
        return Value();
    Evaluator ev(*this, ast.program());
    return ev.run_statements(ast.program()->statements, scope);
}

Value Engine::call_fn(Scope& scope, const Ast& ast, const std::string& name, std::vector<Value> args) const {
    const Program* program = ast.program();
    Evaluator ev(*this, program);
    if (program)
        ev.run_statements(program->statements, scope);
    if (!program || !program->functions.count(FnKey{name, args.size()})) {
        std::string sig = name + " (";
        for (std::size_t i = 0; i < args.size(); ++i)
            sig += (i ? ", " : "") + std::string(type_name(args[i].type()));
        throw Error(Error::Kind::FunctionNotFound, "Function not found: " + sig + ")");
    }
    const FnDef& def = *program->functions.find(FnKey{name, args.size()})->second;
    return ev.call_script(def, args, nullptr, nullptr, def.pos);
}

} // namespace rhai
