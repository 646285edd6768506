#include "eval.h"
#include "utf8.h"

#include <cmath>
#include <limits>
#include <utility>

namespace rhai {
namespace {

struct ReturnSignal {
    Value value;
};

[[noreturn]] void fail(Error::Kind kind, const std::string& msg, Position pos) {
    throw Error(kind, msg, pos);
}

std::string signature(const std::string& name, std::span<Value*> args) {
    std::string s = name + " (";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i)
            s += ", ";
        s += type_name(args[i]->type());
    }
    return s + ")";
}

bool numeric(const Value& v) {
    return v.is(Type::Int) || v.is(Type::Float);
}
double as_number(const Value& v) {
    return v.is(Type::Int) ? static_cast<double>(v.as_int()) : v.as_float();
}

const char* op_text(Op op) {
    switch (op) {
    case Op::Add:
        return "+";
    case Op::Sub:
        return "-";
    case Op::Mul:
        return "*";
    case Op::Div:
        return "/";
    case Op::Mod:
        return "%";
    case Op::Pow:
        return "**";
    case Op::Shl:
        return "<<";
    case Op::Shr:
        return ">>";
    case Op::BitAnd:
        return "&";
    case Op::BitOr:
        return "|";
    case Op::BitXor:
        return "^";
    case Op::Eq:
        return "==";
    case Op::Ne:
        return "!=";
    case Op::Lt:
        return "<";
    case Op::Le:
        return "<=";
    case Op::Gt:
        return ">";
    case Op::Ge:
        return ">=";
    case Op::In:
        return "in";
    case Op::NotIn:
        return "!in";
    case Op::And:
        return "&&";
    case Op::Or:
        return "||";
    case Op::Neg:
        return "-";
    case Op::Plus:
        return "+";
    case Op::Not:
        return "!";
    case Op::Assign:
        return "=";
    }
    return "?";
}

[[noreturn]] void no_operator(Op op, const Value& a, const Value& b, Position pos) {
    fail(Error::Kind::FunctionNotFound,
         std::string("Function not found: ") + op_text(op) + " (" + std::string(type_name(a.type())) + ", " +
             std::string(type_name(b.type())) + ")",
         pos);
}

Value int_op(Op op, std::int64_t a, std::int64_t b, Position pos) {
    std::int64_t r = 0;
    auto overflow = [&](const char* what) {
        fail(Error::Kind::Arithmetic,
             std::string(what) + " overflow: " + std::to_string(a) + " " + op_text(op) + " " +
                 std::to_string(b),
             pos);
    };
    switch (op) {
    case Op::Add:
        if (__builtin_add_overflow(a, b, &r))
            overflow("Addition");
        return r;
    case Op::Sub:
        if (__builtin_sub_overflow(a, b, &r))
            overflow("Subtraction");
        return r;
    case Op::Mul:
        if (__builtin_mul_overflow(a, b, &r))
            overflow("Multiplication");
        return r;
    case Op::Div:
    case Op::Mod:
        if (b == 0)
            fail(Error::Kind::Arithmetic, "Division by zero: " + std::to_string(a) + " " + op_text(op) + " 0",
                 pos);
        if (a == std::numeric_limits<std::int64_t>::min() && b == -1)
            overflow("Division");
        return op == Op::Div ? a / b : a % b;
    case Op::Pow: {
        if (b < 0)
            fail(Error::Kind::Arithmetic, "Integer raised to a negative power: " + std::to_string(b), pos);
        std::int64_t result = 1, base = a;
        std::int64_t e = b;
        while (e > 0) {
            if (e & 1)
                if (__builtin_mul_overflow(result, base, &result))
                    overflow("Power");
            e >>= 1;
            if (e > 0 && __builtin_mul_overflow(base, base, &base))
                overflow("Power");
        }
        return result;
    }
    case Op::Shl:
    case Op::Shr: {
        bool left = op == Op::Shl;
        std::int64_t n = b;
        if (n < 0) {
            left = !left;
            n = n == std::numeric_limits<std::int64_t>::min() ? 64 : -n;
        }
        if (n >= 64)
            overflow("Shift");
        if (left)
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << n);
        return a >> n;
    }
    case Op::BitAnd:
        return a & b;
    case Op::BitOr:
        return a | b;
    case Op::BitXor:
        return a ^ b;
    case Op::Lt:
        return a < b;
    case Op::Le:
        return a <= b;
    case Op::Gt:
        return a > b;
    case Op::Ge:
        return a >= b;
    default:
        break;
    }
    no_operator(op, Value(a), Value(b), pos);
}

