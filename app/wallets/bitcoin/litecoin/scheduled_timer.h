#pragma once
// A timer on a reactive scheduler that can be cancelled and started again: a tick that was due before
// a cancel or a restart never runs, and one that falls due after its owner is gone does nothing.

#include <qvreactive/scheduler.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace qv {

class ScheduledTimer {
public:
    ScheduledTimer() = default;
    ScheduledTimer(const ScheduledTimer&) = delete;
    ScheduledTimer& operator=(const ScheduledTimer&) = delete;
    ~ScheduledTimer() { cancel(); }

    // The first tick one period from now; a periodic timer ticks again each period after that.
    void start(reactive::Scheduler& scheduler, std::chrono::milliseconds period, bool periodic,
               std::function<void()> tick) {
        cancel();
        m_state->active = true;
        arm(scheduler, period, periodic, std::make_shared<std::function<void()>>(std::move(tick)),
            m_state->generation);
    }
    void cancel() {
        ++m_state->generation;
        m_state->active = false;
    }
    bool isActive() const { return m_state->active; }

private:
    struct State {
        std::uint64_t generation = 0;
        bool active = false;
    };

    void arm(reactive::Scheduler& scheduler, std::chrono::milliseconds period, bool periodic,
             std::shared_ptr<std::function<void()>> tick, std::uint64_t generation) {
        std::weak_ptr<State> weak = m_state;
        scheduler.schedule(period, [this, &scheduler, weak, period, periodic, tick, generation] {
            const auto state = weak.lock();
            if (!state || state->generation != generation)
                return;
            // The next tick is due one period after this one began, however long this one takes.
            if (periodic)
                arm(scheduler, period, periodic, tick, generation);
            else
                state->active = false;
            (*tick)();
        });
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace qv
