#include "core_services/one_shot.h"

#include <QCoroTimer>
#include <QTimer>

#include <limits>

namespace qv {

QCoro::Task<bool> OneShot::wait(std::chrono::milliseconds timeout) {
    if (m_fired)
        co_return true;
    // `fired` only re-arms a timer of this frame: QCoro's signal wait would take it through a posted
    // call that can still arrive after the time-out has resumed this frame and freed the awaiter.
    QTimer wake;
    wake.setSingleShot(true);
    const QMetaObject::Connection connection =
        connect(this, &OneShot::fired, &wake, [&wake] { wake.start(0); });
    // An idle timer counts as already timed out, so waiting without limit re-arms the longest interval.
    constexpr std::chrono::milliseconds longest(std::numeric_limits<int>::max());
    do {
        wake.start(timeout.count() >= 0 ? timeout : longest);
        co_await qCoro(wake).waitForTimeout();
    } while (!m_fired && timeout.count() < 0);
    disconnect(connection);
    co_return m_fired;
}

} // namespace qv