Value float_op(Op op, double a, double b, const Value& va, const Value& vb, Position pos) {
    switch (op) {
    case Op::Add:
        return a + b;
    case Op::Sub:
        return a - b;
    case Op::Mul:
        return a * b;
    case Op::Div:
        return a / b;
    case Op::Mod:
        return std::fmod(a, b);
    case Op::Pow:
        return std::pow(a, b);
    case Op::Lt:
        return a < b;
    case Op::Le:
        return a <= b;
    case Op::Gt:
        return a > b;
    case Op::Ge:
        return a >= b;
    default:
        break;
    }
    no_operator(op, va, vb, pos);
}

bool contains(const Value& container, const Value& item, Op op, Position pos) {
    switch (container.type()) {
    case Type::Array:
        for (const auto& v : container.as_array())
            if (values_equal(v, item))
                return true;
        return false;
    case Type::Map:
        if (item.is(Type::String))
            return container.as_map().count(item.as_string()) > 0;
        break;
    case Type::String:
        if (item.is(Type::String))
            return container.as_string().find(item.as_string()) != std::string::npos;
        if (item.is(Type::Char)) {
            std::string s = to_display(item);
            return container.as_string().find(s) != std::string::npos;
        }
        break;
    case Type::Blob:
        if (item.is(Type::Int)) {
            for (auto b : container.as_blob())
                if (b == item.as_int())
                    return true;
            return false;
        }
        break;
    default:
        break;
    }
    no_operator(op, item, container, pos);
}

} // namespace

Value binary_op(Op op, const Value& a, const Value& b, Position pos) {
    if (op == Op::Eq)
        return values_equal(a, b);
    if (op == Op::Ne)
        return !values_equal(a, b);
    if (op == Op::In)
        return contains(b, a, op, pos);
    if (op == Op::NotIn)
        return !contains(b, a, op, pos);
    if (a.is(Type::Int) && b.is(Type::Int))
        return int_op(op, a.as_int(), b.as_int(), pos);
    if (numeric(a) && numeric(b))
        return float_op(op, as_number(a), as_number(b), a, b, pos);
    if (a.is(Type::Bool) && b.is(Type::Bool)) {
        switch (op) {
        case Op::BitAnd:
            return a.as_bool() && b.as_bool();
        case Op::BitOr:
            return a.as_bool() || b.as_bool();
        case Op::BitXor:
            return a.as_bool() != b.as_bool();
        default:
            break;
        }
    }
    if (op == Op::Add) {
        bool as = a.is(Type::String) || a.is(Type::Char);
        bool bs = b.is(Type::String) || b.is(Type::Char);
        if ((a.is(Type::String) || b.is(Type::String)) || (as && bs)) {
            std::string s = a.is_unit() ? std::string() : to_display(a);
            if (!b.is_unit())
                s += to_display(b);
            return s;
        }
        if (a.is(Type::Array) && b.is(Type::Array)) {
            Array r = a.as_array();
            r.insert(r.end(), b.as_array().begin(), b.as_array().end());
            return r;
        }
        if (a.is(Type::Blob) && b.is(Type::Blob)) {
            Blob r = a.as_blob();
            r.insert(r.end(), b.as_blob().begin(), b.as_blob().end());
            return r;
        }
    }
    if (op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge) {
        int c = 0;
        if (a.is(Type::String) && b.is(Type::String))
            c = a.as_string().compare(b.as_string());
        else if (a.is(Type::Char) && b.is(Type::Char))
            c = a.as_char() < b.as_char() ? -1 : a.as_char() > b.as_char() ? 1 : 0;
        else
            no_operator(op, a, b, pos);
        switch (op) {
        case Op::Lt:
            return c < 0;
        case Op::Le:
            return c <= 0;
        case Op::Gt:
            return c > 0;
        default:
            return c >= 0;
        }
    }
    no_operator(op, a, b, pos);
}

