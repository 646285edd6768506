#pragma once
// Installing a memo plugin from a URL: the archive downloaded over HTTPS and checked in memory, its
// script compiled, the plugin stored as one row and the index of memo parsers rebuilt.

#include "bridge_records.h"
#include "net/https_client.h"
#include "plugin/manifest.h"

#include <string>

namespace zenvik::plugin {

struct DownloadedPlugin {
    PluginManifest manifest;
    std::string script;
};

// The settings of the download: the archive limit and time-outs for a large file on a slow line.
net::HttpsSettings download_settings();

// Download and archive checks, up to the script text. Throws bridge::ChainedError with the message of
// the step that failed.
DownloadedPlugin fetch_plugin(const std::string& url, const net::HttpsClient& client);

// The whole installation: fetched, compiled under its id, its prefixes discovered, stored (replacing a
// plugin of the same id) and the index rebuilt. A failure to store leaves no compiled form of the new
// script behind, so the cache never holds a script the table does not. `client` trusts the public roots
// only, except in tests.
wire::PluginInfo install_plugin(const std::string& url, const wire::Coin& c, const net::HttpsClient& client);
// The same, waiting for the download without holding a thread of the runtime; `client` must outlive it.
boost::asio::awaitable<wire::PluginInfo> install_plugin_async(std::string url, wire::Coin c,
                                                              const net::HttpsClient& client);

} // namespace zenvik::plugin
