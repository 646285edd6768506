// The memo-plugin registry on the bridge: start-up, installation, listing, removal, enabling.

#include "bridge_ops.h"
#include "plugin/install.h"
#include "plugin/registry.h"

namespace zenvik::api::plugin {

// The table comes with the database and the index fills on its first rebuild: nothing to do here.
void init_plugins() {}

boost::asio::awaitable<PluginInfo> install_plugin(std::string url, Coin c) {
    // The public roots only: the bridge offers no way to trust another certificate.
    const net::HttpsClient client(::zenvik::plugin::download_settings());
    co_return co_await ::zenvik::plugin::install_plugin_async(std::move(url), std::move(c), client);
}

std::vector<PluginInfo> list_plugins(Coin c) {
    return ::zenvik::plugin::list_plugins(c);
}

void remove_plugin(std::string id, Coin c) {
    ::zenvik::plugin::remove_plugin(c, id);
}

void set_plugin_enabled(std::string id, bool enabled, Coin c) {
    ::zenvik::plugin::set_plugin_enabled(c, id, enabled);
}

} // namespace zenvik::api::plugin
