#include "net/lwd.h"

#include "init/log.h"
#include "lwd/messages.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <grpc/grpc.h>
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <utility>

namespace zenvik::net::lwd {

namespace asio = boost::asio;
namespace rpc = cash::z::wallet::sdk::rpc;
using Stub = rpc::CompactTxStreamer::Stub;

namespace {

constexpr std::string_view kLogTarget = "zenvik::net::lwd";

std::string code_name(grpc::StatusCode code) {
    switch (code) {
    case grpc::StatusCode::OK: return "OK";
    case grpc::StatusCode::CANCELLED: return "Cancelled";
    case grpc::StatusCode::UNKNOWN: return "Unknown";
    case grpc::StatusCode::INVALID_ARGUMENT: return "InvalidArgument";
    case grpc::StatusCode::DEADLINE_EXCEEDED: return "DeadlineExceeded";
    case grpc::StatusCode::NOT_FOUND: return "NotFound";
    case grpc::StatusCode::ALREADY_EXISTS: return "AlreadyExists";
    case grpc::StatusCode::PERMISSION_DENIED: return "PermissionDenied";
    case grpc::StatusCode::RESOURCE_EXHAUSTED: return "ResourceExhausted";
    case grpc::StatusCode::FAILED_PRECONDITION: return "FailedPrecondition";
    case grpc::StatusCode::ABORTED: return "Aborted";
    case grpc::StatusCode::OUT_OF_RANGE: return "OutOfRange";
    case grpc::StatusCode::UNIMPLEMENTED: return "Unimplemented";
    case grpc::StatusCode::INTERNAL: return "Internal";
    case grpc::StatusCode::UNAVAILABLE: return "Unavailable";
    case grpc::StatusCode::DATA_LOSS: return "DataLoss";
    case grpc::StatusCode::UNAUTHENTICATED: return "Unauthenticated";
    default: return "Code " + std::to_string(static_cast<int>(code));
    }
}

GrpcError status_error(const grpc::Status& status) {
    std::string text = "status: " + code_name(status.error_code()) + ", message: \"" + status.error_message() + "\"";
    if (!status.error_details().empty())
        text += ", details: " + std::to_string(status.error_details().size()) + " bytes";
    return GrpcError(static_cast<int>(status.error_code()), text);
}

// A failure before anything reached the server: the channel could not become ready.
GrpcError not_ready(const grpc::Status& status) {
    return GrpcError(static_cast<int>(grpc::StatusCode::UNKNOWN),
                     "status: Unknown, message: \"Service was not ready: " + status.error_message() + "\"");
}

GrpcError call_error(const grpc::Status& status, grpc::Channel& channel) {
    if (status.error_code() == grpc::StatusCode::UNAVAILABLE &&
        channel.GetState(false) == GRPC_CHANNEL_TRANSIENT_FAILURE)
        return not_ready(status);
    return status_error(status);
}

// A decoded message that broke the wire rules the library lets through is a failed call.
void check(const google::protobuf::Message& message) {
    try {
        zenvik::lwd::check_decoded(message);
    } catch (const bridge::EngineError& e) {
        throw status_error(grpc::Status(grpc::StatusCode::INTERNAL, e.what()));
    }
}

// Completes a coroutine from a gRPC callback thread: the handler runs on the coroutine's executor, which
// is kept busy meanwhile so that a run() of it does not return. Copies of the callback share one state, and
// the first call releases the executor, so that nothing left in gRPC's hands refers to it afterwards.
template <typename Handler> auto resumer(Handler handler) {
    using Work = asio::executor_work_guard<asio::associated_executor_t<Handler>>;
    struct Pending {
        Handler handler;
        std::optional<Work> work;
    };
    auto work = asio::make_work_guard(asio::get_associated_executor(handler));
    auto pending = std::make_shared<Pending>(Pending{std::move(handler), std::move(work)});
    return [pending](auto... values) {
        if (!pending->work)
            return;
        // The guard travels with the posted handler and ends on the executor's own thread: once posted,
        // the coroutine may finish and its executor go before this thread runs another line.
        Work work = std::move(*pending->work);
        pending->work.reset();
        auto ex = work.get_executor();
        asio::post(ex, [pending, work = std::move(work), values...]() mutable {
            std::move(pending->handler)(std::move(values)...);
        });
    };
}

template <typename Request, typename Response, typename Start>
asio::awaitable<Response> unary(grpc::Channel& channel, Start start, Request request) {
    struct State {
        grpc::ClientContext context;
        Request request;
        Response response;
    };
    auto state = std::make_shared<State>();
    state->request = std::move(request);
    // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
    auto initiate = [state, start](auto handler) {
        auto resume = resumer(std::move(handler));
        start(&state->context, &state->request, &state->response,
              [state, resume](grpc::Status s) mutable { resume(std::move(s)); });
    };
    grpc::Status status =
        co_await asio::async_initiate<decltype(asio::use_awaitable), void(grpc::Status)>(initiate, asio::use_awaitable);
    if (!status.ok())
        throw call_error(status, channel);
    check(state->response);
    co_return std::move(state->response);
}

// One server-stream call. The reactor keeps itself alive until gRPC is done with it; the coroutine side
// waits for its events. The next message is asked for only after the last one was taken.
template <typename Response>
class StreamCall final : public grpc::ClientReadReactor<Response> {
public:
    grpc::ClientContext context;
    // The request, which gRPC reads while the call starts.
    std::shared_ptr<const void> request;

