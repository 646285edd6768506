#pragma once
// Keeps an observable list in step with a box of records that carry their own key in the box
// (`keyIndex`), over a box that reports its changes (WatchableBox, which StoreBox implements over the
// box store); the address book binds its contact rows this way.

#include <boxstore/box.h>
#include <boxstore/value.h>
#include <qvreactive/reactive.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qv {

// One change of a box: a record put under `key`, or the deletion of that key.
struct BoxEvent {
    qvbox::Key key;
    bool deleted = false;
    qvbox::Value value; // null for a deletion
};

// A box that reports its changes.
class WatchableBox {
public:
    virtual ~WatchableBox() = default;
    virtual bool isOpen() const = 0;
    virtual std::vector<qvbox::Value> values() const = 0;
    // Every record with its key, in key order.
    virtual std::vector<std::pair<qvbox::Key, qvbox::Value>> keyedValues() const = 0;
    virtual reactive::Disposer watch(std::function<void(const BoxEvent&)> listener) = 0;
};

namespace detail {
template <class T> const qvbox::Key& keyIndexOf(const T& element) {
    if constexpr (requires { element.keyIndex; })
        return element.keyIndex;
    else
        return element->keyIndex;
}
} // namespace detail

// Applies one change to `list`: a deletion removes every element with that key; otherwise the
// transformed value (or the event's record itself when it is of the element type; anything else is
// ignored) replaces the first element with its key in place, or is appended.
template <class T>
void acceptBoxChange(reactive::ObservableList<T>& list, const BoxEvent& event,
                     std::optional<T> transformed = std::nullopt) {
    reactive::Action action;
    if (event.deleted) {
        for (std::size_t i = list.size(); i-- > 0;) {
            if (detail::keyIndexOf(list.at(i)) == event.key)
                list.removeAt(i);
        }
        return;
    }
    std::optional<T> candidate = std::move(transformed);
    if (!candidate) {
        if (std::shared_ptr<T> record = event.value.as<T>())
            candidate = *record;
    }
    if (!candidate)
        return;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (detail::keyIndexOf(list.at(i)) == detail::keyIndexOf(*candidate)) {
            list.set(i, std::move(*candidate));
            return;
        }
    }
    list.push_back(std::move(*candidate));
}

// Fills `list` with the transform of every record of the open box, in one step, and keeps it in step
// with the box's changes until the returned subscription ends. `list` must outlive the subscription.
// A record that the transform does not take (none) is left out.
template <class T>
reactive::Disposer bindToListWithTransform(WatchableBox& box, reactive::ObservableList<T>& list,
                                           std::function<std::optional<T>(const qvbox::Value&)> transform) {
    if (!box.isOpen())
        throw std::logic_error("A box must be open before a list is bound to it");
    std::vector<T> items;
    for (const qvbox::Value& value : box.values()) {
        if (std::optional<T> item = transform(value))
            items.push_back(std::move(*item));
    }
    reactive::runInAction([&] { list.append(std::move(items)); });
    return box.watch([&list, transform](const BoxEvent& event) {
        acceptBoxChange(list, event, event.deleted ? std::nullopt : transform(event.value));
    });
}

} // namespace qv
