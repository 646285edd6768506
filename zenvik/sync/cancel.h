#pragma once
// The cancellation broadcast of a synchronisation run: empty messages that every subscribed receiver
// sees, and a receiver also wakes once every sending end is gone. `CANCEL_SYNC` keeps the sending end of
// the run in progress so that `cancel_sync` can reach it.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <memory>

namespace zenvik::sync {

namespace detail {
struct CancelState;
struct CancelSlot;
struct CancelHold;
} // namespace detail

class CancelReceiver {
public:
    CancelReceiver() = default;
    // Waits for the next message: true for a message, false once every sending end is gone (at once for a
    // receiver made without a channel).
    boost::asio::awaitable<bool> wait();
    // Without waiting: whether a message arrived that `wait` has not taken yet, or the senders are gone.
    bool fired() const;

private:
    friend class CancelSender;
    explicit CancelReceiver(std::shared_ptr<detail::CancelSlot> slot) : m_slot(std::move(slot)) {}
    std::shared_ptr<detail::CancelSlot> m_slot;
};

// A sending end; copies are clones of it. When the last clone goes, every receiver wakes.
class CancelSender {
public:
    static CancelSender create();
    // Every receiver subscribed now sees the message; a later subscriber does not.
    void send() const;
    CancelReceiver subscribe(const boost::asio::any_io_executor& executor) const;

private:
    CancelSender() = default;
    std::shared_ptr<detail::CancelState> m_state;
    std::shared_ptr<detail::CancelHold> m_hold;
};

// CANCEL_SYNC: the sending end of the run in progress, under a lock.
namespace cancel_sync_slot {
// A fresh channel for a run that starts; replaces (and so drops) any left behind.
CancelSender install();
// The run ends: its sending end goes.
void clear();
} // namespace cancel_sync_slot

// Sends one message to the run in progress, if any; false when no run listens.
bool cancel_sync();

} // namespace zenvik::sync