    static std::shared_ptr<StreamCall> create() {
        auto call = std::shared_ptr<StreamCall>(new StreamCall());
        call->m_self = call;
        return call;
    }

    // Starts the call with the first read asked for, after `bind` has bound the reactor to a method.
    void start() {
        m_reading = true;
        this->StartRead(&m_message);
        this->StartCall();
    }

    // Waits for the response headers. Fails with the call's status when the call ends without any.
    asio::awaitable<void> headers(grpc::Channel& channel) {
        co_await wait([this] { return m_headers || m_done; });
        std::unique_lock lock(m_mutex);
        // A call that ends at once with an error status has no headers of its own (trailers only).
        if (!m_headers_ok || (m_done && !m_status.ok())) {
            lock.unlock();
            co_await wait([this] { return m_done; });
            throw call_error(m_status, channel);
        }
    }

    // The next message, or nothing at the end of the stream or on an error (its status is dropped).
    asio::awaitable<std::optional<Response>> next() {
        bool ask = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_finished)
                co_return std::nullopt;
            if (!m_reading && !m_done) {
                m_reading = true;
                m_read_done = false;
                ask = true;
            } else if (!m_reading) {
                m_finished = true;
                co_return std::nullopt;
            }
        }
        // Outside the lock: gRPC may answer a read on the calling thread.
        if (ask)
            this->StartRead(&m_message);
        co_await wait([this] { return m_read_done; });
        std::lock_guard lock(m_mutex);
        if (!m_read_ok) {
            m_finished = true;
            co_return std::nullopt;
        }
        m_reading = false;
        co_return std::move(m_message);
    }

    // Ends the call early; gRPC still calls OnDone.
    void cancel() { context.TryCancel(); }

    void OnReadInitialMetadataDone(bool ok) override {
        std::lock_guard lock(m_mutex);
        m_headers = true;
        m_headers_ok = ok;
        wake();
    }
    void OnReadDone(bool ok) override {
        std::lock_guard lock(m_mutex);
        m_read_done = true;
        m_read_ok = ok;
        wake();
    }
    void OnDone(const grpc::Status& status) override {
        std::shared_ptr<StreamCall> self;
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
            m_status = status;
            // A read asked for and never answered will not be answered now.
            if (m_reading && !m_read_done) {
                m_read_done = true;
                m_read_ok = false;
            }
            wake();
            self = std::move(m_self);
        }
    }

