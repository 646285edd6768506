#include "plugin/install.h"

#include "bridge/error_chain.h"
#include "plugin/archive.h"
#include "plugin/index.h"
#include "plugin/registry.h"
#include "plugin/rows.h"
#include "plugin/sandbox.h"
#include "plugin/script_cache.h"

#include "qvcommon/encoding.h"

#include <algorithm>
#include <optional>

namespace zenvik::plugin {
namespace {

using bridge::ChainedError;

[[noreturn]] void fail(const std::string& message) {
    throw ChainedError(message, std::vector<std::string>{});
}

[[noreturn]] void fail(const std::string& message, const std::exception& cause) {
    throw ChainedError(message, cause);
}

// An archive over the limit fails where the body is read; everything else is the download's.
[[noreturn]] void fail_download(const net::HttpsError& e) {
    if (e.failure() == net::HttpsFailure::body_too_large)
        fail("Failed to read plugin archive", e);
    fail("Failed to download plugin", e);
}

// The archive's checks, up to the script text.
DownloadedPlugin open_plugin_archive(const std::string& bytes);
// Compiled, its prefixes discovered, stored and indexed.
wire::PluginInfo store_plugin(const DownloadedPlugin& plugin, const wire::Coin& c);

} // namespace

net::HttpsSettings download_settings() {
    net::HttpsSettings s;
    s.max_body_bytes = kMaxArchiveBytes;
    s.request_timeout = std::chrono::seconds(120);
    return s;
}

DownloadedPlugin fetch_plugin(const std::string& url, const net::HttpsClient& client) {
    std::string bytes;
    try {
        bytes = client.get(url).body;
    } catch (const net::HttpsError& e) {
        fail_download(e);
    }
    return open_plugin_archive(bytes);
}

wire::PluginInfo install_plugin(const std::string& url, const wire::Coin& c, const net::HttpsClient& client) {
    return store_plugin(fetch_plugin(url, client), c);
}

boost::asio::awaitable<wire::PluginInfo> install_plugin_async(std::string url, wire::Coin c,
                                                              const net::HttpsClient& client) {
    std::string bytes;
    std::optional<net::HttpsError> failure;
    try {
        bytes = (co_await client.async_get(url)).body;
    } catch (const net::HttpsError& e) {
        failure = e;
    }
    if (failure)
        fail_download(*failure);
    co_return store_plugin(open_plugin_archive(bytes), c);
}

namespace {

DownloadedPlugin open_plugin_archive(const std::string& bytes) {
    std::unique_ptr<PluginArchive> archive;
    try {
        archive = std::make_unique<PluginArchive>(bytes);
    } catch (const ArchiveError& e) {
        fail("Failed to open plugin archive", e);
    }

    auto manifest_entry = archive->open("manifest.json");
    if (!manifest_entry)
        fail("Archive missing manifest.json \u2014 zip must be flat (no subdirectories)");
    DownloadedPlugin plugin;
    try {
        plugin.manifest = read_manifest(manifest_entry->read(kMaxEntryBytes));
    } catch (const bridge::EngineError& e) {
        fail("Failed to parse manifest.json from archive", e);
    }
    if (const auto problem = manifest_problem(plugin.manifest))
        fail(*problem);

    auto script_entry = archive->open(plugin.manifest.entry_point);
    if (!script_entry)
        fail("Archive missing " + plugin.manifest.entry_point);
    try {
        plugin.script = script_entry->read(kMaxEntryBytes);
    } catch (const ArchiveError& e) {
        fail("Failed to read script from archive", e);
    }
    if (!wire::is_valid_utf8(plugin.script))
        fail("Failed to read script from archive", std::runtime_error("stream did not contain valid UTF-8"));
    return plugin;
}

wire::PluginInfo store_plugin(const DownloadedPlugin& plugin, const wire::Coin& c) {
    const PluginManifest& m = plugin.manifest;

    // A plugin installed before under this id must not answer for the new script.
    const rhai::Ast ast = compile_and_replace(m.id, plugin.script);
    const rhai::Engine engine = create_sandboxed_engine();
    std::vector<Prefix> prefixes;
    if (std::find(m.types.begin(), m.types.end(), "memo") != m.types.end()) {
        try {
            prefixes = normalize_prefixes(discover_prefixes(engine, ast));
        } catch (const std::exception&) {
            // A plugin without usable prefixes installs all the same.
        }
    }

    PluginRow row;
    row.id = m.id;
    row.name = m.name;
    row.version = m.version;
    row.author = m.author;
    row.description = m.description;
    row.min_app_version = m.min_app_version;
    row.types = serialize_types(m.types);
    row.enabled = true;
    row.install_dir = "";
    row.script = plugin.script;
    row.manifest_json = serialize_manifest(m);

    std::optional<coin::PooledConnection> conn;
    try {
        conn.emplace(plugin_connection(c));
        db::write_plugin(**conn, row);
    } catch (...) {
        // The table keeps its previous script (or none): the cache must not answer with the new one.
        evict_ast(m.id);
        throw;
    }
    // The row's connection stays on loan while the rebuild takes its own.
    refresh_plugin_index(c);

    wire::PluginInfo info;
    info.id = m.id;
    info.name = m.name;
    info.version = m.version;
    info.author = m.author;
    info.description = m.description;
    info.enabled = true;
    info.types = m.types;
    for (const Prefix& p : prefixes)
        info.prefixes.push_back(qvcommon::toHex(qvcommon::ByteView(p.data(), p.size())));
    return info;
}

} // namespace

} // namespace zenvik::plugin