void Evaluator::count(Position pos) {
    ++m_operations;
    if (m_engine.max_operations() != 0 && m_operations > m_engine.max_operations())
        fail(Error::Kind::TooManyOperations,
             "Too many operations: the limit is " + std::to_string(m_engine.max_operations()), pos);
}

void Evaluator::check_string(const std::string& s, Position pos) const {
    if (m_engine.max_string_size() != 0 && s.size() > m_engine.max_string_size())
        fail(Error::Kind::DataTooLarge,
             "Length of string too large: " + std::to_string(s.size()) + " bytes, the limit is " +
                 std::to_string(m_engine.max_string_size()),
             pos);
}

Value Evaluator::run_statements(const std::vector<NodePtr>& statements, Scope& scope) {
    Value last;
    try {
        for (const auto& st : statements) {
            Value v = eval_statement(*st, scope);
            if (m_returning) {
                m_returning = false;
                return std::exchange(m_return_value, Value());
            }
            last = (st->kind == NodeKind::ExprStmt && !st->has_semicolon) ? std::move(v) : Value();
        }
    } catch (ReturnSignal& r) {
        return std::move(r.value);
    }
    return last;
}

Value Evaluator::eval_statement(const Node& n, Scope& scope) {
    count(n.pos);
    switch (n.kind) {
    case NodeKind::Let:
    case NodeKind::Const: {
        Value v = n.kids.empty() ? Value() : eval(*n.kids[0], scope);
        scope.push(n.name, std::move(v), n.kind == NodeKind::Const);
        return Value();
    }
    case NodeKind::Return: {
        Value v = n.kids.empty() ? Value() : eval(*n.kids[0], scope);
        if (!n.direct)
            throw ReturnSignal{std::move(v)};
        m_return_value = std::move(v);
        m_returning = true;
        return Value();
    }
    case NodeKind::Throw: {
        Value v = n.kids.empty() ? Value() : eval(*n.kids[0], scope);
        fail(Error::Kind::Runtime, v.is_unit() ? "Runtime error" : to_display(v), n.pos);
    }
    case NodeKind::ExprStmt:
        return eval(*n.kids[0], scope);
    default:
        return eval(n, scope);
    }
}

Value Evaluator::eval_block(const Node& n, Scope& scope) {
    std::size_t mark = scope.m_vars.size();
    Value last;
    for (const auto& st : n.kids) {
        Value v = eval_statement(*st, scope);
        if (m_returning) {
            last = Value();
            break;
        }
        last = (st->kind == NodeKind::ExprStmt && !st->has_semicolon) ? std::move(v) : Value();
    }
    scope.m_vars.resize(mark);
    return last;
}

Value Evaluator::eval(const Node& n, Scope& scope) {
    count(n.pos);
    Value v = eval_inner(n, scope);
    if (v.is(Type::String))
        check_string(v.as_string(), n.pos);
    return v;
}

