#include "core_services/one_shot.h"

#include <QCoroSignal>

namespace qv {

QCoro::Task<bool> OneShot::wait(std::chrono::milliseconds timeout) {
    if (!m_fired)
        co_await qCoro(this, &OneShot::fired, timeout);
    co_return m_fired;
}

} // namespace qv
