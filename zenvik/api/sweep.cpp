// The transparent sweep scanner on the bridge: an object with its own runtime and a cancellation token made
// with it; a run scans there and returns at once, and the scan stops when the object goes.

#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/coin.h"
#include "sync/sweep.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <thread>

// See net/proxy.cpp: a false positive of g++ 12 on Asio's coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::sync {
namespace {

struct TransparentScannerObject {
    TransparentScannerObject() : work(boost::asio::make_work_guard(io)), thread([this] { io.run(); }) {}
    TransparentScannerObject(const TransparentScannerObject&) = delete;
    TransparentScannerObject& operator=(const TransparentScannerObject&) = delete;
    ~TransparentScannerObject() {
        token.reset();
        work.reset();
        io.stop();
        thread.join();
    }
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
    std::optional<CancelSender> token = CancelSender::create();
    std::thread thread;
};

} // namespace
} // namespace zenvik::sync

namespace zenvik::api::sweep::TransparentScanner {

using zenvik::sync::TransparentScannerObject;

Handle new_() { return Handle::adopt(std::make_shared<TransparentScannerObject>()); }

void run(Handle that, Sink<std::string> sink, std::uint32_t height, std::uint32_t bound, Coin c) {
    auto scanner = that.get<TransparentScannerObject>();
    auto receiver = scanner->token->subscribe(scanner->io.get_executor());
    zenvik::sync::ConnectionOpener connection = [c] {
        auto pooled = std::make_shared<zenvik::coin::PooledConnection>(zenvik::coin::get_connection(c));
        return std::shared_ptr<zenvik::db::Connection>(pooled, &**pooled);
    };
    zenvik::sync::ServerOpener open = [c]() { return zenvik::coin::client(c); };
    zenvik::sync::Lines lines = [sink](const std::string& line) { return sink.add(line); };
    // A failure of the scan is the stream's error item.
    auto scan = [](Sink<std::string> errors, boost::asio::awaitable<void> work) -> boost::asio::awaitable<void> {
        try {
            co_await std::move(work);
        } catch (const std::exception& e) {
            errors.add_error(e.what());
        }
    };
    auto work = zenvik::sync::scan_transparent(zenvik::coin::network(c), std::move(connection), std::move(open),
                                               c.account, height, bound, lines, std::move(receiver));
    auto task = scan(sink, std::move(work));
    boost::asio::co_spawn(scanner->io, std::move(task), boost::asio::detached);
}

} // namespace zenvik::api::sweep::TransparentScanner