Value Evaluator::eval_inner(const Node& n, Scope& scope) {
    m_pos = n.pos;
    switch (n.kind) {
    case NodeKind::Literal:
        return n.literal;
    case NodeKind::Variable: {
        const Value* v = scope.get(n.name);
        if (!v)
            fail(Error::Kind::VariableNotFound, "Variable not found: " + n.name, n.pos);
        return *v;
    }
    case NodeKind::This:
        if (!m_this)
            fail(Error::Kind::Runtime, "'this' is not bound in this call", n.pos);
        return *m_this;
    case NodeKind::Interpolated: {
        std::string s;
        for (const auto& part : n.kids) {
            s += to_display(eval(*part, scope));
            check_string(s, n.pos);
        }
        return s;
    }
    case NodeKind::ArrayLit: {
        Array a;
        a.reserve(n.kids.size());
        for (const auto& k : n.kids)
            a.push_back(eval(*k, scope));
        return a;
    }
    case NodeKind::MapLit: {
        Map m;
        for (std::size_t i = 0; i < n.kids.size(); ++i)
            m[n.keys[i]] = eval(*n.kids[i], scope);
        return m;
    }
    case NodeKind::Unary: {
        Value v = eval(*n.kids[0], scope);
        switch (n.op) {
        case Op::Neg:
            if (v.is(Type::Int)) {
                if (v.as_int() == std::numeric_limits<std::int64_t>::min())
                    fail(Error::Kind::Arithmetic, "Negation overflow", n.pos);
                return -v.as_int();
            }
            if (v.is(Type::Float))
                return -v.as_float();
            break;
        case Op::Plus:
            if (numeric(v))
                return v;
            break;
        case Op::Not:
            if (v.is(Type::Bool))
                return !v.as_bool();
            break;
        default:
            break;
        }
        fail(Error::Kind::FunctionNotFound,
             std::string("Function not found: ") + op_text(n.op) + " (" + std::string(type_name(v.type())) +
                 ")",
             n.pos);
    }
    case NodeKind::Binary:
        return eval_binary(n, scope);
    case NodeKind::Assign:
        return eval_assign(n, scope);
    case NodeKind::Index: {
        Value base = eval(*n.kids[0], scope);
        Value idx = eval(*n.kids[1], scope);
        return eval_index(base, idx, n.pos);
    }
    case NodeKind::Property:
        return eval_property(eval(*n.kids[0], scope), n.name, n.pos);
    case NodeKind::Call:
        return eval_call(n, scope);
    case NodeKind::MethodCall:
        return eval_method(n, scope);
    case NodeKind::Closure: {
        auto fp = std::make_shared<FnPtr>();
        fp->def = n.fn;
        for (const auto& name : n.fn->captures)
            if (const Value* v = scope.get(name))
                fp->captured.emplace_back(name, *v);
        return std::shared_ptr<const FnPtr>(std::move(fp));
    }
    case NodeKind::If: {
        Value c = eval(*n.kids[0], scope);
        if (!c.is(Type::Bool))
            fail(Error::Kind::Runtime,
                 "A condition must be a boolean, not " + std::string(type_name(c.type())), n.kids[0]->pos);
        if (c.as_bool())
            return eval(*n.kids[1], scope);
        if (n.kids.size() > 2)
            return eval(*n.kids[2], scope);
        return Value();
    }
    case NodeKind::Switch: {
        Value v = eval(*n.kids[0], scope);
        for (const auto& c : n.cases) {
            bool hit = c.values.empty();
            for (const auto& cv : c.values)
                hit = hit || (cv.type() == v.type() && values_equal(cv, v));
            if (hit)
                return eval(*c.body, scope);
        }
        return Value();
    }
    case NodeKind::Block:
        return eval_block(n, scope);
    default:
        return eval_statement(n, scope);
    }
}

Value Evaluator::eval_binary(const Node& n, Scope& scope) {
    if (n.op == Op::And || n.op == Op::Or) {
        Value a = eval(*n.kids[0], scope);
        if (!a.is(Type::Bool))
            fail(Error::Kind::Runtime, std::string("Boolean operands expected for ") + op_text(n.op), n.pos);
        if (n.op == Op::And ? !a.as_bool() : a.as_bool())
            return a;
        Value b = eval(*n.kids[1], scope);
        if (!b.is(Type::Bool))
            fail(Error::Kind::Runtime, std::string("Boolean operands expected for ") + op_text(n.op), n.pos);
        return b;
    }
    Value a = eval(*n.kids[0], scope);
    Value b = eval(*n.kids[1], scope);
    return binary_op(n.op, a, b, n.pos);
}

namespace {

std::size_t normalise_index(std::int64_t i, std::size_t len, Position pos) {
    std::int64_t n = static_cast<std::int64_t>(len);
    std::int64_t j = i < 0 ? n + i : i;
    if (j < 0 || j >= n)
        fail(Error::Kind::Index,
             "Index " + std::to_string(i) + " out of bounds for length " + std::to_string(len), pos);
    return static_cast<std::size_t>(j);
}

} // namespace

