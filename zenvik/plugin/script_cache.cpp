#include "plugin/script_cache.h"

#include "plugin/sandbox.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

namespace zenvik::plugin {
namespace {

// Held only for one lookup, insertion or removal: never while compiling or running a script.
struct AstCache {
    std::mutex mutex;
    std::unordered_map<std::string, rhai::Ast> map;
    // Counts evictions and replacements: a compilation that began before one may have read a script the
    // table no longer holds, so it must not cache its result.
    std::uint64_t changes = 0;
    std::function<void()> after_miss;
};

AstCache& ast_cache() {
    static AstCache cache;
    return cache;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

rhai::Ast compile_script(const std::string& id, const std::string& script) {
    try {
        rhai::Engine engine = create_sandboxed_engine();
        return engine.compile(script);
    } catch (const rhai::Error& e) {
        throw bridge::EngineError("Failed to compile plugin '" + id + "': " + e.what());
    }
}

} // namespace

rhai::Ast compile_plugin(const std::string& id, const std::string& script) {
    AstCache& cache = ast_cache();
    std::uint64_t seen = 0;
    std::function<void()> hook;
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.map.find(id); it != cache.map.end())
            return it->second;
        seen = cache.changes;
        hook = cache.after_miss;
    }
    if (hook)
        hook();
    rhai::Ast ast = compile_script(id, script);
    std::lock_guard lock(cache.mutex);
    if (cache.changes == seen)
        cache.map.try_emplace(id, ast);
    return ast;
}

rhai::Ast compile_and_replace(const std::string& id, const std::string& script) {
    evict_ast(id);
    rhai::Ast ast = compile_script(id, script);
    AstCache& cache = ast_cache();
    std::lock_guard lock(cache.mutex);
    ++cache.changes;
    cache.map.insert_or_assign(id, ast);
    return ast;
}

void evict_ast(const std::string& id) {
    AstCache& cache = ast_cache();
    std::lock_guard lock(cache.mutex);
    ++cache.changes;
    cache.map.erase(id);
}

void detail::set_after_miss_hook(std::function<void()> hook) {
    AstCache& cache = ast_cache();
    std::lock_guard lock(cache.mutex);
    cache.after_miss = std::move(hook);
}

std::vector<std::string> discover_prefixes(const rhai::Engine& engine, const rhai::Ast& ast) {
    rhai::Value result;
    try {
        rhai::Scope scope;
        result = engine.call_fn(scope, ast, "get_prefixes", {});
    } catch (const rhai::Error& e) {
        throw bridge::EngineError(std::string("get_prefixes() failed: ") + e.what());
    } catch (const std::exception& e) {
        // A script asking for more memory than there is (sizes of arrays and BLOBs are not limited).
        throw bridge::EngineError(std::string("get_prefixes() failed: ") + e.what());
    }
    return extract_prefixes(result);
}

std::vector<std::string> extract_prefixes(const rhai::Value& value) {
    std::vector<std::string> out;
    std::optional<nlohmann::json> json = to_json(value);
    if (!json || !json->is_array())
        return out;
    for (const auto& element : *json)
        if (element.is_string())
            out.push_back(element.get<std::string>());
    return out;
}

std::vector<Prefix> normalize_prefixes(const std::vector<std::string>& texts) {
    std::vector<Prefix> out;
    for (const auto& text : texts) {
        if (text.size() != 8)
            continue; // odd lengths, and every even length but the one of 4 bytes
        Prefix p{};
        bool ok = true;
        for (std::size_t i = 0; i < 4 && ok; ++i) {
            int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
            ok = hi >= 0 && lo >= 0;
            p[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        if (ok)
            out.push_back(p);
    }
    return out;
}

std::optional<nlohmann::json> to_json(const rhai::Value& value) {
    using rhai::Type;
    switch (value.type()) {
    case Type::Unit:
        return nlohmann::json(nullptr);
    case Type::Bool:
        return nlohmann::json(value.as_bool());
    case Type::Int:
        return nlohmann::json(value.as_int());
    case Type::Float:
        if (!std::isfinite(value.as_float()))
            return std::nullopt;
        return nlohmann::json(value.as_float());
    case Type::Char:
        return nlohmann::json(rhai::to_display(value));
    case Type::String:
        return nlohmann::json(value.as_string());
    case Type::Array: {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& v : value.as_array()) {
            auto j = to_json(v);
            if (!j)
                return std::nullopt;
            a.push_back(std::move(*j));
        }
        return a;
    }
    case Type::Map: {
        nlohmann::json o = nlohmann::json::object();
        for (const auto& [k, v] : value.as_map()) {
            auto j = to_json(v);
            if (!j)
                return std::nullopt;
            o[k] = std::move(*j);
        }
        return o;
    }
    case Type::Blob: {
        nlohmann::json a = nlohmann::json::array();
        for (auto b : value.as_blob())
            a.push_back(b);
        return a;
    }
    case Type::FnPtr:
    case Type::Any:
        break;
    }
    return std::nullopt;
}

} // namespace zenvik::plugin
