#include "wallets/bitcoin/electrum/electrum_subject.h"

#include <QMetaObject>

namespace qv {

int ElectrumSubject::listen(Listener listener) {
    const int handle = m_nextHandle++;
    m_listeners.emplace(handle, std::move(listener));
    if (m_latest) {
        QMetaObject::invokeMethod(
            this, [this, handle, event = *m_latest] { deliver(handle, event); }, Qt::QueuedConnection);
    }
    return handle;
}

void ElectrumSubject::cancel(int handle) {
    m_listeners.erase(handle);
}

void ElectrumSubject::add(const QJsonValue& event) {
    m_latest = event;
    for (const auto& [handle, listener] : m_listeners) {
        QMetaObject::invokeMethod(
            this, [this, handle = handle, event] { deliver(handle, event); }, Qt::QueuedConnection);
    }
}

void ElectrumSubject::deliver(int handle, const QJsonValue& event) {
    // A listener cancelled in the meantime gets nothing more.
    const auto it = m_listeners.find(handle);
    if (it == m_listeners.end())
        return;
    const Listener listener = it->second;
    listener(event);
}

} // namespace qv