Value Evaluator::eval_index(const Value& base, const Value& idx, Position pos) {
    switch (base.type()) {
    case Type::Array:
        if (idx.is(Type::Int))
            return base.as_array()[normalise_index(idx.as_int(), base.as_array().size(), pos)];
        break;
    case Type::Blob:
        if (idx.is(Type::Int))
            return std::int64_t{base.as_blob()[normalise_index(idx.as_int(), base.as_blob().size(), pos)]};
        break;
    case Type::Map:
        if (idx.is(Type::String)) {
            auto it = base.as_map().find(idx.as_string());
            return it == base.as_map().end() ? Value() : it->second;
        }
        break;
    case Type::String:
        if (idx.is(Type::Int)) {
            const std::string& s = base.as_string();
            std::size_t i = normalise_index(idx.as_int(), utf8::count(s), pos);
            return utf8::decode_at(s, utf8::offset(s, i));
        }
        break;
    default:
        break;
    }
    fail(Error::Kind::Index,
         "Cannot index " + std::string(type_name(base.type())) + " with " +
             std::string(type_name(idx.type())),
         pos);
}

Value Evaluator::eval_property(const Value& base, const std::string& name, Position pos) {
    if (base.is(Type::Map)) {
        auto it = base.as_map().find(name);
        return it == base.as_map().end() ? Value() : it->second;
    }
    fail(Error::Kind::FunctionNotFound,
         "Property not found: " + name + " on " + std::string(type_name(base.type())), pos);
}

Value* Evaluator::lvalue(const Node& n, Scope& scope, bool for_write) {
    switch (n.kind) {
    case NodeKind::Variable: {
        for (auto it = scope.m_vars.rbegin(); it != scope.m_vars.rend(); ++it) {
            if (it->name == n.name) {
                if (it->constant) {
                    if (for_write)
                        fail(Error::Kind::Runtime, "Cannot modify the constant " + n.name, n.pos);
                    return nullptr;
                }
                return &it->value;
            }
        }
        fail(Error::Kind::VariableNotFound, "Variable not found: " + n.name, n.pos);
    }
    case NodeKind::This:
        if (!m_this)
            fail(Error::Kind::Runtime, "'this' is not bound in this call", n.pos);
        return m_this;
    case NodeKind::Index: {
        // The index is evaluated before the storage is found, so nothing it does can move that storage.
        Value idx = eval(*n.kids[1], scope);
        Value* base = lvalue(*n.kids[0], scope, for_write);
        if (!base)
            return nullptr;
        if (base->is(Type::Array) && idx.is(Type::Int)) {
            Array& a = base->as_array_mut();
            return &a[normalise_index(idx.as_int(), a.size(), n.pos)];
        }
        if (base->is(Type::Map) && idx.is(Type::String)) {
            // Only a write creates a missing entry; a method call on it works on ().
            if (!for_write && !base->as_map().count(idx.as_string()))
                return nullptr;
            return &base->as_map_mut()[idx.as_string()];
        }
        return nullptr;
    }
    case NodeKind::Property: {
        Value* base = lvalue(*n.kids[0], scope, for_write);
        if (!base)
            return nullptr;
        if (base->is(Type::Map)) {
            if (!for_write && !base->as_map().count(n.name))
                return nullptr;
            return &base->as_map_mut()[n.name];
        }
        fail(Error::Kind::FunctionNotFound,
             "Property not found: " + n.name + " on " + std::string(type_name(base->type())), n.pos);
    }
    default:
        return nullptr;
    }
}

