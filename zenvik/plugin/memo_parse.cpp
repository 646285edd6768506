#include "plugin/memo_parse.h"

#include "init/log.h"
#include "plugin/sandbox.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zenvik::plugin {
namespace {

using rhai::Type;
using rhai::Value;

// The result is read straight from the script value, as its JSON form would read: characters count as
// strings, BLOBs as arrays of numbers, and a value with no JSON form anywhere (a function pointer, a
// float that is not finite) spoils the whole result.
bool has_json_form(const Value& v) {
    switch (v.type()) {
    case Type::Float:
        return std::isfinite(v.as_float());
    case Type::FnPtr:
        return false;
    case Type::Array:
        return std::all_of(v.as_array().begin(), v.as_array().end(),
                           [](const Value& e) { return has_json_form(e); });
    case Type::Map:
        return std::all_of(v.as_map().begin(), v.as_map().end(),
                           [](const auto& kv) { return has_json_form(kv.second); });
    default:
        return true;
    }
}

std::optional<std::string> text_of(const Value& v) {
    if (v.is(Type::String))
        return v.as_string();
    if (v.is(Type::Char))
        return rhai::to_display(v);
    return std::nullopt;
}

// The elements of a JSON array: an array's values, or nothing but an empty BLOB (its numbers fit no
// place where the shape needs strings or arrays).
std::optional<const rhai::Array*> elements_of(const Value& v) {
    static const rhai::Array none;
    if (v.is(Type::Array))
        return &v.as_array();
    if (v.is(Type::Blob) && v.as_blob().empty())
        return &none;
    return std::nullopt;
}

const Value* key(const rhai::Map& m, const char* name) {
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}

std::optional<ParsedMemoCell> cell_of(const Value& v) {
    const Value* type = nullptr;
    const Value* value = nullptr;
    if (v.is(Type::Map)) {
        type = key(v.as_map(), "cell_type");
        value = key(v.as_map(), "value");
    } else if (v.is(Type::Array) && v.as_array().size() == 2) {
        type = &v.as_array()[0];
        value = &v.as_array()[1];
    }
    if (!type || !value)
        return std::nullopt;
    auto t = text_of(*type), x = text_of(*value);
    if (!t || !x)
        return std::nullopt;
    return ParsedMemoCell{std::move(*t), std::move(*x)};
}

std::optional<ParsedMemoSection> section_of(const Value& v) {
    const Value* title = nullptr;
    const Value* headers = nullptr;
    const Value* rows = nullptr;
    if (v.is(Type::Map)) {
        title = key(v.as_map(), "title");
        headers = key(v.as_map(), "headers");
        rows = key(v.as_map(), "rows");
    } else if (v.is(Type::Array) && v.as_array().size() == 3) {
        title = &v.as_array()[0];
        headers = &v.as_array()[1];
        rows = &v.as_array()[2];
    }
    if (!title || !headers || !rows)
        return std::nullopt;
    ParsedMemoSection s;
    auto t = text_of(*title);
    auto h = elements_of(*headers);
    auto r = elements_of(*rows);
    if (!t || !h || !r)
        return std::nullopt;
    s.title = std::move(*t);
    for (const auto& e : **h) {
        auto text = text_of(e);
        if (!text)
            return std::nullopt;
        s.headers.push_back(std::move(*text));
    }
    for (const auto& row : **r) {
        auto cells = elements_of(row);
        if (!cells)
            return std::nullopt;
        std::vector<ParsedMemoCell> out;
        out.reserve((*cells)->size());
        for (const auto& c : **cells) {
            auto cell = cell_of(c);
            if (!cell)
                return std::nullopt;
            out.push_back(std::move(*cell));
        }
        s.rows.push_back(std::move(out));
    }
    return s;
}

bool claims(const CachedMemoPlugin& plugin, const std::vector<std::uint8_t>& script_memo) {
    return std::any_of(plugin.prefixes.begin(), plugin.prefixes.end(),
                       [&](const Prefix& p) { return std::equal(p.begin(), p.end(), script_memo.begin()); });
}

wire::MemoSection to_wire(ParsedMemoSection s) {
    wire::MemoSection out;
    out.title = std::move(s.title);
    out.headers = std::move(s.headers);
    for (auto& row : s.rows) {
        wire::MemoRow r;
        for (auto& c : row)
            r.cells.push_back(wire::MemoCell{std::move(c.cell_type), std::move(c.value)});
        out.rows.push_back(std::move(r));
    }
    return out;
}

} // namespace

std::vector<ParsedMemoSection> extract_sections(const rhai::Value& value) {
    if (!value.is(Type::Array) || !has_json_form(value))
        return {};
    std::vector<ParsedMemoSection> out;
    for (const auto& e : value.as_array()) {
        auto s = section_of(e);
        if (!s)
            return {};
        out.push_back(std::move(*s));
    }
    return out;
}

std::vector<ParsedMemoSection> run_memo_plugins(const std::vector<std::uint8_t>& script_memo,
                                                const std::vector<CachedMemoPlugin>& plugins) {
    std::vector<ParsedMemoSection> result;
    if (script_memo.size() < 4)
        return result;
    // One engine for the whole call: building one registers the whole library.
    rhai::Engine engine = create_sandboxed_engine();
    for (const auto& plugin : plugins) {
        if (!claims(plugin, script_memo))
            continue;
        rhai::Ast ast;
        try {
            ast = compile_plugin(plugin.id, plugin.script);
        } catch (const bridge::EngineError& e) {
            log::emit(log::Level::warn, "zenvik::plugin",
                      std::string("Failed to compile plugin: ") + e.what());
            continue;
        }
        rhai::Value returned;
        try {
            returned = with_memo_bytes(script_memo, [&] {
                rhai::Scope scope;
                return engine.call_fn(scope, ast, "process_memo", {});
            });
        } catch (const rhai::Error& e) {
            log::emit(log::Level::warn, "zenvik::plugin",
                      std::string("Plugin process_memo failed: ") + e.what());
            continue;
        } catch (const std::exception& e) {
            // Arrays and BLOBs have no size limit: a script that asks for more memory than there is
            // loses only its own run.
            log::emit(log::Level::warn, "zenvik::plugin",
                      std::string("Plugin process_memo failed: ") + e.what());
            continue;
        }
        for (auto& s : extract_sections(returned))
            result.push_back(std::move(s));
    }
    return result;
}

std::vector<wire::MemoSection> parse_memo_with_plugins(const std::vector<std::uint8_t>& memo,
                                                       const wire::Coin& c) {
    if (memo.size() < 5 || memo[0] != 0xFF)
        return {};
    std::vector<std::uint8_t> script_memo(memo.begin() + 1, memo.end());
    std::vector<CachedMemoPlugin> plugins = plugin_index_snapshot();
    if (plugins.empty()) {
        refresh_plugin_index(c);
        plugins = plugin_index_snapshot();
    }
    std::vector<wire::MemoSection> out;
    for (auto& s : run_memo_plugins(script_memo, plugins))
        out.push_back(to_wire(std::move(s)));
    return out;
}

} // namespace zenvik::plugin
