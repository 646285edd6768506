#pragma once
// The event stream of one Electrum subscription: it remembers its latest event and replays it to
// each new listener. Events reach listeners from the event loop, never inside `add`, so a listener
// may call back into the client safely.

#include <QJsonValue>
#include <QObject>

#include <functional>
#include <map>
#include <optional>

namespace qv {

class ElectrumSubject : public QObject {
public:
    using Listener = std::function<void(const QJsonValue&)>;

    // Returns a handle for `cancel`.
    int listen(Listener listener);
    void cancel(int handle);
    void add(const QJsonValue& event);
    const std::optional<QJsonValue>& latest() const { return m_latest; }

private:
    void deliver(int handle, const QJsonValue& event);

    std::optional<QJsonValue> m_latest;
    std::map<int, Listener> m_listeners;
    int m_nextHandle = 1;
};

} // namespace qv
