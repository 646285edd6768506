#include "coin/settings.h"

#include "bridge/dispatch.h"

#include <mutex>

namespace zenvik::coin {
namespace {
std::mutex g_mutex;
std::optional<std::string> g_datadir;
std::optional<std::string> g_params;
} // namespace

std::optional<std::string> datadir() {
    std::lock_guard lock(g_mutex);
    return g_datadir;
}

std::string require_datadir() {
    auto dir = datadir();
    if (!dir)
        throw bridge::EngineError("Data dir should have been set");
    return *dir;
}

std::optional<std::string> sapling_params_dir() {
    std::lock_guard lock(g_mutex);
    return g_params;
}

bool set_sapling_params_dir(const std::string& directory) {
    std::lock_guard lock(g_mutex);
    if (g_params)
        return false;
    g_params = directory;
    return true;
}

void init_datadir(const std::string& directory) {
    {
        std::lock_guard lock(g_mutex);
        if (!g_datadir)
            g_datadir = directory;
    }
    const bool slash = !directory.empty() && directory.back() == '/';
    set_sapling_params_dir(directory + (slash ? "" : "/") + ".zcash-params");
}

} // namespace zenvik::coin
