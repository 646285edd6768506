#pragma once
// Compiling plugin scripts, the process-wide cache of compiled scripts keyed by plugin id, and asking a
// compiled plugin which 4-byte memo prefixes it handles.

#include "bridge/dispatch.h"
#include "rhai/rhai.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zenvik::plugin {

using Prefix = std::array<std::uint8_t, 4>;

// The compiled script of `id`: the cached one when the id is cached (the text is then not looked at),
// else `script` compiled with a fresh sandboxed engine and cached. Throws bridge::EngineError
// "Failed to compile plugin '<id>': <parse error>", caching nothing.
rhai::Ast compile_plugin(const std::string& id, const std::string& script);
// An installation's compilation: `script` compiled afresh and cached in place of whatever `id` had, also
// over a compilation of an older text that was still running when the installation began. On a failed
// compilation `id` is left uncached. Throws as compile_plugin does.
rhai::Ast compile_and_replace(const std::string& id, const std::string& script);
// Drops the compiled script of `id`; an id not cached changes nothing. A compilation of `id` running
// meanwhile (its text may be the old one) returns its result without caching it.
void evict_ast(const std::string& id);

namespace detail {
// For tests: called by compile_plugin after a cache miss, before it compiles.
void set_after_miss_hook(std::function<void()> hook);
} // namespace detail

// Runs the script's top-level statements, then its own `get_prefixes()`, and returns the strings of the
// array it gives. Throws bridge::EngineError "get_prefixes() failed: <error>".
std::vector<std::string> discover_prefixes(const rhai::Engine& engine, const rhai::Ast& ast);
// The string elements of an array value, in order; anything else gives an empty list.
std::vector<std::string> extract_prefixes(const rhai::Value& value);
// Each string of 8 hexadecimal digits (either case) as 4 bytes; every other string is skipped. Order
// and repeats stay.
std::vector<Prefix> normalize_prefixes(const std::vector<std::string>& texts);

// A script value as JSON: nothing when some part has no JSON form (a function pointer, a float that
// is not finite).
std::optional<nlohmann::json> to_json(const rhai::Value& value);

} // namespace zenvik::plugin