Value Evaluator::eval_assign(const Node& n, Scope& scope) {
    const Node& target = *n.kids[0];
    Value rhs = eval(*n.kids[1], scope);
    auto combine = [&](const Value& current) {
        Value r = n.compound ? binary_op(n.op2, current, rhs, n.pos) : rhs;
        if (r.is(Type::String))
            check_string(r.as_string(), n.pos);
        return r;
    };
    // Bytes of a BLOB and characters of a string are not values of their own: write them in place.
    if (target.kind == NodeKind::Index) {
        Value idx = eval(*target.kids[1], scope);
        Value* base = lvalue(*target.kids[0], scope, true);
        if (base && base->is(Type::Blob) && idx.is(Type::Int)) {
            Blob& b = base->as_blob_mut();
            std::size_t i = normalise_index(idx.as_int(), b.size(), n.pos);
            Value r = combine(Value(std::int64_t{b[i]}));
            if (!r.is(Type::Int))
                fail(Error::Kind::Runtime, "A BLOB holds integers only", n.pos);
            b[i] = static_cast<std::uint8_t>(r.as_int() & 0xFF);
            return Value();
        }
        if (base && base->is(Type::String) && idx.is(Type::Int)) {
            std::string& s = base->as_string_mut();
            std::size_t i = normalise_index(idx.as_int(), utf8::count(s), n.pos);
            std::size_t at = utf8::offset(s, i);
            Value r = combine(Value(utf8::decode_at(s, at)));
            if (!r.is(Type::Char))
                fail(Error::Kind::Runtime, "A string holds characters only", n.pos);
            std::size_t len = utf8::offset(s, i + 1);
            len = (len == std::string::npos ? s.size() : len) - at;
            s.replace(at, len, to_display(r));
            check_string(s, n.pos);
            return Value();
        }
        if (base && base->is(Type::Array) && idx.is(Type::Int)) {
            Array& a = base->as_array_mut();
            Value& slot = a[normalise_index(idx.as_int(), a.size(), n.pos)];
            slot = combine(slot);
            return Value();
        }
        if (base && base->is(Type::Map) && idx.is(Type::String)) {
            Value& slot = base->as_map_mut()[idx.as_string()];
            slot = combine(slot);
            return Value();
        }
        if (!base)
            fail(Error::Kind::Runtime, "Cannot assign to this expression", n.pos);
        fail(Error::Kind::Index,
             "Cannot index " + std::string(type_name(base->type())) + " with " +
                 std::string(type_name(idx.type())),
             n.pos);
    }
    Value* slot = lvalue(target, scope, true);
    if (!slot)
        fail(Error::Kind::Runtime, "Cannot assign to this expression", n.pos);
    *slot = combine(*slot);
    return Value();
}

Value Evaluator::call_native(const std::vector<NativeOverload>* overloads, const std::string& shown_name,
                             std::span<Value*> args, Position pos) {
    if (overloads) {
        for (const auto& o : *overloads) {
            if (o.params.size() != args.size())
                continue;
            bool match = true;
            for (std::size_t i = 0; i < args.size() && match; ++i)
                match = o.params[i] == Type::Any || o.params[i] == args[i]->type();
            if (!match)
                continue;
            CallContext ctx(*this);
            m_pos = pos;
            return o.fn(ctx, args);
        }
    }
    fail(Error::Kind::FunctionNotFound, "Function not found: " + signature(shown_name, args), pos);
}

Value Evaluator::call_script(const FnDef& def, std::vector<Value>& args, Value* self,
                             const std::vector<std::pair<std::string, Value>>* captured, Position pos) {
    if (m_level >= m_engine.max_call_levels())
        fail(Error::Kind::StackOverflow,
             "Stack overflow: more than " + std::to_string(m_engine.max_call_levels()) + " nested calls in " +
                 def.name,
             pos);
    Scope local;
    local.m_vars.reserve(def.params.size() + (captured ? captured->size() : 0) + 4);
    if (captured)
        for (const auto& [name, v] : *captured)
            local.push(name, v);
    for (std::size_t i = 0; i < def.params.size(); ++i)
        local.push(def.params[i], std::move(args[i]));
    ++m_level;
    Value* saved_this = m_this;
    m_this = self;
    struct Restore {
        Evaluator& e;
        Value* t;
        ~Restore() {
            --e.m_level;
            e.m_this = t;
        }
    } restore{*this, saved_this};
    try {
        Value v = eval_block(*def.body, local);
        if (m_returning) {
            m_returning = false;
            return std::exchange(m_return_value, Value());
        }
        return v;
    } catch (ReturnSignal& r) {
        return std::move(r.value);
    }
}

