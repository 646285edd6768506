#include "bridge/callback.h"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace zenvik::bridge {

namespace detail {
struct CallbackState {
    explicit CallbackState(std::int64_t p) : port(p) {}
    CallbackState(const CallbackState&) = delete;
    CallbackState& operator=(const CallbackState&) = delete;
    ~CallbackState() {
        const std::uint8_t end = Action::end_of_stream;
        post(port, &end, 1);
    }
    std::int64_t port;
};
} // namespace detail

namespace {

using Result = std::optional<std::string>; // the application's failure text, or nothing on success

// A call the application has not answered yet. Whichever comes second, the answer or the suspended
// coroutine's resumption, completes it: the application may answer before the coroutine suspends.
struct Pending {
    std::function<void(Result)> resume;
    std::optional<Result> result;
};

std::mutex g_mutex;
std::unordered_map<std::uint64_t, Pending> g_pending;
std::atomic<std::uint64_t> g_next_call{1};

} // namespace

Callback::Callback(std::int64_t port) : m_state(std::make_shared<detail::CallbackState>(port)) {}

std::int64_t Callback::port() const {
    return m_state->port;
}

boost::asio::awaitable<void> Callback::call(wire::Bytes bytes) const {
    namespace asio = boost::asio;
    const auto state = m_state; // the port stays announced as open until this call is over
    const std::uint64_t id = g_next_call.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(g_mutex);
        g_pending.emplace(id, Pending{});
    }
    bool posted = false;
    {
        wire::Writer message;
        wire::write(message, std::uint8_t{Action::success});
        wire::write(message, id);
        wire::write(message, bytes);
        bytes.clear();
        posted = post(state->port, message.data(), message.length());
    }
    if (!posted) {
        std::lock_guard lock(g_mutex);
        g_pending.erase(id);
        throw EngineError("the application's callback is not listening");
    }
    Result result = co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(Result)>(
        [id](auto handler) {
            auto executor = asio::get_associated_executor(handler);
            auto held = std::make_shared<decltype(handler)>(std::move(handler));
            auto resume = [executor, held](Result r) {
                asio::post(executor, [held, r = std::move(r)]() mutable { (*held)(std::move(r)); });
            };
            std::unique_lock lock(g_mutex);
            auto it = g_pending.find(id);
            if (it != g_pending.end() && it->second.result) {
                Result r = std::move(*it->second.result);
                g_pending.erase(it);
                lock.unlock();
                resume(std::move(r));
            } else if (it != g_pending.end()) {
                it->second.resume = std::move(resume);
            }
        },
        asio::use_awaitable);
    if (result)
        throw EngineError(*result);
}

bool complete_callback(std::uint64_t call, std::optional<std::string> failure) {
    std::function<void(Result)> resume;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_pending.find(call);
        if (it == g_pending.end() || it->second.result)
            return false;
        if (!it->second.resume) {
            it->second.result = std::move(failure);
            return true;
        }
        resume = std::move(it->second.resume);
        g_pending.erase(it);
    }
    resume(std::move(failure));
    return true;
}

} // namespace zenvik::bridge
