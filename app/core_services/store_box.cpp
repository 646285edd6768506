#include "core_services/store_box.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace qv {

StoreBox::StoreBox(std::shared_ptr<qvbox::Box> box) : m_box(std::move(box)) {
    if (!m_box)
        throw std::invalid_argument("A watched box needs an open box store box");
}

bool StoreBox::isOpen() const {
    return m_box->isOpen();
}

std::vector<qvbox::Value> StoreBox::values() const {
    return m_box->values();
}

std::vector<std::pair<qvbox::Key, qvbox::Value>> StoreBox::keyedValues() const {
    std::vector<std::pair<qvbox::Key, qvbox::Value>> out;
    for (const qvbox::Key& key : m_box->keys()) {
        // A record removed between the two reads is simply no longer there.
        if (std::optional<qvbox::Value> value = m_box->get(key))
            out.emplace_back(key, std::move(*value));
    }
    return out;
}

reactive::Disposer StoreBox::watch(std::function<void(const BoxEvent&)> listener) {
    struct State {
        std::function<void(const BoxEvent&)> listener;
        // Ended on the subscribing thread: a call queued before the end is not delivered after it.
        std::atomic<bool> alive{true};
        // Queued calls being delivered now; touched only on the subscribing thread.
        int delivering = 0;
    };
    auto state = std::make_shared<State>();
    state->listener = std::move(listener);
    // The context lives on the subscribing thread; a queued call to it is dropped once it is gone. Let go
    // of there, it goes at once, so that nothing waits on a later turn of a loop that may never come (the
    // end of the program); let go of elsewhere, or from inside a call delivered to it, it goes later.
    std::shared_ptr<QObject> context(new QObject, [state](QObject* object) {
        if (QThread::currentThread() == object->thread() && state->delivering == 0)
            delete object;
        else
            object->deleteLater();
    });
    std::weak_ptr<QObject> weakContext = context;
    const std::uint64_t id = m_box->watch([weakContext, state](const qvbox::BoxChange& change) {
        const std::shared_ptr<QObject> target = weakContext.lock();
        if (!target)
            return;
        BoxEvent event{change.key, change.deleted, change.value};
        if (QThread::currentThread() == target->thread()) {
            if (state->alive)
                state->listener(event);
            return;
        }
        QMetaObject::invokeMethod(
            target.get(),
            [state, event = std::move(event)] {
                if (!state->alive)
                    return;
                struct Delivering {
                    int& count;
                    explicit Delivering(int& c) : count(c) { ++count; }
                    ~Delivering() { --count; }
                } delivering(state->delivering);
                state->listener(event);
            },
            Qt::QueuedConnection);
    });
    return reactive::Disposer([box = m_box, id, context, state]() mutable {
        state->alive = false;
        box->unwatch(id);
        context.reset();
    });
}

} // namespace qv
