#pragma once

#include <qvreactive/disposer.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv::reactive {

// The change listeners of one collection. Listeners run synchronously, in the order they were
// added; one that is removed while a change is being delivered does not receive it.
template <class Change> class Listeners {
public:
    using Listener = std::function<void(const Change&)>;

    Disposer add(Listener listener) {
        auto entry = std::make_shared<Entry>(Entry{std::move(listener), true});
        m_state->entries.push_back(entry);
        return Disposer([weak = std::weak_ptr<State>(m_state), entry] {
            entry->active = false;
            if (auto state = weak.lock())
                std::erase(state->entries, entry);
        });
    }

    bool empty() const { return m_state->entries.empty(); }

    void notify(const Change& change) const {
        const auto snapshot = m_state->entries;
        for (const auto& entry : snapshot) {
            if (entry->active)
                entry->listener(change);
        }
    }

private:
    struct Entry {
        Listener listener;
        bool active;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace qv::reactive
