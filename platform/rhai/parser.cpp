#include "ast.h"
#include "utf8.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace rhai {
namespace {

enum class Tok { End, Ident, Int, Float, String, Char, Backtick, Punct };

struct Segment {
    bool is_expr = false;
    std::string text; // literal text, or the source of the interpolated expression
    Position pos;
};

struct Token {
    Tok kind = Tok::End;
    std::string text; // identifier, punctuator, decoded string
    std::int64_t i = 0;
    double f = 0;
    char32_t c = 0;
    std::vector<Segment> segments;
    Position pos;
};

[[noreturn]] void fail(const std::string& msg, Position pos) {
    throw Error(Error::Kind::Parse, msg, pos);
}

const char* const kPuncts[] = {"**=", "<<=", ">>=", "..=", "::", "=>", "==", "!=", "<=", ">=", "&&",
                               "||",  "+=",  "-=",  "*=",  "/=", "%=", "&=", "|=", "^=", "**", "<<",
                               ">>",  "#{",  "..",  "?.",  "??", "+",  "-",  "*",  "/",  "%",  "<",
                               ">",   "=",   "!",   "&",   "|",  "^",  ".",  ",",  ";",  ":",  "(",
                               ")",   "[",   "]",   "{",   "}",  "?",  "#",  "@",  "$",  "~"};

class Lexer {
public:
    Lexer(std::string_view src, Position origin, const Engine& engine)
        : m_src(src), m_line(origin.line), m_col(origin.column), m_engine(engine) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        for (;;) {
            skip_space();
            Token t;
            t.pos = {m_line, m_col};
            if (m_i >= m_src.size()) {
                out.push_back(t);
                return out;
            }
            char ch = m_src[m_i];
            if (is_ident_start(ch)) {
                std::size_t start = m_i;
                while (m_i < m_src.size() && is_ident_char(m_src[m_i]))
                    advance();
                t.kind = Tok::Ident;
                t.text = std::string(m_src.substr(start, m_i - start));
                if (m_engine.disabled_symbols().count(t.text))
                    fail("'" + t.text + "' is a disabled symbol", t.pos);
            } else if (ch >= '0' && ch <= '9') {
                number(t);
            } else if (ch == '"') {
                t.kind = Tok::String;
                t.text = quoted('"', t.pos);
            } else if (ch == '\'') {
                t.kind = Tok::Char;
                std::string s = quoted('\'', t.pos);
                std::vector<char32_t> cps = decode(s);
                if (cps.size() != 1)
                    fail("A character literal holds exactly one character", t.pos);
                t.c = cps[0];
            } else if (ch == '`') {
                t.kind = Tok::Backtick;
                backtick(t);
            } else {
                t.kind = Tok::Punct;
                for (const char* p : kPuncts) {
                    std::size_t n = std::strlen(p);
                    if (m_src.compare(m_i, n, p) == 0) {
                        t.text = p;
                        for (std::size_t k = 0; k < n; ++k)
                            advance();
                        break;
                    }
                }
                if (t.text.empty())
                    fail(std::string("Unexpected character '") + ch + "'", t.pos);
            }
            out.push_back(std::move(t));
        }
    }

private:
    static bool is_ident_start(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

    void advance() {
        if (m_src[m_i] == '\n') {
            ++m_line;
            m_col = 1;
        } else if ((static_cast<unsigned char>(m_src[m_i]) & 0xC0) != 0x80) {
            ++m_col;
        }
        ++m_i;
    }

    void skip_space() {
        while (m_i < m_src.size()) {
            char c = m_src[m_i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                advance();
            } else if (m_src.compare(m_i, 2, "//") == 0) {
                while (m_i < m_src.size() && m_src[m_i] != '\n')
                    advance();
            } else if (m_src.compare(m_i, 2, "/*") == 0) {
                Position start{m_line, m_col};
                int depth = 0;
                do {
                    if (m_i >= m_src.size())
                        fail("Unterminated comment", start);
                    if (m_src.compare(m_i, 2, "/*") == 0) {
                        ++depth;
                        advance();
                        advance();
                    } else if (m_src.compare(m_i, 2, "*/") == 0) {
                        --depth;
                        advance();
                        advance();
                    } else {
                        advance();
                    }
                } while (depth > 0);
            } else {
                return;
            }
        }
    }

    void number(Token& t) {
        std::size_t start = m_i;
        int radix = 10;
        if (m_src[m_i] == '0' && m_i + 1 < m_src.size() &&
            (m_src[m_i + 1] == 'x' || m_src[m_i + 1] == 'o' || m_src[m_i + 1] == 'b')) {
            radix = m_src[m_i + 1] == 'x' ? 16 : m_src[m_i + 1] == 'o' ? 8 : 2;
            advance();
            advance();
            std::string digits;
            while (m_i < m_src.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_src[m_i])) || m_src[m_i] == '_')) {
                if (m_src[m_i] != '_')
                    digits += m_src[m_i];
                advance();
            }
            std::uint64_t u = 0;
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), u, radix);
            if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size())
                fail("Invalid number '" + std::string(m_src.substr(start, m_i - start)) + "'", t.pos);
            t.kind = Tok::Int;
            t.i = static_cast<std::int64_t>(u); // full 64-bit patterns, as memo fields need
            return;
        }
        std::string text;
        bool is_float = false;
        auto digits = [&] {
            while (m_i < m_src.size() && ((m_src[m_i] >= '0' && m_src[m_i] <= '9') || m_src[m_i] == '_')) {
                if (m_src[m_i] != '_')
                    text += m_src[m_i];
                advance();
            }
        };
        digits();
        if (m_i + 1 < m_src.size() && m_src[m_i] == '.' && m_src[m_i + 1] >= '0' && m_src[m_i + 1] <= '9') {
            is_float = true;
            text += '.';
            advance();
            digits();
        }
        if (m_i < m_src.size() && (m_src[m_i] == 'e' || m_src[m_i] == 'E')) {
            std::size_t k = m_i + 1;
            if (k < m_src.size() && (m_src[k] == '+' || m_src[k] == '-'))
                ++k;
            if (k < m_src.size() && m_src[k] >= '0' && m_src[k] <= '9') {
                is_float = true;
                text += 'e';
                advance();
                if (m_src[m_i] == '+' || m_src[m_i] == '-') {
                    text += m_src[m_i];
                    advance();
                }
                digits();
            }
        }
        if (m_i < m_src.size() && is_ident_start(m_src[m_i]))
            fail("Invalid number '" + std::string(m_src.substr(start, m_i - start + 1)) + "'", t.pos);
        if (is_float) {
            t.kind = Tok::Float;
            auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), t.f);
            if (ec != std::errc())
                fail("Invalid number '" + text + "'", t.pos);
            (void)p;
        } else {
            t.kind = Tok::Int;
            auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), t.i);
            if (ec != std::errc())
                fail("Integer literal out of range: " + text, t.pos);
            (void)p;
        }
    }

    unsigned hex_escape(int n, Position pos) {
        unsigned v = 0;
        for (int k = 0; k < n; ++k) {
            if (m_i >= m_src.size() || !std::isxdigit(static_cast<unsigned char>(m_src[m_i])))
                fail("Invalid escape sequence", pos);
            char c = m_src[m_i];
            v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
            advance();
        }
        return v;
    }

    std::string quoted(char quote, Position pos) {
        advance();
        std::string out;
        for (;;) {
            if (m_i >= m_src.size() || m_src[m_i] == '\n')
                fail(quote == '"' ? "Unterminated string" : "Unterminated character", pos);
            char c = m_src[m_i];
            if (c == quote) {
                advance();
                return out;
            }
            if (c != '\\') {
                out += c;
                advance();
                continue;
            }
            advance();
            if (m_i >= m_src.size())
                fail("Unterminated string", pos);
            char e = m_src[m_i];
            advance();
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '0':
                out += '\0';
                break;
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case '\'':
                out += '\'';
                break;
            case 'x':
                utf8::append(out, hex_escape(2, pos));
                break;
            case 'u':
                utf8::append(out, hex_escape(4, pos));
                break;
            case 'U': {
                unsigned v = hex_escape(8, pos);
                if (v > 0x10FFFF)
                    fail("Invalid escape sequence", pos);
                utf8::append(out, v);
                break;
            }
            case '\n': // a line continuation: the break and the next line's indentation vanish
                while (m_i < m_src.size() && (m_src[m_i] == ' ' || m_src[m_i] == '\t'))
                    advance();
                break;
            default:
                fail(std::string("Invalid escape sequence '\\") + e + "'", pos);
            }
        }
    }

    void backtick(Token& t) {
        advance();
        Segment lit;
        for (;;) {
            if (m_i >= m_src.size())
                fail("Unterminated string", t.pos);
            char c = m_src[m_i];
            if (c == '`') {
                advance();
                if (!lit.text.empty())
                    t.segments.push_back(std::move(lit));
                return;
            }
            if (c == '$' && m_i + 1 < m_src.size() && m_src[m_i + 1] == '{') {
                if (!lit.text.empty())
                    t.segments.push_back(std::move(lit));
                lit = Segment{};
                advance();
                advance();
                Segment expr;
                expr.is_expr = true;
                expr.pos = {m_line, m_col};
                int depth = 1;
                std::size_t start = m_i;
                char in_quote = 0;
                while (true) {
                    if (m_i >= m_src.size())
                        fail("Unterminated interpolation", t.pos);
                    char d = m_src[m_i];
                    if (in_quote) {
                        if (d == '\\')
                            advance();
                        else if (d == in_quote)
                            in_quote = 0;
                    } else if (d == '"' || d == '\'' || d == '`') {
                        in_quote = d;
                    } else if (d == '{') {
                        ++depth;
                    } else if (d == '}' && --depth == 0) {
                        break;
                    }
                    advance();
                }
                expr.text = std::string(m_src.substr(start, m_i - start));
                advance();
                t.segments.push_back(std::move(expr));
                continue;
            }
            lit.text += c;
            advance();
        }
    }

    static std::vector<char32_t> decode(const std::string& s) {
        std::vector<char32_t> out;
        for (std::size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
            for (int k = 1; k < n && i + k < s.size(); ++k)
                v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            out.push_back(v);
            i += n;
        }
        return out;
    }

    std::string_view m_src;
    std::size_t m_i = 0;
    int m_line;
    int m_col;
    const Engine& m_engine;
};