private:
    StreamCall() = default;

    template <typename Ready> asio::awaitable<void> wait(Ready ready) {
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (ready())
                    co_return;
            }
            auto initiate = [this, &ready](auto handler) {
                std::lock_guard lock(m_mutex);
                auto resume = resumer(std::move(handler));
                if (ready())
                    resume();
                else
                    m_waiter = std::move(resume);
            };
            co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(initiate, asio::use_awaitable);
        }
    }
    void wake() {
        if (m_waiter) {
            auto waiter = std::move(m_waiter);
            m_waiter = nullptr;
            waiter();
        }
    }

    std::mutex m_mutex;
    std::function<void()> m_waiter;
    std::shared_ptr<StreamCall> m_self;
    Response m_message;
    bool m_reading = false;
    bool m_headers = false;
    bool m_headers_ok = false;
    bool m_read_done = false;
    bool m_read_ok = false;
    bool m_done = false;
    bool m_finished = false;
    grpc::Status m_status;
};

// Takes the next message of a stream and ends the call when the task that reads it ends.
template <typename Response> struct CallReader {
    std::shared_ptr<StreamCall<Response>> call;
    CallReader(std::shared_ptr<StreamCall<Response>> c) : call(std::move(c)) {}
    CallReader(CallReader&&) = default;
    ~CallReader() {
        if (call)
            call->cancel();
    }
};

rpc::BlockId block_id(std::uint32_t height) {
    rpc::BlockId id;
    id.set_height(height);
    return id;
}

rpc::BlockRange block_range_of(std::uint32_t start, std::uint32_t end) {
    rpc::BlockRange range;
    *range.mutable_start() = block_id(start);
    *range.mutable_end() = block_id(end);
    return range;
}

std::string hex_of(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string branch_text(std::uint32_t branch) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", branch);
    return text;
}

Transaction parse_raw(const Network& network, const rpc::RawTransaction& raw, std::uint32_t& branch) {
    branch = network.consensus_branch_id(static_cast<std::uint32_t>(raw.height()));
    const auto* data = reinterpret_cast<const std::uint8_t*>(raw.data().data());
    return zcash_protocol::read_transaction({data, raw.data().size()}, branch);
}

void log_raw_tx(const rpc::RawTransaction& raw, std::uint32_t branch, const Transaction& tx) {
    if (!log::installed())
        return;
    auto id = zcash_protocol::txid(tx);
    std::reverse(id.begin(), id.end());
    const bool transparent = !tx.vin.empty() || !tx.vout.empty();
    const auto* data = reinterpret_cast<const std::uint8_t*>(raw.data().data());
    const std::size_t shown = std::min<std::size_t>(raw.data().size(), 120);
    std::string text = "LWD raw_tx: height=" + std::to_string(raw.height()) + " branch_id=" + branch_text(branch) +
                       " txid=" + hex_of(id) + " size=" + std::to_string(raw.data().size()) +
                       " has_transparent=" + (transparent ? "true" : "false") +
                       " n_vin=" + std::to_string(tx.vin.size()) + " n_vout=" + std::to_string(tx.vout.size()) +
                       " raw_hex_first120=" + hex_of({data, shown});
    log::emit(log::Level::debug, kLogTarget, text);
}

// The task of a stream of raw transactions: each is parsed under the branch of its height before it is
// queued; one that does not parse ends the stream.
TransactionStream transaction_stream(const asio::any_io_executor& ex,
                                     std::shared_ptr<StreamCall<rpc::RawTransaction>> call, Network network,
                                     bool log_each) {
    return spawn_stream<TransactionItem>(
        ex, [reader = CallReader<rpc::RawTransaction>(std::move(call)), network,
             log_each](StreamSender<TransactionItem>& out) -> asio::awaitable<void> {
            for (;;) {
                auto raw = co_await reader.call->next();
                if (!raw)
                    co_return;
                check(*raw);
                std::uint32_t branch = 0;
                TransactionItem item;
                item.tx = parse_raw(network, *raw, branch);
                if (log_each)
                    log_raw_tx(*raw, branch, item.tx);
                item.height = static_cast<std::uint32_t>(raw->height());
                item.size = raw->data().size();
                if (!co_await out.send(std::move(item)))
                    co_return;
            }
        });
}

} // namespace

