#include "sync/syncing.h"

#include <atomic>

namespace zenvik::sync {

namespace {
std::atomic<bool>& syncing() {
    static std::atomic<bool> held{false};
    return held;
}
} // namespace

SyncingGuard::~SyncingGuard() {
    if (m_held)
        syncing().store(false, std::memory_order_release);
}

std::optional<SyncingGuard> try_lock_syncing() {
    bool expected = false;
    if (!syncing().compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return std::nullopt;
    return SyncingGuard();
}

bool syncing_held() { return syncing().load(std::memory_order_acquire); }

} // namespace zenvik::sync
