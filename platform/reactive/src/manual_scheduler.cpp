#include <qvreactive/scheduler.h>

namespace qv::reactive {

void ManualScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> task) {
    if (delay.count() < 0)
        delay = std::chrono::milliseconds{0};
    m_tasks.emplace(std::make_pair(m_now + delay, m_sequence++), std::move(task));
}

void ManualScheduler::advance(std::chrono::milliseconds by) {
    const std::chrono::milliseconds target = m_now + by;
    while (!m_tasks.empty() && m_tasks.begin()->first.first <= target) {
        auto node = m_tasks.extract(m_tasks.begin());
        m_now = node.key().first;
        node.mapped()();
    }
    m_now = target;
}

} // namespace qv::reactive
