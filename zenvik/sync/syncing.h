#pragma once
// The process-wide synchronisation lock. A synchronisation run and the FROST key-generation and signing
// drivers each take it with a try that never waits, hold it for their whole run and do nothing when it
// is held elsewhere.

#include <optional>

namespace zenvik::sync {

// Holding the lock; it is given back when the guard goes, on every way out.
class SyncingGuard {
public:
    SyncingGuard(SyncingGuard&& o) noexcept : m_held(o.m_held) { o.m_held = false; }
    SyncingGuard& operator=(SyncingGuard&&) = delete;
    SyncingGuard(const SyncingGuard&) = delete;
    SyncingGuard& operator=(const SyncingGuard&) = delete;
    ~SyncingGuard();

private:
    friend std::optional<SyncingGuard> try_lock_syncing();
    SyncingGuard() = default;
    bool m_held = true;
};

// The lock when nobody holds it, else nothing at once.
std::optional<SyncingGuard> try_lock_syncing();
// Whether someone holds it now (a snapshot).
bool syncing_held();

} // namespace zenvik::sync
