#pragma once
// Waiting in a coroutine for the first of several signals: each one calls `fire`, the coroutine waits
// for `fired` with a time-out.

#include <QCoroTask>
#include <QObject>

#include <chrono>

namespace qv {

class OneShot : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool hasFired() const { return m_fired; }
    void fire() {
        if (!m_fired) {
            m_fired = true;
            emit fired();
        }
    }
    // True when `fire` was called before the time-out (also when it was called before this wait).
    // A negative time-out waits without limit.
    QCoro::Task<bool> wait(std::chrono::milliseconds timeout);

signals:
    void fired();

private:
    bool m_fired = false;
};

} // namespace qv