int precedence(const Token& t) {
    if (t.kind == Tok::Ident && t.text == "in")
        return 110;
    if (t.kind != Tok::Punct)
        return 0;
    static const std::map<std::string, int> table = {
        {"||", 30}, {"|", 30},   {"^", 30},   {"&&", 60},  {"&", 60},  {"==", 90}, {"!=", 90},
        {"<", 130}, {"<=", 130}, {">", 130},  {">=", 130}, {"+", 150}, {"-", 150}, {"*", 180},
        {"/", 180}, {"%", 180},  {"**", 190}, {"<<", 210}, {">>", 210}};
    auto it = table.find(t.text);
    return it == table.end() ? 0 : it->second;
}

Op binary_op(const std::string& s) {
    static const std::map<std::string, Op> table = {
        {"+", Op::Add},    {"-", Op::Sub},  {"*", Op::Mul},  {"/", Op::Div},    {"%", Op::Mod},
        {"**", Op::Pow},   {"<<", Op::Shl}, {">>", Op::Shr}, {"&", Op::BitAnd}, {"|", Op::BitOr},
        {"^", Op::BitXor}, {"==", Op::Eq},  {"!=", Op::Ne},  {"<", Op::Lt},     {"<=", Op::Le},
        {">", Op::Gt},     {">=", Op::Ge},  {"&&", Op::And}, {"||", Op::Or},    {"in", Op::In}};
    return table.at(s);
}