std::optional<std::vector<std::uint8_t>> decode_hex(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

std::string trim_quotes(std::string_view text) {
    const auto first = text.find_first_not_of('"');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of('"');
    return std::string(text.substr(first, last - first + 1));
}

struct CompactTxStreamerClient::Impl {
    std::unique_ptr<Stub> stub;
};

void keep_grpc_initialised() {
    // Two faults of grpc 1.51 are kept out of the way for the rest of the process: shutting the library
    // down when the last channel goes (and starting it again for the next), and destroying the shared
    // queue of the callback calls when the last channel that used it goes, which races with the queue's
    // own threads and trips an assertion. One channel that never closes holds both up. It points at a
    // Unix socket that cannot exist, so it never reaches anything.
    static const bool initialised = [] {
        grpc_init();
        auto* channel = new std::shared_ptr<grpc::Channel>(
            grpc::CreateChannel("unix:/dev/null/no-server", grpc::InsecureChannelCredentials()));
        auto stub = rpc::CompactTxStreamer::NewStub(*channel);
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now());
        rpc::ChainSpec request;
        rpc::BlockId response;
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        stub->async()->GetLatestBlock(&context, &request, &response, [&](grpc::Status) {
            std::lock_guard lock(mutex);
            done = true;
            finished.notify_all();
        });
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done; });
        return true;
    }();
    (void)initialised;
}

CompactTxStreamerClient::CompactTxStreamerClient(std::shared_ptr<grpc::Channel> channel,
                                                 std::shared_ptr<void> keep_alive)
    : m_channel(std::move(channel)), m_keep_alive(std::move(keep_alive)), m_impl(std::make_unique<Impl>()) {
    keep_grpc_initialised();
    m_impl->stub = rpc::CompactTxStreamer::NewStub(m_channel);
}

CompactTxStreamerClient::~CompactTxStreamerClient() = default;

asio::awaitable<std::uint32_t> CompactTxStreamerClient::latest_height() {
    auto* async = m_impl->stub->async();
    auto start = [async](auto... a) { async->GetLatestBlock(a...); };
    rpc::ChainSpec request;
    auto id = co_await unary<rpc::ChainSpec, rpc::BlockId>(*m_channel, start, std::move(request));
    co_return static_cast<std::uint32_t>(id.height());
}

asio::awaitable<CompactBlock> CompactTxStreamerClient::block(Network, std::uint32_t height) {
    auto* async = m_impl->stub->async();
    auto start = [async](auto... a) { async->GetBlock(a...); };
    auto request = block_id(height);
    auto block = co_await unary<rpc::BlockId, rpc::CompactBlock>(*m_channel, start, std::move(request));
    co_return block;
}

asio::awaitable<CompactBlockStream> CompactTxStreamerClient::block_range(Network, std::uint32_t start,
                                                                         std::uint32_t end) {
    log::emit(log::Level::debug, kLogTarget,
              "Fetching block range from " + std::to_string(start) + " to " + std::to_string(end));
    auto call = StreamCall<rpc::CompactBlock>::create();
    auto request = std::make_shared<rpc::BlockRange>(block_range_of(start, end));
    call->request = request;
    m_impl->stub->async()->GetBlockRange(&call->context, request.get(), call.get());
    call->start();
    CallReader<rpc::CompactBlock> reader(call);
    co_await call->headers(*m_channel);
    auto ex = co_await asio::this_coro::executor;
    co_return spawn_stream<CompactBlock>(
        ex, [reader = std::move(reader)](StreamSender<CompactBlock>& out) -> asio::awaitable<void> {
            for (;;) {
                auto block = co_await reader.call->next();
                if (!block)
                    co_return;
                check(*block);
                if (!co_await out.send(std::move(*block)))
                    co_return;
            }
        });
}