Value Evaluator::call_fnptr(const FnPtr& fn, std::vector<Value> args, Position pos) {
    if (args.size() != fn.def->params.size())
        fail(Error::Kind::FunctionNotFound,
             "Function not found: the closure takes " + std::to_string(fn.def->params.size()) +
                 " arguments, not " + std::to_string(args.size()),
             pos);
    return call_script(*fn.def, args, nullptr, &fn.captured, pos);
}

Value Evaluator::eval_call(const Node& n, Scope& scope) {
    std::vector<Value> values;
    values.reserve(n.kids.size());
    for (const auto& k : n.kids)
        values.push_back(eval(*k, scope));
    // Argument lists are short: their pointers live on the stack.
    Value* ptr_buf[8];
    std::vector<Value*> ptr_big;
    std::span<Value*> ptrs;
    if (values.size() <= 8) {
        for (std::size_t i = 0; i < values.size(); ++i)
            ptr_buf[i] = &values[i];
        ptrs = std::span<Value*>(ptr_buf, values.size());
    } else {
        for (auto& v : values)
            ptr_big.push_back(&v);
        ptrs = ptr_big;
    }
    if (!n.ns.empty()) {
        const Module* m = m_engine.find_module(n.ns);
        if (!m)
            fail(Error::Kind::FunctionNotFound, "Module not found: " + n.ns, n.pos);
        return call_native(m->find(n.name), n.ns + "::" + n.name, ptrs, n.pos);
    }
    if (m_program) {
        auto it = m_program->functions.find(FnKey{n.name, values.size()});
        if (it != m_program->functions.end())
            return call_script(*it->second, values, nullptr, nullptr, n.pos);
    }
    if (const auto* natives = m_engine.find_fn(n.name)) {
        for (const auto& o : *natives) {
            if (o.params.size() != ptrs.size())
                continue;
            bool match = true;
            for (std::size_t i = 0; i < ptrs.size() && match; ++i)
                match = o.params[i] == Type::Any || o.params[i] == ptrs[i]->type();
            if (match)
                return call_native(natives, n.name, ptrs, n.pos);
        }
    }
    if (const Value* v = scope.get(n.name); v && v->is(Type::FnPtr)) {
        auto fn = std::get<std::shared_ptr<const FnPtr>>(v->v);
        return call_fnptr(*fn, std::move(values), n.pos);
    }
    fail(Error::Kind::FunctionNotFound, "Function not found: " + signature(n.name, ptrs), n.pos);
}

Value Evaluator::eval_method(const Node& n, Scope& scope) {
    std::vector<Value> values;
    values.reserve(n.kids.size());
    values.emplace_back();
    for (std::size_t i = 1; i < n.kids.size(); ++i)
        values.push_back(eval(*n.kids[i], scope));
    // The object is found last: the arguments above cannot move its storage any more.
    Value* self = lvalue(*n.kids[0], scope, false);
    if (!self) {
        values[0] = eval(*n.kids[0], scope);
        self = &values[0];
    }
    if (m_program) {
        auto it = m_program->functions.find(FnKey{n.name, values.size() - 1});
        if (it != m_program->functions.end()) {
            std::vector<Value> args(std::make_move_iterator(values.begin() + 1),
                                    std::make_move_iterator(values.end()));
            return call_script(*it->second, args, self, nullptr, n.pos);
        }
    }
    Value* ptr_buf[8];
    std::vector<Value*> ptr_big;
    std::span<Value*> ptrs;
    if (values.size() <= 8) {
        ptr_buf[0] = self;
        for (std::size_t i = 1; i < values.size(); ++i)
            ptr_buf[i] = &values[i];
        ptrs = std::span<Value*>(ptr_buf, values.size());
    } else {
        ptr_big.push_back(self);
        for (std::size_t i = 1; i < values.size(); ++i)
            ptr_big.push_back(&values[i]);
        ptrs = ptr_big;
    }
    return call_native(m_engine.find_fn(n.name), n.name, ptrs, n.pos);
}

} // namespace rhai
