#include "plugin/sandbox.h"

#include <string>

namespace zenvik::plugin {
namespace {

// One slot per thread: parses running at once on different workers never see each other's memo.
thread_local std::vector<std::uint8_t> t_current_memo;

using rhai::Type;
using rhai::Value;
using Args = std::span<Value*>;

// The memo's 64-bit little-endian value of `width` bytes at `offset`, or 0 unless they lie inside it.
std::uint64_t read_le(std::int64_t offset, std::size_t width) {
    const auto& m = t_current_memo;
    if (offset < 0 || static_cast<std::uint64_t>(offset) > m.size() ||
        m.size() - static_cast<std::size_t>(offset) < width)
        return 0;
    std::uint64_t v = 0;
    for (std::size_t i = width; i-- > 0;)
        v = (v << 8) | m[static_cast<std::size_t>(offset) + i];
    return v;
}

// The clamped byte range the range readers share: a negative offset starts at 0, a non-positive
// length is empty, and the end never passes the memo.
std::pair<std::size_t, std::size_t> range(std::int64_t offset, std::int64_t length) {
    std::size_t size = t_current_memo.size();
    std::uint64_t start = offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
    if (start >= size || length <= 0)
        return {0, 0};
    std::uint64_t end = start + std::min<std::uint64_t>(static_cast<std::uint64_t>(length), size - start);
    return {static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

Value cell(const char* type, std::string value) {
    return rhai::Map{{"cell_type", Value(type)}, {"value", Value(std::move(value))}};
}

} // namespace

namespace detail {
void set_current_memo(const std::vector<std::uint8_t>& memo) {
    t_current_memo = memo;
}
void clear_current_memo() noexcept {
    t_current_memo.clear();
    t_current_memo.shrink_to_fit();
}
} // namespace detail

rhai::Engine create_sandboxed_engine() {
    rhai::Engine e;
    e.set_max_operations(kMaxOperations);
    e.set_max_call_levels(kMaxCallLevels);
    e.set_max_string_size(kMaxStringBytes);
    e.set_max_expr_depths(kMaxExprDepth, kMaxFnExprDepth);
    e.set_allow_looping(false);
    for (const char* symbol : {"eval", "Fn", "call", "import"})
        e.disable_symbol(symbol);

    rhai::Module memo;
    memo.set_fn("len", {}, [](const rhai::CallContext&, Args) {
        return Value(static_cast<std::int64_t>(t_current_memo.size()));
    });
    memo.set_fn("read_u8", {Type::Int}, [](const rhai::CallContext&, Args a) {
        return Value(static_cast<std::int64_t>(read_le(a[0]->as_int(), 1)));
    });
    memo.set_fn("read_u16_le", {Type::Int}, [](const rhai::CallContext&, Args a) {
        return Value(static_cast<std::int64_t>(read_le(a[0]->as_int(), 2)));
    });
    memo.set_fn("read_u32_le", {Type::Int}, [](const rhai::CallContext&, Args a) {
        return Value(static_cast<std::int64_t>(read_le(a[0]->as_int(), 4)));
    });
    memo.set_fn("read_u64_le", {Type::Int}, [](const rhai::CallContext&, Args a) {
        return Value(static_cast<std::int64_t>(read_le(a[0]->as_int(), 8)));
    });
    memo.set_fn("read_bytes", {Type::Int, Type::Int}, [](const rhai::CallContext&, Args a) {
        auto [start, count] = range(a[0]->as_int(), a[1]->as_int());
        const auto* p = t_current_memo.data() + start;
        return Value(rhai::Blob(p, p + count));
    });
    memo.set_fn("read_string", {Type::Int, Type::Int}, [](const rhai::CallContext& c, Args a) {
        auto [start, count] = range(a[0]->as_int(), a[1]->as_int());
        const auto* p = t_current_memo.data() + start;
        std::size_t n = 0;
        while (n < count && p[n] != 0)
            ++n;
        std::string s = rhai::decode_utf8_lossy(p, n);
        c.check_string(s);
        return Value(std::move(s));
    });
    e.register_static_module("memo", std::move(memo));

    e.register_fn("section", {Type::String, Type::Any, Type::Any}, [](const rhai::CallContext&, Args a) {
        return Value(rhai::Map{{"title", *a[0]}, {"headers", *a[1]}, {"rows", *a[2]}});
    });
    e.register_fn("cell_string", {Type::String},
                  [](const rhai::CallContext&, Args a) { return cell("string", a[0]->as_string()); });
    e.register_fn("cell_url", {Type::String},
                  [](const rhai::CallContext&, Args a) { return cell("url", a[0]->as_string()); });
    e.register_fn("cell_number", {Type::Int}, [](const rhai::CallContext&, Args a) {
        return cell("number", std::to_string(a[0]->as_int()));
    });
    e.register_fn("cell_date", {Type::Int}, [](const rhai::CallContext&, Args a) {
        return cell("date", std::to_string(a[0]->as_int()));
    });
    return e;
}

} // namespace zenvik::plugin