asio::awaitable<std::pair<std::uint32_t, Transaction>> CompactTxStreamerClient::transaction(
    Network network, std::vector<std::uint8_t> txid) {
    rpc::TxFilter filter;
    filter.set_hash(std::string(txid.begin(), txid.end()));
    auto* async = m_impl->stub->async();
    auto start = [async](auto... a) { async->GetTransaction(a...); };
    auto raw = co_await unary<rpc::TxFilter, rpc::RawTransaction>(*m_channel, start, std::move(filter));
    std::uint32_t branch = 0;
    auto tx = parse_raw(network, raw, branch);
    co_return std::pair{static_cast<std::uint32_t>(raw.height()), std::move(tx)};
}

asio::awaitable<SendResult> CompactTxStreamerClient::send_transaction(std::uint32_t height,
                                                                      std::vector<std::uint8_t> raw) {
    rpc::RawTransaction request;
    request.set_data(std::string(raw.begin(), raw.end()));
    request.set_height(height);
    auto* async = m_impl->stub->async();
    auto start = [async](auto... a) { async->SendTransaction(a...); };
    auto response = co_await unary<rpc::RawTransaction, rpc::SendResponse>(*m_channel, start, std::move(request));
    SendResult result;
    result.error_code = response.error_code();
    result.text = result.error_code == 0 ? trim_quotes(response.error_message()) : response.error_message();
    co_return result;
}

asio::awaitable<std::string> CompactTxStreamerClient::post_transaction(std::uint32_t height,
                                                                       std::vector<std::uint8_t> raw) {
    auto call = send_transaction(height, std::move(raw));
    auto result = co_await std::move(call);
    if (result.error_code != 0)
        throw BroadcastRejected(result.error_code, result.text);
    co_return std::move(result.text);
}

asio::awaitable<TransactionStream> CompactTxStreamerClient::taddress_txs(Network network, std::string address,
                                                                         std::uint32_t start, std::uint32_t end) {
    auto call = StreamCall<rpc::RawTransaction>::create();
    auto request = std::make_shared<rpc::TransparentAddressBlockFilter>();
    request->set_address(address);
    *request->mutable_range() = block_range_of(start, end);
    call->request = request;
    m_impl->stub->async()->GetTaddressTxids(&call->context, request.get(), call.get());
    call->start();
    CallReader<rpc::RawTransaction> reader(call);
    co_await call->headers(*m_channel);
    reader.call.reset();
    auto ex = co_await asio::this_coro::executor;
    co_return transaction_stream(ex, std::move(call), std::move(network), true);
}

asio::awaitable<TransactionStream> CompactTxStreamerClient::mempool_stream(Network network) {
    auto call = StreamCall<rpc::RawTransaction>::create();
    auto request = std::make_shared<rpc::Empty>();
    call->request = request;
    m_impl->stub->async()->GetMempoolStream(&call->context, request.get(), call.get());
    call->start();
    CallReader<rpc::RawTransaction> reader(call);
    co_await call->headers(*m_channel);
    reader.call.reset();
    auto ex = co_await asio::this_coro::executor;
    co_return transaction_stream(ex, std::move(call), std::move(network), false);
}

asio::awaitable<TreeStates> CompactTxStreamerClient::tree_state(std::uint32_t height) {
    auto* async = m_impl->stub->async();
    auto start = [async](auto... a) { async->GetTreeState(a...); };
    auto request = block_id(height);
    auto state = co_await unary<rpc::BlockId, rpc::TreeState>(*m_channel, start, std::move(request));
    TreeStates trees;
    auto sapling = decode_hex(state.sapling_tree());
    if (!sapling)
        throw bridge::EngineError("Failed to decode sapling tree hex");
    auto orchard = decode_hex(state.orchard_tree());
    if (!orchard)
        throw bridge::EngineError("Failed to decode orchard tree hex");
    trees.sapling = std::move(*sapling);
    trees.orchard = std::move(*orchard);
    // A server whose Ironwood text is unreadable is taken as one without that pool.
    trees.ironwood = decode_hex(state.ironwood_tree()).value_or(std::vector<std::uint8_t>{});
    co_return trees;
}

} // namespace zenvik::net::lwd
