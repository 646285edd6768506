#include "hardware/trezor_host/ble/ble_time_limit.h"

namespace qvtrezor::detail {

qv::reactive::Scheduler& resolveScheduler(qv::reactive::Scheduler* scheduler) {
    if (scheduler == nullptr)
        scheduler = qv::reactive::defaultScheduler();
    if (scheduler == nullptr)
        throw std::logic_error("the Bluetooth transport needs a scheduler for its time limits");
    return *scheduler;
}

} // namespace qvtrezor::detail