const std::set<std::string>& keywords() {
    static const std::set<std::string> k = {
        "let",    "const",  "fn",    "if",    "else",    "switch", "return", "throw", "true",
        "false",  "this",   "while", "loop",  "do",      "for",    "in",     "break", "continue",
        "import", "export", "try",   "catch", "private", "global", "as",     "until"};
    return k;
}

class Parser {
public:
    Parser(std::vector<Token> tokens, const Engine& engine, Program& program, std::size_t depth, bool in_fn,
           std::vector<std::set<std::string>>* captures)
        : m_t(std::move(tokens)), m_engine(engine), m_program(program), m_depth(depth), m_in_fn(in_fn),
          m_captures(captures ? captures : &m_own_captures) {}

    void parse_top() {
        while (!at_end()) {
            if (is_kw("fn")) {
                parse_fn();
                continue;
            }
            if (is_punct(";")) {
                next();
                continue;
            }
            m_program.statements.push_back(parse_statement(true));
        }
    }

    NodePtr parse_single_expression() {
        NodePtr e = parse_expr();
        if (!at_end())
            fail("Unexpected '" + describe(cur()) + "' in interpolation", cur().pos);
        return e;
    }

private:
    const Token& cur() const { return m_t[m_i]; }
    const Token& peek(std::size_t k = 1) const { return m_t[std::min(m_i + k, m_t.size() - 1)]; }
    bool at_end() const { return cur().kind == Tok::End; }
    Token next() { return m_t[m_i < m_t.size() - 1 ? m_i++ : m_i]; }
    bool is_punct(const char* p) const { return cur().kind == Tok::Punct && cur().text == p; }
    bool is_kw(const char* k) const { return cur().kind == Tok::Ident && cur().text == k; }
    static std::string describe(const Token& t) {
        switch (t.kind) {
        case Tok::End:
            return "end of script";
        case Tok::Int:
            return std::to_string(t.i);
        case Tok::Float:
            return "number";
        case Tok::String:
            return "string";
        case Tok::Char:
            return "character";
        case Tok::Backtick:
            return "string";
        default:
            return t.text;
        }
    }
    void expect(const char* p) {
        if (!is_punct(p))
            fail(std::string("Expected '") + p + "' but found '" + describe(cur()) + "'", cur().pos);
        next();
    }
    std::string expect_ident(const char* what) {
        if (cur().kind != Tok::Ident || keywords().count(cur().text))
            fail(std::string("Expected ") + what + " but found '" + describe(cur()) + "'", cur().pos);
        return next().text;
    }

