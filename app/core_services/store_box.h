#pragma once
// A box of the box store as a WatchableBox. The store announces a change on the thread that wrote it;
// the listener hears it on the thread that subscribed (the UI thread, where observable lists live),
// at once when that is the writer's thread, else in a later turn of its event loop.

#include "core_services/box_list_binding.h"

#include <boxstore/box.h>

#include <memory>

namespace qv {

class StoreBox : public WatchableBox {
public:
    // Throws std::invalid_argument for a null box.
    explicit StoreBox(std::shared_ptr<qvbox::Box> box);

    const std::shared_ptr<qvbox::Box>& box() const { return m_box; }

    bool isOpen() const override;
    std::vector<qvbox::Value> values() const override;
    std::vector<std::pair<qvbox::Key, qvbox::Value>> keyedValues() const override;
    // Needs a running event loop on the subscribing thread for changes written on another thread.
    reactive::Disposer watch(std::function<void(const BoxEvent&)> listener) override;

private:
    std::shared_ptr<qvbox::Box> m_box;
};

} // namespace qv
