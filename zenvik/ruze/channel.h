#pragma once
// The bounded queue of sync records from a synchronisation pass to the run's database writer. The
// sending end is cloned (the engine, each pool's synchronizer and the run each hold one); the writer's
// input ends behind the last record once every clone is gone. Dropping the receiving end makes every
// later send fail, which is how a producer learns that the writer has stopped.

#include "zcash_trees/types.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace zenvik::ruze {

using zcash_trees::types::RuzeSyncMessage;

inline constexpr std::size_t kMessageCapacity = 100;

namespace detail {
struct MessageState;
struct SenderHold;
} // namespace detail

class MessageReceiver;

// A sending end; a copy is a clone of it.
class MessageSender {
public:
    // Waits while the queue is full. False when the receiving end is gone; the message is then dropped.
    boost::asio::awaitable<bool> send(RuzeSyncMessage message) const;
    // Whether the receiving end still listens.
    bool is_open() const;

private:
    friend std::pair<MessageSender, MessageReceiver> message_channel(const boost::asio::any_io_executor&,
                                                                     std::size_t);
    MessageSender() = default;
    std::shared_ptr<detail::MessageState> m_state;
    std::shared_ptr<detail::SenderHold> m_hold;
};

// The receiving end. Move-only; dropping it ends every sender's sends.
class MessageReceiver {
public:
    MessageReceiver() = default;
    MessageReceiver(MessageReceiver&&) noexcept = default;
    MessageReceiver& operator=(MessageReceiver&& o) noexcept;
    MessageReceiver(const MessageReceiver&) = delete;
    MessageReceiver& operator=(const MessageReceiver&) = delete;
    ~MessageReceiver() { close(); }

    // The next record in the order sent, or nothing once every sending end is gone and all that they
    // sent has been taken.
    boost::asio::awaitable<std::optional<RuzeSyncMessage>> next();

private:
    friend std::pair<MessageSender, MessageReceiver> message_channel(const boost::asio::any_io_executor&,
                                                                     std::size_t);
    explicit MessageReceiver(std::shared_ptr<detail::MessageState> state) : m_state(std::move(state)) {}
    void close();
    std::shared_ptr<detail::MessageState> m_state;
};

// A fresh queue with room for `capacity` records (the run uses kMessageCapacity).
std::pair<MessageSender, MessageReceiver> message_channel(const boost::asio::any_io_executor& executor,
                                                          std::size_t capacity = kMessageCapacity);

} // namespace zenvik::ruze