    std::size_t max_depth() const {
        return m_in_fn ? m_engine.max_fn_expr_depth() : m_engine.max_expr_depth();
    }
    struct DepthGuard {
        Parser& p;
        DepthGuard(Parser& parser, Position pos) : p(parser) {
            if (++p.m_depth > p.max_depth() && p.max_depth() != 0)
                fail("Expression nested too deeply", pos);
        }
        ~DepthGuard() { --p.m_depth; }
    };

    static std::shared_ptr<Node> make(NodeKind k, Position pos) {
        auto n = std::make_shared<Node>();
        n->kind = k;
        n->pos = pos;
        return n;
    }

    void refuse_unsupported_keyword() {
        const Token& t = cur();
        if (t.kind != Tok::Ident)
            return;
        const std::string& k = t.text;
        if (k == "while" || k == "loop" || k == "do" || k == "for") {
            if (!m_engine.allow_looping())
                fail("Loops are not allowed: '" + k + "'", t.pos);
            fail("'" + k + "' loops are not supported", t.pos);
        }
        if (k == "break" || k == "continue")
            fail("'" + k + "' outside a loop", t.pos);
        if (k == "import" || k == "export" || k == "try" || k == "catch" || k == "private" || k == "global")
            fail("'" + k + "' is not supported", t.pos);
        if (k == "fn")
            fail("Functions can only be defined at the top level of a script", t.pos);
    }

