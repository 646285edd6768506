#pragma once
// The manifest of a memo plugin archive: its JSON form and reading rules, and the two JSON texts stored
// with an installed plugin (the manifest re-written in full, and its types list).

#include "bridge/dispatch.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenvik::plugin {

struct PluginManifest {
    std::string id;
    std::string name;
    std::string version;
    std::optional<std::string> author;
    std::optional<std::string> description;
    std::string min_app_version;
    std::vector<std::string> types;
    std::string entry_point;
};

// The reader's own error: what is wrong and where ("… at line L column C").
class ManifestError : public bridge::EngineError {
public:
    using bridge::EngineError::EngineError;
};

// The script entry of an archive whose manifest names none.
std::string default_entry_point();

// Reads a manifest: an object with the required keys once each, values of their types, unknown keys
// skipped, nothing but whitespace after it. Throws ManifestError.
PluginManifest read_manifest(std::string_view json);

// Compact JSON, the eight keys in declaration order, absent texts as null, the effective entry point.
std::string serialize_manifest(const PluginManifest& manifest);
// Compact JSON array of strings.
std::string serialize_types(const std::vector<std::string>& types);

// The checks an installation makes after reading; the message of the first that fails, or nothing.
std::optional<std::string> manifest_problem(const PluginManifest& manifest);

} // namespace zenvik::plugin
