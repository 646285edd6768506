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
    // The context lives on the subscribing thread; a queued call to it is dropped once it is gone.
    // Whichever thread lets go of it last, it is deleted on its own thread.
    std::shared_ptr<QObject> context(new QObject, [](QObject* object) { object->deleteLater(); });
    auto shared = std::make_shared<std::function<void(const BoxEvent&)>>(std::move(listener));
    // Ended on the subscribing thread: a call queued before the end is not delivered after it.
    auto alive = std::make_shared<std::atomic<bool>>(true);
    std::weak_ptr<QObject> weakContext = context;
    const std::uint64_t id = m_box->watch([weakContext, shared, alive](const qvbox::BoxChange& change) {
        const std::shared_ptr<QObject> target = weakContext.lock();
        if (!target)
            return;
        BoxEvent event{change.key, change.deleted, change.value};
        if (QThread::currentThread() == target->thread()) {
            if (*alive)
                (*shared)(event);
            return;
        }
        QMetaObject::invokeMethod(
            target.get(),
            [shared, alive, event = std::move(event)] {
                if (*alive)
                    (*shared)(event);
            },
            Qt::QueuedConnection);
    });
    return reactive::Disposer([box = m_box, id, context, alive]() mutable {
        *alive = false;
        box->unwatch(id);
        context.reset();
    });
}

} // namespace qv
