#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace qv::reactive {

// Runs a task later on the owner thread; delayed reactions use it. The application installs a
// QTimer-based one, tests a ManualScheduler.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// The scheduler that delayed reactions of this thread use when their options name none. Returns the
// previous one. The caller keeps ownership and must keep it alive while it is installed.
Scheduler* setDefaultScheduler(Scheduler* scheduler);
Scheduler* defaultScheduler();

// A scheduler driven by hand: time stands still until advance() moves it, then due tasks run in
// the order of their due time (ties in the order they were scheduled).
class ManualScheduler : public Scheduler {
public:
    void schedule(std::chrono::milliseconds delay, std::function<void()> task) override;

    // Moves the clock forward, running every task that falls due on the way (including tasks that
    // those tasks schedule within the interval).
    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds now() const { return m_now; }
    std::size_t pendingCount() const { return m_tasks.size(); }

private:
    std::chrono::milliseconds m_now{0};
    std::uint64_t m_sequence = 0;
    std::map<std::pair<std::chrono::milliseconds, std::uint64_t>, std::function<void()>> m_tasks;
};

} // namespace qv::reactive
