#pragma once
// The one interface through which the engine reads the Zcash chain and broadcasts transactions, whichever
// server kind answers (a lightwalletd server or a Zebra node), and the bounded streams its range and
// history operations hand out.
//
// A stream is the receiving end of a queue with room for 10 items that a task of the implementation
// fills. The task owns the sending end; the stream ends after the last item the task delivered, whether
// the task finished or failed. A failed one (an error from the server after its first answer, a stalled
// server, a message that does not convert) leaves its failure for `failure()` once `next` has given
// nothing: a consumer that cannot tell a whole answer from a cut one by what it received asks it.
// Dropping the receiving end ends the task at its next hand-over.

#include "bridge/dispatch.h"
#include "zcash_protocol/transaction.h"
#include "zcash_trees/network.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace cash::z::wallet::sdk::rpc {
class CompactBlock;
}

namespace zenvik::net {

using CompactBlock = cash::z::wallet::sdk::rpc::CompactBlock;
using zcash_protocol::Transaction;
using zcash_trees::Network;

// One transparent or mempool transaction: the height of its block (low 32 bits of what the server
// sent), the parsed transaction, and the byte length of its raw form (0 from a Zebra node).
struct TransactionItem {
    std::uint32_t height = 0;
    Transaction tx;
    std::size_t size = 0;
};

inline constexpr std::size_t kStreamCapacity = 10;

namespace detail {
// The queue carries an end marker (no value) behind the items, because closing an Asio channel drops
// what it still holds.
template <typename T> struct StreamState {
    using Channel =
        boost::asio::experimental::concurrent_channel<void(boost::system::error_code, std::optional<T>)>;
    explicit StreamState(const boost::asio::any_io_executor& executor) : channel(executor, kStreamCapacity) {}
    Channel channel;
    // When set, makes the item handed out from the one queued, on the receiver's thread.
    std::function<T(T&)> take;
    std::atomic<bool> receiver_gone{false};
    // Written by the sender before its end marker, read by the receiver after it.
    std::exception_ptr failure;
};
} // namespace detail

template <typename T> class StreamSender;

// The receiving end. Move-only; dropping it tells the filling task to stop.
template <typename T> class Stream {
public:
    Stream() = default;
    Stream(Stream&&) noexcept = default;
    Stream& operator=(Stream&& o) noexcept {
        if (this != &o) {
            close();
            m_state = std::move(o.m_state);
            m_failure = std::move(o.m_failure);
        }
        return *this;
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { close(); }

    // The next item, or nothing once the stream has ended (also for an empty, default-made stream).
    // g++ 12 reports this coroutine's frame as freed by a mismatched delete: the frame's operator new and
    // delete are Asio's own pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
    boost::asio::awaitable<std::optional<T>> next() {
        if (!m_state)
            co_return std::nullopt;
        auto [ec, item] =
            co_await m_state->channel.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
        if (ec || !item) {
            // A queue closed without its end marker: the task was torn down before it finished.
            m_failure = ec ? std::make_exception_ptr(bridge::EngineError("The stream was cut off"))
                           : m_state->failure;
            close();
            co_return std::nullopt;
        }
        if (m_state->take)
            *item = m_state->take(*item);
        co_return std::move(item);
    }
#pragma GCC diagnostic pop

    // Once `next` has given nothing: why the stream ended early, or nothing when it ended whole.
    std::exception_ptr failure() const {
        return m_failure;
    }

    // A stream and the sender that fills it. `take`, when given, makes each item handed out from the one
    // queued (left in a state it can be destroyed in), on the receiver's thread.
    static std::pair<Stream, StreamSender<T>> make(const boost::asio::any_io_executor& executor,
                                                   std::function<T(T&)> take = {}) {
        auto state = std::make_shared<detail::StreamState<T>>(executor);
        state->take = std::move(take);
        return {Stream(state), StreamSender<T>(state)};
    }

    // A stream that ends at once.
    static Stream empty(const boost::asio::any_io_executor& executor) {
        auto [stream, sender] = make(executor);
        sender.end_now();
        return std::move(stream);
    }

private:
    explicit Stream(std::shared_ptr<detail::StreamState<T>> state) : m_state(std::move(state)) {}
    // The sender checks the flag before every send, so after the flag is up at most one send can still
    // arrive. Draining wakes a sender waiting for room (closing would leave it waiting for ever), and
    // the channel is closed on an empty queue, where no sender can be waiting.
    void close() {
        if (!m_state)
            return;
        m_state->receiver_gone = true;
        auto discard = [](boost::system::error_code, std::optional<T>) {};
        while (m_state->channel.try_receive(discard)) {
        }
        m_state->channel.close();
        m_state.reset();
    }

    std::shared_ptr<detail::StreamState<T>> m_state;
    std::exception_ptr m_failure;
};

// The sending end, owned by the filling task.
template <typename T> class StreamSender {
public:
    StreamSender(StreamSender&&) noexcept = default;
    StreamSender& operator=(StreamSender&&) = delete;
    StreamSender(const StreamSender&) = delete;
    StreamSender& operator=(const StreamSender&) = delete;
    // A sender dropped without `finish` (its task torn down) closes the queue outright.
    ~StreamSender() {
        if (m_state)
            m_state->channel.close();
    }

    // Waits while the queue is full; false when the receiving end is gone (the task should end).
    boost::asio::awaitable<bool> send(T item) {
        if (!is_open())
            co_return false;
        // Named rather than a temporary of the co_await: g++ 12 destroys such temporaries twice.
        std::optional<T> value(std::move(item));
        auto [ec] = co_await m_state->channel.async_send(boost::system::error_code{}, std::move(value),
                                                         boost::asio::as_tuple(boost::asio::use_awaitable));
        co_return !ec && !m_state->receiver_gone;
    }

    // Ends the stream behind the items already sent (waiting for room for the end marker), as a failed
    // one when `failure` is given.
    boost::asio::awaitable<void> finish(std::exception_ptr failure = nullptr) {
        if (!m_state)
            co_return;
        auto state = std::move(m_state);
        if (state->receiver_gone)
            co_return;
        state->failure = std::move(failure);
        std::optional<T> end;
        auto [ec] = co_await state->channel.async_send(boost::system::error_code{}, std::move(end),
                                                       boost::asio::as_tuple(boost::asio::use_awaitable));
        (void)ec;
    }

    enum class TryResult { sent, full, closed };
    // Without waiting. On `full` the item is left as it was; `closed`: the receiving end is gone.
    TryResult try_send(T& item) {
        if (!is_open())
            return TryResult::closed;
        // The queue builds its entry only when there is room, so a full queue leaves `item` untouched.
        if (m_state->channel.try_send(boost::system::error_code{}, std::move(item)))
            return TryResult::sent;
        return m_state->receiver_gone ? TryResult::closed : TryResult::full;
    }

    // Whether the receiving end still listens.
    bool is_open() const { return m_state && !m_state->receiver_gone; }

private:
    friend class Stream<T>;
    explicit StreamSender(std::shared_ptr<detail::StreamState<T>> state) : m_state(std::move(state)) {}
    // Only for a queue that is still empty: the end marker always fits.
    void end_now() {
        if (m_state)
            m_state->channel.try_send(boost::system::error_code{}, std::optional<T>());
        m_state.reset();
    }

    std::shared_ptr<detail::StreamState<T>> m_state;
};

// Starts `fill(sender)` detached on `executor` and returns the stream it fills. Whatever `fill` throws
// ends the stream after the items it delivered, as its failure.
template <typename T, typename Fill>
Stream<T> spawn_stream(const boost::asio::any_io_executor& executor, Fill fill) {
    auto [stream, sender] = Stream<T>::make(executor);
    boost::asio::co_spawn(
        executor,
        [](StreamSender<T> out, Fill body) -> boost::asio::awaitable<void> {
            std::exception_ptr failure;
            try {
                co_await body(out);
            } catch (...) {
                failure = std::current_exception();
            }
            co_await out.finish(std::move(failure));
        }(std::move(sender), std::move(fill)),
        boost::asio::detached);
    return std::move(stream);
}

using CompactBlockStream = Stream<CompactBlock>;
using TransactionStream = Stream<TransactionItem>;

// Sapling, Orchard and Ironwood frontiers after one block, serialised; empty stands for an empty tree or a
// server without that pool.
struct TreeStates {
    std::vector<std::uint8_t> sapling;
    std::vector<std::uint8_t> orchard;
    std::vector<std::uint8_t> ironwood;
};

// A broadcast the server refused: its result code and its own text (the message).
class BroadcastRejected : public bridge::EngineError {
public:
    BroadcastRejected(std::int32_t code, const std::string& text) : bridge::EngineError(text), m_code(code) {}
    std::int32_t code() const { return m_code; }

private:
    std::int32_t m_code;
};

// Every operation throws bridge::EngineError (or a subclass) with the implementation's message. An object
// serves one operation at a time; streams it handed out are filled independently of it and hold nothing
// of it. The network parameters tell an implementation the consensus branch of a height; one that does
// not need them ignores them. Transaction ids are 32 bytes in internal byte order.
class LwdServer {
public:
    virtual ~LwdServer() = default;

    virtual boost::asio::awaitable<std::uint32_t> latest_height() = 0;
    virtual boost::asio::awaitable<CompactBlock> block(Network network, std::uint32_t height) = 0;
    // The blocks from `start` to `end` inclusive, in ascending height order.
    virtual boost::asio::awaitable<CompactBlockStream> block_range(Network network, std::uint32_t start,
                                                                   std::uint32_t end) = 0;
    // The height of the block that mined it and the parsed transaction.
    virtual boost::asio::awaitable<std::pair<std::uint32_t, Transaction>>
    transaction(Network network, std::vector<std::uint8_t> txid) = 0;
    // The transaction id the server answered. A server that rejects the transaction makes this throw
    // BroadcastRejected with its code and text, so that no caller can take the text for an id.
    virtual boost::asio::awaitable<std::string> post_transaction(std::uint32_t height,
                                                                 std::vector<std::uint8_t> raw) = 0;
    virtual boost::asio::awaitable<TransactionStream>
    taddress_txs(Network network, std::string address, std::uint32_t start, std::uint32_t end) = 0;
    virtual boost::asio::awaitable<TransactionStream> mempool_stream(Network network) = 0;
    virtual boost::asio::awaitable<TreeStates> tree_state(std::uint32_t height) = 0;
};

} // namespace zenvik::net
