// The mempool watcher on the bridge: an object with its own runtime, whose run replaces its cancellation
// token and starts the watching task there, and whose cancel ends that task.

#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/coin.h"
#include "sync/mempool.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <mutex>
#include <optional>
#include <thread>

namespace zenvik::sync {
namespace {

// A node serves no mempool stream: it is asked again after this pause.
constexpr std::chrono::seconds kMempoolPoll{5};

struct MempoolWatcher {
    MempoolWatcher() : work(boost::asio::make_work_guard(io)), thread([this] { io.run(); }) {}
    MempoolWatcher(const MempoolWatcher&) = delete;
    MempoolWatcher& operator=(const MempoolWatcher&) = delete;
    ~MempoolWatcher() {
        {
            std::lock_guard lock(mutex);
            token.reset();
        }
        work.reset();
        io.stop();
        thread.join();
    }
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
    std::mutex mutex;
    std::optional<CancelSender> token;
    std::thread thread;
};

} // namespace
} // namespace zenvik::sync

namespace zenvik::api::mempool::Mempool {

using zenvik::sync::MempoolWatcher;

Handle new_() { return Handle::adopt(std::make_shared<MempoolWatcher>()); }

void run(Handle that, Sink<MempoolMsg> sink, Coin c) {
    auto watcher = that.get<MempoolWatcher>();
    auto token = zenvik::sync::CancelSender::create();
    auto receiver = token.subscribe(watcher->io.get_executor());
    {
        // The previous task's token goes with its last sender: that task sees it and ends.
        std::lock_guard lock(watcher->mutex);
        watcher->token = std::move(token);
    }
    const auto network = zenvik::coin::network(c);
    // Each read takes a connection of the context's pool and gives it back when done.
    zenvik::sync::ConnectionOpener open_connection = [c] {
        auto pooled = std::make_shared<zenvik::coin::PooledConnection>(zenvik::coin::get_connection(c));
        return std::shared_ptr<zenvik::db::Connection>(pooled, &**pooled);
    };
    zenvik::sync::ServerOpener open = [c]() { return zenvik::coin::client(c); };
    boost::asio::co_spawn(watcher->io,
                          zenvik::sync::watch_mempool(network, std::move(open_connection), std::move(open),
                                                      std::move(sink), std::move(receiver),
                                                      zenvik::sync::kMempoolPoll),
                          boost::asio::detached);
}

void cancel(Handle that) {
    auto watcher = that.get<MempoolWatcher>();
    std::optional<zenvik::sync::CancelSender> old;
    std::lock_guard lock(watcher->mutex);
    old = std::exchange(watcher->token, std::nullopt);
}

} // namespace zenvik::api::mempool::Mempool
