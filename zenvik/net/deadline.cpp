#include "net/deadline.h"

#include <mutex>

namespace zenvik::net {

namespace {
std::mutex g_mutex;
NetDeadlines g_deadlines;
} // namespace

void set_net_deadlines(NetDeadlines deadlines) {
    std::lock_guard lock(g_mutex);
    g_deadlines = deadlines;
}

NetDeadlines net_deadlines() {
    std::lock_guard lock(g_mutex);
    return g_deadlines;
}

std::string deadline_text(const std::string& what, std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    const std::string amount = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return what + " took longer than " + amount;
}

} // namespace zenvik::net
