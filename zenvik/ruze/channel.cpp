#include "ruze/channel.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>

namespace zenvik::ruze {

namespace detail {

// The queue carries an end marker (no value) behind the records, because closing an Asio channel drops
// what it still holds.
struct MessageState {
    using Channel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code,
                                                                       std::optional<RuzeSyncMessage>)>;
    MessageState(const boost::asio::any_io_executor& executor, std::size_t capacity)
        : channel(executor, capacity) {}
    Channel channel;
    std::atomic<bool> receiver_gone{false};
    std::atomic<bool> senders_gone{false};
};

// Shared by every clone of the sending end: its going ends the receiver's input.
struct SenderHold {
    explicit SenderHold(std::shared_ptr<MessageState> s) : state(std::move(s)) {}
    SenderHold(const SenderHold&) = delete;
    SenderHold& operator=(const SenderHold&) = delete;
    // A receiver waiting for a record waits on an empty queue, where the marker always fits; when the
    // queue is full the receiver is not waiting and sees `senders_gone` once it has taken what is there.
    ~SenderHold() {
        state->senders_gone = true;
        state->channel.try_send(boost::system::error_code{}, std::optional<RuzeSyncMessage>());
    }
    std::shared_ptr<MessageState> state;
};

} // namespace detail

boost::asio::awaitable<bool> MessageSender::send(RuzeSyncMessage message) const {
    if (!is_open())
        co_return false;
    // Named rather than a temporary of the co_await: g++ 12 destroys such temporaries twice.
    std::optional<RuzeSyncMessage> value(std::move(message));
    auto [ec] = co_await m_state->channel.async_send(boost::system::error_code{}, std::move(value),
                                                     boost::asio::as_tuple(boost::asio::use_awaitable));
    co_return !ec && !m_state->receiver_gone;
}

bool MessageSender::is_open() const {
    return m_state && !m_state->receiver_gone;
}

MessageReceiver& MessageReceiver::operator=(MessageReceiver&& o) noexcept {
    if (this != &o) {
        close();
        m_state = std::move(o.m_state);
    }
    return *this;
}

boost::asio::awaitable<std::optional<RuzeSyncMessage>> MessageReceiver::next() {
    if (!m_state)
        co_return std::nullopt;
    for (;;) {
        std::optional<std::optional<RuzeSyncMessage>> taken;
        m_state->channel.try_receive([&](boost::system::error_code, std::optional<RuzeSyncMessage> item) {
            taken.emplace(std::move(item));
        });
        if (taken) {
            if (*taken)
                co_return std::move(*taken);
            // The marker goes in only once every sender is gone, so nothing follows it.
            close();
            co_return std::nullopt;
        }
        if (m_state->senders_gone) {
            close();
            co_return std::nullopt;
        }
        auto [ec, item] =
            co_await m_state->channel.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
        if (ec) {
            close();
            co_return std::nullopt;
        }
        if (item)
            co_return std::move(item);
        // The marker: whatever was sent before it has been taken already.
        close();
        co_return std::nullopt;
    }
}

// Draining wakes a sender waiting for room; the channel is closed on an empty queue.
void MessageReceiver::close() {
    if (!m_state)
        return;
    m_state->receiver_gone = true;
    auto discard = [](boost::system::error_code, std::optional<RuzeSyncMessage>) {};
    while (m_state->channel.try_receive(discard)) {
    }
    m_state->channel.close();
    m_state.reset();
}

std::pair<MessageSender, MessageReceiver> message_channel(const boost::asio::any_io_executor& executor,
                                                          std::size_t capacity) {
    auto state = std::make_shared<detail::MessageState>(executor, capacity);
    MessageSender sender;
    sender.m_state = state;
    sender.m_hold = std::make_shared<detail::SenderHold>(state);
    return {std::move(sender), MessageReceiver(std::move(state))};
}

} // namespace zenvik::ruze