    void parse_fn() {
        Position pos = cur().pos;
        next();
        auto def = std::make_shared<FnDef>();
        def->pos = pos;
        def->name = expect_ident("a function name");
        expect("(");
        while (!is_punct(")")) {
            std::string p = expect_ident("a parameter name");
            for (const auto& q : def->params)
                if (q == p)
                    fail("Duplicated parameter '" + p + "'", pos);
            def->params.push_back(p);
            if (!is_punct(")"))
                expect(",");
        }
        next();
        if (!is_punct("{"))
            fail("Expected '{' to start the body of function '" + def->name + "'", cur().pos);
        bool was_in_fn = m_in_fn;
        std::size_t was_depth = m_depth;
        bool was_chain = m_stmt_chain;
        m_in_fn = true;
        m_depth = 0;
        m_stmt_chain = true;
        def->body = parse_block();
        m_stmt_chain = was_chain;
        m_in_fn = was_in_fn;
        m_depth = was_depth;
        auto key = std::make_pair(def->name, def->params.size());
        if (m_program.functions.count(key))
            fail("Function '" + def->name + "' with " + std::to_string(def->params.size()) +
                     " parameters is already defined",
                 pos);
        m_program.functions[key] = std::move(def);
    }

    static bool block_like(const Node& n) {
        return n.kind == NodeKind::If || n.kind == NodeKind::Switch || n.kind == NodeKind::Block;
    }

