#include "sync/cancel.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <mutex>
#include <optional>
#include <vector>

namespace zenvik::sync {

namespace detail {

// One receiver: messages are counted, and the channel only wakes a waiting receiver.
struct CancelSlot {
    explicit CancelSlot(const boost::asio::any_io_executor& executor) : wake(executor, 1) {}
    std::mutex mutex;
    std::size_t pending = 0;
    bool closed = false;
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> wake;

    void post(bool close) {
        {
            std::lock_guard lock(mutex);
            if (close)
                closed = true;
            else
                ++pending;
        }
        wake.try_send(boost::system::error_code{});
    }
};

struct CancelState {
    std::mutex mutex;
    std::vector<std::weak_ptr<CancelSlot>> slots;
    bool closed = false;

    template <class F> void each(F f) {
        std::vector<std::shared_ptr<CancelSlot>> live;
        {
            std::lock_guard lock(mutex);
            for (auto& w : slots)
                if (auto s = w.lock())
                    live.push_back(std::move(s));
        }
        for (auto& s : live)
            f(*s);
    }
};

// Shared by the clones of one sending end: its going is the end of the channel.
struct CancelHold {
    explicit CancelHold(std::shared_ptr<CancelState> s) : state(std::move(s)) {}
    CancelHold(const CancelHold&) = delete;
    CancelHold& operator=(const CancelHold&) = delete;
    ~CancelHold() {
        {
            std::lock_guard lock(state->mutex);
            state->closed = true;
        }
        state->each([](CancelSlot& s) { s.post(true); });
    }
    std::shared_ptr<CancelState> state;
};

} // namespace detail

boost::asio::awaitable<bool> CancelReceiver::wait() {
    if (!m_slot)
        co_return false;
    for (;;) {
        {
            std::lock_guard lock(m_slot->mutex);
            if (m_slot->pending > 0) {
                --m_slot->pending;
                co_return true;
            }
            if (m_slot->closed)
                co_return false;
        }
        auto [ec] = co_await m_slot->wake.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
        (void)ec;
    }
}

bool CancelReceiver::fired() const {
    if (!m_slot)
        return true;
    std::lock_guard lock(m_slot->mutex);
    return m_slot->pending > 0 || m_slot->closed;
}

CancelSender CancelSender::create() {
    CancelSender s;
    s.m_state = std::make_shared<detail::CancelState>();
    s.m_hold = std::make_shared<detail::CancelHold>(s.m_state);
    return s;
}

void CancelSender::send() const {
    m_state->each([](detail::CancelSlot& s) { s.post(false); });
}

CancelReceiver CancelSender::subscribe(const boost::asio::any_io_executor& executor) const {
    auto slot = std::make_shared<detail::CancelSlot>(executor);
    std::lock_guard lock(m_state->mutex);
    if (m_state->closed)
        slot->closed = true;
    // Slots of receivers that went are dropped here rather than kept for ever.
    std::erase_if(m_state->slots, [](const std::weak_ptr<detail::CancelSlot>& w) { return w.expired(); });
    m_state->slots.push_back(slot);
    return CancelReceiver(std::move(slot));
}

namespace {
std::mutex& slot_mutex() {
    static std::mutex m;
    return m;
}
std::optional<CancelSender>& slot() {
    static std::optional<CancelSender> s;
    return s;
}
} // namespace

namespace cancel_sync_slot {
CancelSender install() {
    auto sender = CancelSender::create();
    std::optional<CancelSender> old;
    {
        std::lock_guard lock(slot_mutex());
        old = std::exchange(slot(), sender);
    }
    return sender;
}
void clear() {
    std::optional<CancelSender> old;
    std::lock_guard lock(slot_mutex());
    old = std::exchange(slot(), std::nullopt);
}
} // namespace cancel_sync_slot

bool cancel_sync() {
    std::lock_guard lock(slot_mutex());
    if (!slot())
        return false;
    slot()->send();
    return true;
}

} // namespace zenvik::sync