    NodePtr parse_statement(bool top) {
        refuse_unsupported_keyword();
        Position pos = cur().pos;
        std::shared_ptr<Node> st;
        bool needs_end = true;
        if (is_kw("let") || is_kw("const")) {
            bool is_const = is_kw("const");
            next();
            st = make(is_const ? NodeKind::Const : NodeKind::Let, pos);
            st->name = expect_ident("a variable name");
            if (is_punct("=")) {
                next();
                st->kids.push_back(parse_expr());
            } else if (is_const) {
                fail("A constant needs a value", pos);
            }
        } else if (is_kw("return") || is_kw("throw")) {
            st = make(is_kw("return") ? NodeKind::Return : NodeKind::Throw, pos);
            st->direct = m_stmt_chain;
            next();
            if (!is_punct(";") && !is_punct("}") && !at_end())
                st->kids.push_back(parse_expr());
        } else if (is_kw("if") || is_kw("switch") || is_punct("{")) {
            // At the start of a statement these end the statement: what follows on the next line is a
            // statement of its own, never an index or an operator applied to them.
            DepthGuard g(*this, pos);
            NodePtr e = is_kw("if") ? parse_if() : is_kw("switch") ? parse_switch() : parse_block();
            needs_end = false;
            st = make(NodeKind::ExprStmt, pos);
            st->kids.push_back(e);
        } else {
            NodePtr e = parse_expr();
            static const std::set<std::string> assignments = {
                "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "**=", "<<=", ">>="};
            if (cur().kind == Tok::Punct && assignments.count(cur().text)) {
                std::string op = next().text;
                if (e->kind != NodeKind::Variable && e->kind != NodeKind::Index &&
                    e->kind != NodeKind::Property && e->kind != NodeKind::This)
                    fail("Cannot assign to this expression", e->pos);
                auto a = make(NodeKind::Assign, pos);
                if (op != "=") {
                    a->compound = true;
                    a->op2 = binary_op(op.substr(0, op.size() - 1));
                }
                a->kids.push_back(e);
                a->kids.push_back(parse_expr());
                st = make(NodeKind::ExprStmt, pos);
                st->kids.push_back(a);
            } else {
                needs_end = !block_like(*e);
                st = make(NodeKind::ExprStmt, pos);
                st->kids.push_back(e);
            }
        }
        if (is_punct(";")) {
            next();
            st->has_semicolon = true;
        } else if (needs_end && !is_punct("}") && !at_end()) {
            fail("Expected ';' but found '" + describe(cur()) + "'", cur().pos);
        }
        (void)top;
        return st;
    }

    NodePtr parse_block() {
        Position pos = cur().pos;
        DepthGuard g(*this, pos);
        expect("{");
        auto b = make(NodeKind::Block, pos);
        while (!is_punct("}")) {
            if (at_end())
                fail("Expected '}' to close the block", pos);
            if (is_punct(";")) {
                next();
                continue;
            }
            b->kids.push_back(parse_statement(false));
        }
        next();
        return b;
    }

    NodePtr parse_expr() {
        DepthGuard g(*this, cur().pos);
        bool chain = m_stmt_chain;
        m_stmt_chain = false;
        NodePtr e = parse_binary(1);
        m_stmt_chain = chain;
        return e;
    }

    NodePtr parse_binary(int min_prec) {
        NodePtr lhs = parse_unary();
        for (;;) {
            const Token& t = cur();
            int p = precedence(t);
            bool not_in =
                t.kind == Tok::Punct && t.text == "!" && peek().kind == Tok::Ident && peek().text == "in";
            if (not_in)
                p = 110;
            if (p == 0 || p < min_prec)
                return lhs;
            Position pos = t.pos;
            Op op = not_in ? Op::NotIn : binary_op(t.text);
            next();
            if (not_in)
                next();
            bool right_assoc = op == Op::Pow;
            NodePtr rhs = parse_binary(right_assoc ? p : p + 1);
            auto b = make(NodeKind::Binary, pos);
            b->op = op;
            b->kids = {lhs, rhs};
            lhs = b;
        }
    }

    NodePtr parse_unary() {
        if (is_punct("-") || is_punct("+") || is_punct("!")) {
            Position pos = cur().pos;
            DepthGuard g(*this, pos);
            std::string op = next().text;
            NodePtr operand = parse_unary();
            // A negative literal stays a literal, so i64::MIN can be written.
            if (op == "-" && operand->kind == NodeKind::Literal && operand->literal.is(Type::Int) &&
                operand->literal.as_int() != std::numeric_limits<std::int64_t>::min()) {
                auto n = make(NodeKind::Literal, pos);
                n->literal = -operand->literal.as_int();
                return n;
            }
            auto u = make(NodeKind::Unary, pos);
            u->op = op == "-" ? Op::Neg : op == "+" ? Op::Plus : Op::Not;
            u->kids.push_back(operand);
            return u;
        }
        return parse_postfix(parse_primary());
    }

    std::vector<NodePtr> parse_args() {
        expect("(");
        std::vector<NodePtr> args;
        while (!is_punct(")")) {
            args.push_back(parse_expr());
            if (!is_punct(")"))
                expect(",");
        }
        next();
        return args;
    }

    NodePtr parse_postfix(NodePtr e) {
        for (;;) {
            if (is_punct(".")) {
                Position pos = cur().pos;
                next();
                std::string name = expect_ident("a property or method name");
                if (is_punct("(")) {
                    auto m = make(NodeKind::MethodCall, pos);
                    m->name = name;
                    m->kids.push_back(e);
                    for (auto& a : parse_args())
                        m->kids.push_back(a);
                    e = m;
                } else {
                    auto p = make(NodeKind::Property, pos);
                    p->name = name;
                    p->kids.push_back(e);
                    e = p;
                }
            } else if (is_punct("[")) {
                Position pos = cur().pos;
                next();
                auto ix = make(NodeKind::Index, pos);
                ix->kids.push_back(e);
                ix->kids.push_back(parse_expr());
                expect("]");
                e = ix;
            } else if (is_punct("?.") || is_punct("??")) {
                fail("'" + cur().text + "' is not supported", cur().pos);
            } else {
                return e;
            }
        }
    }

    Value switch_literal() {
        const Token& t = cur();
        Position pos = t.pos;
        bool neg = false;
        if (is_punct("-")) {
            neg = true;
            next();
        }
        Token v = next();
        switch (v.kind) {
        case Tok::Int:
            return Value(neg ? -v.i : v.i);
        case Tok::Float:
            return Value(neg ? -v.f : v.f);
        case Tok::String:
            if (!neg)
                return Value(v.text);
            break;
        case Tok::Char:
            if (!neg)
                return Value(v.c);
            break;
        case Tok::Ident:
            if (!neg && (v.text == "true" || v.text == "false"))
                return Value(v.text == "true");
            break;
        default:
            break;
        }
        fail("A switch case must be a constant", pos);
    }

    NodePtr parse_switch() {
        Position pos = cur().pos;
        next();
        auto s = make(NodeKind::Switch, pos);
        s->kids.push_back(parse_expr());
        expect("{");
        bool seen_default = false;
        while (!is_punct("}")) {
            if (at_end())
                fail("Expected '}' to close the switch", pos);
            SwitchCase c;
            if (cur().kind == Tok::Ident && cur().text == "_") {
                next();
                if (seen_default)
                    fail("Duplicated default case", pos);
                seen_default = true;
            } else {
                if (seen_default)
                    fail("The default case must come last", cur().pos);
                c.values.push_back(switch_literal());
                while (is_punct("|")) {
                    next();
                    c.values.push_back(switch_literal());
                }
                if (is_kw("if"))
                    fail("Conditions on switch cases are not supported", cur().pos);
            }
            expect("=>");
            bool block = is_punct("{");
            c.body = block ? parse_block() : parse_expr();
            s->cases.push_back(std::move(c));
            if (is_punct(","))
                next();
            else if (!is_punct("}") && !block)
                fail("Expected ',' between switch cases", cur().pos);
        }
        next();
        return s;
    }

    NodePtr parse_if() {
        Position pos = cur().pos;
        next();
        auto n = make(NodeKind::If, pos);
        n->kids.push_back(parse_expr());
        n->kids.push_back(parse_block());
        if (is_kw("else")) {
            next();
            if (is_kw("if")) {
                DepthGuard g(*this, cur().pos);
                n->kids.push_back(parse_if());
            } else {
                n->kids.push_back(parse_block());
            }
        }
        return n;
    }

    NodePtr parse_closure() {
        Position pos = cur().pos;
        auto def = std::make_shared<FnDef>();
        def->pos = pos;
        def->name = "anonymous";
        if (is_punct("||")) {
            next();
        } else {
            expect("|");
            while (!is_punct("|")) {
                def->params.push_back(expect_ident("a parameter name"));
                if (!is_punct("|"))
                    expect(",");
            }
            next();
        }
        m_captures->emplace_back();
        NodePtr body = parse_expr();
        std::set<std::string> used = std::move(m_captures->back());
        m_captures->pop_back();
        for (const auto& name : used) {
            bool is_param = false;
            for (const auto& p : def->params)
                is_param = is_param || p == name;
            if (!is_param) {
                def->captures.push_back(name);
                if (!m_captures->empty())
                    m_captures->back().insert(name);
            }
        }
        if (body->kind == NodeKind::Block) {
            def->body = body;
        } else {
            auto b = make(NodeKind::Block, body->pos);
            auto st = make(NodeKind::ExprStmt, body->pos);
            st->kids.push_back(body);
            b->kids.push_back(st);
            def->body = b;
        }
        auto n = make(NodeKind::Closure, pos);
        n->fn = std::move(def);
        return n;
    }

    NodePtr parse_interpolated(const Token& t) {
        auto n = make(NodeKind::Interpolated, t.pos);
        for (const auto& seg : t.segments) {
            if (!seg.is_expr) {
                auto lit = make(NodeKind::Literal, seg.pos);
                lit->literal = Value(seg.text);
                n->kids.push_back(lit);
                continue;
            }
            Lexer lx(seg.text, seg.pos, m_engine);
            Parser sub(lx.run(), m_engine, m_program, m_depth + 1, m_in_fn, m_captures);
            n->kids.push_back(sub.parse_single_expression());
        }
        return n;
    }

    NodePtr parse_primary() {
        refuse_unsupported_keyword();
        const Token& t = cur();
        Position pos = t.pos;
        switch (t.kind) {
        case Tok::End:
            fail("Unexpected end of script", pos);
        case Tok::Int: {
            auto n = make(NodeKind::Literal, pos);
            n->literal = Value(next().i);
            return n;
        }
        case Tok::Float: {
            auto n = make(NodeKind::Literal, pos);
            n->literal = Value(next().f);
            return n;
        }
        case Tok::String: {
            auto n = make(NodeKind::Literal, pos);
            n->literal = Value(next().text);
            return n;
        }
        case Tok::Char: {
            auto n = make(NodeKind::Literal, pos);
            n->literal = Value(next().c);
            return n;
        }
        case Tok::Backtick: {
            Token tok = next();
            return parse_interpolated(tok);
        }
        case Tok::Ident: {
            if (t.text == "true" || t.text == "false") {
                auto n = make(NodeKind::Literal, pos);
                n->literal = Value(next().text == "true");
                return n;
            }
            if (t.text == "if")
                return parse_if();
            if (t.text == "switch")
                return parse_switch();
            if (t.text == "this") {
                if (!m_in_fn)
                    fail("'this' can only be used inside a function", pos);
                next();
                return make(NodeKind::This, pos);
            }
            if (keywords().count(t.text))
                fail("Unexpected keyword '" + t.text + "'", pos);
            std::string name = next().text;
            if (is_punct("::")) {
                next();
                auto c = make(NodeKind::Call, pos);
                c->ns = name;
                c->name = expect_ident("a function name");
                if (!is_punct("("))
                    fail("Only functions can be reached through a module", pos);
                c->kids = parse_args();
                return c;
            }
            if (is_punct("(")) {
                auto c = make(NodeKind::Call, pos);
                c->name = name;
                c->kids = parse_args();
                // A call may go to a closure held in a variable of that name.
                for (auto& set : *m_captures)
                    set.insert(name);
                return c;
            }
            auto v = make(NodeKind::Variable, pos);
            v->name = name;
            for (auto& set : *m_captures)
                set.insert(name);
            return v;
        }
        case Tok::Punct:
            break;
        }
        if (is_punct("(")) {
            next();
            if (is_punct(")")) {
                next();
                return make(NodeKind::Literal, pos); // the unit value ()
            }
            NodePtr e = parse_expr();
            expect(")");
            return e;
        }
        if (is_punct("[")) {
            DepthGuard g(*this, pos);
            next();
            auto a = make(NodeKind::ArrayLit, pos);
            while (!is_punct("]")) {
                a->kids.push_back(parse_expr());
                if (!is_punct("]"))
                    expect(",");
            }
            next();
            return a;
        }
        if (is_punct("#{")) {
            DepthGuard g(*this, pos);
            next();
            auto m = make(NodeKind::MapLit, pos);
            while (!is_punct("}")) {
                std::string key;
                if (cur().kind == Tok::String || cur().kind == Tok::Ident)
                    key = next().text;
                else
                    fail("Expected a property name but found '" + describe(cur()) + "'", cur().pos);
                for (const auto& k : m->keys)
                    if (k == key)
                        fail("Duplicated property '" + key + "'", pos);
                expect(":");
                m->keys.push_back(key);
                m->kids.push_back(parse_expr());
                if (!is_punct("}"))
                    expect(",");
            }
            next();
            return m;
        }
        if (is_punct("{"))
            return parse_block();
        if (is_punct("|") || is_punct("||"))
            return parse_closure();
        fail("Unexpected '" + describe(t) + "'", pos);
    }

    std::vector<Token> m_t;
    std::size_t m_i = 0;
    const Engine& m_engine;
    Program& m_program;
    std::size_t m_depth;
    bool m_in_fn;
    bool m_stmt_chain = true; // no expression lies between here and the function body or the script
    std::vector<std::set<std::string>> m_own_captures;
    std::vector<std::set<std::string>>* m_captures;
};

} // namespace

std::shared_ptr<const Program> parse_program(std::string_view source, const Engine& engine) {
    auto program = std::make_shared<Program>();
    Lexer lexer(source, Position{1, 1}, engine);
    Parser parser(lexer.run(), engine, *program, 0, false, nullptr);
    parser.parse_top();
    return program;
}

} // namespace rhai
