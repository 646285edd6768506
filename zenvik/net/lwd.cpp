#include "net/lwd.h"

#include "init/log.h"
#include "lwd/messages.h"
#include "net/deadline.h"
#include "net/text.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <grpc/grpc.h>
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace zenvik::net::lwd {

namespace asio = boost::asio;
namespace rpc = cash::z::wallet::sdk::rpc;
using Stub = rpc::CompactTxStreamer::Stub;

namespace {

constexpr std::string_view kLogTarget = "zenvik::net::lwd";

std::string code_name(grpc::StatusCode code) {
    switch (code) {
    case grpc::StatusCode::OK:
        return "OK";
    case grpc::StatusCode::CANCELLED:
        return "Cancelled";
    case grpc::StatusCode::UNKNOWN:
        return "Unknown";
    case grpc::StatusCode::INVALID_ARGUMENT:
        return "InvalidArgument";
    case grpc::StatusCode::DEADLINE_EXCEEDED:
        return "DeadlineExceeded";
    case grpc::StatusCode::NOT_FOUND:
        return "NotFound";
    case grpc::StatusCode::ALREADY_EXISTS:
        return "AlreadyExists";
    case grpc::StatusCode::PERMISSION_DENIED:
        return "PermissionDenied";
    case grpc::StatusCode::RESOURCE_EXHAUSTED:
        return "ResourceExhausted";
    case grpc::StatusCode::FAILED_PRECONDITION:
        return "FailedPrecondition";
    case grpc::StatusCode::ABORTED:
        return "Aborted";
    case grpc::StatusCode::OUT_OF_RANGE:
        return "OutOfRange";
    case grpc::StatusCode::UNIMPLEMENTED:
        return "Unimplemented";
    case grpc::StatusCode::INTERNAL:
        return "Internal";
    case grpc::StatusCode::UNAVAILABLE:
        return "Unavailable";
    case grpc::StatusCode::DATA_LOSS:
        return "DataLoss";
    case grpc::StatusCode::UNAUTHENTICATED:
        return "Unauthenticated";
    default:
        return "Code " + std::to_string(static_cast<int>(code));
    }
}

GrpcError status_error(const grpc::Status& status) {
    std::string text =
        "status: " + code_name(status.error_code()) + ", message: \"" + status.error_message() + "\"";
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

// What gRPC's threads hold of a caller's execution context must not outlive it: a post, a timer or a
// channel of a context that is gone reads freed memory. Each holder registers here and, when the context
// shuts down (before its services are destroyed), drops what it holds of it on that thread and from then
// on touches nothing of it.
class ContextGone {
public:
    virtual ~ContextGone() = default;
    // Runs once, on the thread that shuts the context down, while its services still exist.
    virtual void context_gone() = 0;
};

class ContextWatch final : public asio::execution_context::service {
public:
    using key_type = ContextWatch;
    static inline asio::execution_context::id id;

    explicit ContextWatch(asio::execution_context& context) : asio::execution_context::service(context) {}

    static void add(const asio::any_io_executor& ex, const std::shared_ptr<ContextGone>& holder) {
        auto& context = asio::query(ex, asio::execution::context);
        asio::use_service<ContextWatch>(context).add(holder);
    }

private:
    void add(const std::shared_ptr<ContextGone>& holder) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_gone) {
                // Holders that are over are swept as the list grows, so it stays as long as the live ones.
                if (m_holders.size() >= m_sweep_at) {
                    std::erase_if(m_holders, [](const std::weak_ptr<ContextGone>& h) { return h.expired(); });
                    m_sweep_at = std::max<std::size_t>(64, 2 * m_holders.size());
                }
                m_holders.push_back(holder);
                return;
            }
        }
        holder->context_gone();
    }

    void shutdown() override {
        std::vector<std::weak_ptr<ContextGone>> holders;
        {
            std::lock_guard lock(m_mutex);
            m_gone = true;
            holders.swap(m_holders);
        }
        for (auto& weak : holders)
            if (auto holder = weak.lock())
                holder->context_gone();
    }

    std::mutex m_mutex;
    bool m_gone = false;
    std::size_t m_sweep_at = 64;
    std::vector<std::weak_ptr<ContextGone>> m_holders;
};

// Completes a coroutine from a gRPC callback thread: the handler runs on the coroutine's executor, which
// is kept busy meanwhile so that a run() of it does not return. Copies of the callback share one state, and
// the first call releases the executor, so that nothing left in gRPC's hands refers to it afterwards. A
// context that shuts down first takes the handler back, and a later call does nothing.
template <typename Handler> auto resumer(Handler handler) {
    using Work = asio::executor_work_guard<asio::associated_executor_t<Handler>>;
    struct Pending final : ContextGone {
        Pending(Handler h, Work w) : handler(std::move(h)), work(std::move(w)) {}
        void context_gone() override {
            std::optional<Handler> dropped_handler;
            std::optional<Work> dropped_work;
            {
                std::lock_guard lock(mutex);
                if (handler) {
                    dropped_handler.emplace(std::move(*handler));
                    handler.reset();
                }
                if (work) {
                    dropped_work.emplace(std::move(*work));
                    work.reset();
                }
            }
        }
        std::mutex mutex;
        std::optional<Handler> handler;
        std::optional<Work> work;
    };
    auto work = asio::make_work_guard(asio::get_associated_executor(handler));
    const asio::any_io_executor ex = work.get_executor();
    auto pending = std::make_shared<Pending>(std::move(handler), std::move(work));
    ContextWatch::add(ex, pending);
    return [pending](auto... values) {
        std::lock_guard lock(pending->mutex);
        if (!pending->work)
            return;
        // The guard travels with the posted handler and ends on the executor's own thread: once posted,
        // the coroutine may finish and its executor go before this thread runs another line. The post is
        // made under the lock, so a context shutting down waits for it.
        Work work = std::move(*pending->work);
        pending->work.reset();
        Handler handler = std::move(*pending->handler);
        pending->handler.reset();
        auto target = work.get_executor();
        asio::post(target, [handler = std::move(handler), work = std::move(work), values...]() mutable {
            std::move(handler)(std::move(values)...);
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
    // A server that accepts the call and never answers fails it with DeadlineExceeded.
    state->context.set_deadline(std::chrono::system_clock::now() + net_deadlines().grpc_call);
    // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
    auto initiate = [state, start](auto handler) {
        auto resume = resumer(std::move(handler));
        start(&state->context, &state->request, &state->response,
              [state, resume](grpc::Status s) mutable { resume(std::move(s)); });
    };
    grpc::Status status = co_await asio::async_initiate<decltype(asio::use_awaitable), void(grpc::Status)>(
        initiate, asio::use_awaitable);
    if (!status.ok())
        throw call_error(status, channel);
    check(state->response);
    co_return std::move(state->response);
}

// One server-stream call that forwards its messages into a stream. The reactor keeps itself alive until
// gRPC is done with it. A message is converted and queued on gRPC's thread when the queue has room, and
// only then is the next one asked for; with the queue full, a coroutine on the caller's executor waits for
// room before the next read. One hold keeps gRPC from finishing the call until the forwarding has ended,
// so no read is ever asked for after the call is over. Whatever gRPC's threads do with the caller's executor
// is done under the lock and only while its context exists; once it shuts down, the call is cancelled and
// the parts tied to the context are dropped there, and the last reference, given up when gRPC is done, is
// released on the executor while it exists.
template <typename Response, typename Item>
class ForwardingCall final : public grpc::ClientReadReactor<Response>, public ContextGone {
public:
    using Convert = std::function<Item(Response&)>;

    grpc::ClientContext context;
    // The request, which gRPC reads while the call starts.
    std::shared_ptr<const void> request;

    // `limited`: the call's response headers must come within the call limit, and the stream waits for
    // the server's next message at most the idle limit. A stream that is quiet by nature (the mempool's,
    // whose server may say nothing until a transaction comes) has neither.
    // `take`: as the stream's own (Stream::make).
    static std::shared_ptr<ForwardingCall> create(const asio::any_io_executor& ex, Convert convert,
                                                  bool limited, std::function<Item(Item&)> take = {}) {
        auto call = std::shared_ptr<ForwardingCall>(new ForwardingCall(ex, std::move(convert)));
        if (limited) {
            const NetDeadlines deadlines = net_deadlines();
            call->m_header_limit = deadlines.grpc_call;
            call->m_idle_limit = deadlines.grpc_stream_idle;
        }
        call->m_self = call;
        call->m_self_weak = call;
        auto [stream, sender] = Stream<Item>::make(ex, std::move(take));
        call->m_stream = std::move(stream);
        call->m_sender.emplace(std::move(sender));
        ContextWatch::add(ex, call);
        return call;
    }

    // After a method has bound the reactor: the first read is asked for with the call.
    void start() {
        this->AddHold();
        read_next();
        this->StartCall();
        if (m_header_limit) {
            auto watch = m_watch;
            asio::co_spawn(watch->strand, watchdog(m_self_weak, watch), asio::detached);
        }
    }

    // Waits for the response headers and hands out the stream. A call that ends at once with an error
    // status (trailers only) fails with it; one that ends at once with success gives an empty stream.
    asio::awaitable<Stream<Item>> headers(grpc::Channel& channel) {
        co_await wait([this] { return m_headers || m_done; });
        bool at_once = false;
        {
            std::lock_guard lock(m_mutex);
            // Headers and a failure before any message are the same to the caller: a refused call.
            at_once = !m_headers_ok || (m_done && !m_status.ok() && !m_any);
        }
        if (at_once) {
            co_await wait([this] { return m_done; });
            std::lock_guard lock(m_mutex);
            if (m_headers_timed_out)
                throw GrpcError(static_cast<int>(grpc::StatusCode::DEADLINE_EXCEEDED),
                                "status: DeadlineExceeded, message: \"Deadline Exceeded\"");
            if (!m_status.ok())
                throw call_error(m_status, channel);
        }
        co_return std::move(m_stream);
    }

    void OnReadInitialMetadataDone(bool ok) override {
        {
            std::lock_guard lock(m_mutex);
            m_headers = true;
            m_headers_ok = ok;
            wake();
        }
        poke_watchdog();
    }

    void OnReadDone(bool ok) override {
        m_awaiting_server.store(false, std::memory_order_relaxed);
        m_last_progress.store(now_ticks(), std::memory_order_relaxed);
        if (!ok) {
            // No more messages: whether the stream ended whole the call's status tells (OnDone).
            end();
            return;
        }
        m_any = true;
        std::optional<Item> item;
        try {
            item.emplace(m_convert(m_message));
        } catch (...) {
            // A message that does not convert ends the stream after the ones before it, as a failed one.
            cancel_and_end(std::current_exception());
            return;
        }
        typename StreamSender<Item>::TryResult sent = StreamSender<Item>::TryResult::closed;
        {
            std::lock_guard lock(m_mutex);
            if (!m_gone && m_sender)
                sent = m_sender->try_send(*item);
        }
        switch (sent) {
        case StreamSender<Item>::TryResult::sent:
            read_next();
            return;
        case StreamSender<Item>::TryResult::closed:
            cancel_and_end();
            return;
        case StreamSender<Item>::TryResult::full:
            break;
        }
        {
            std::lock_guard lock(m_mutex);
            if (!m_gone) {
                asio::co_spawn(m_executor, wait_for_room(m_self_weak.lock(), std::move(*item)),
                               asio::detached);
                return;
            }
        }
        cancel_and_end();
    }

    void OnDone(const grpc::Status& status) override {
        std::shared_ptr<ForwardingCall> self;
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
            m_status = status;
            // The stream still open ended with its messages: a status other than OK after them is its
            // failure.
            finish_stream(status.ok() ? nullptr : std::make_exception_ptr(status_error(status)));
            wake();
            self = std::move(m_self);
            // Destroying the call destroys its timer, strand and queue, which belong to the executor.
            if (!m_gone)
                asio::post(m_executor, [self = std::move(self)] {});
        }
    }

    void context_gone() override {
        std::shared_ptr<Watch> watch;
        std::optional<StreamSender<Item>> sender;
        Stream<Item> stream;
        std::function<void()> waiter;
        asio::any_io_executor executor;
        {
            std::lock_guard lock(m_mutex);
            if (m_gone)
                return;
            m_gone = true;
            watch = std::move(m_watch);
            if (m_sender) {
                sender.emplace(std::move(*m_sender));
                m_sender.reset();
            }
            stream = std::move(m_stream);
            waiter = std::move(m_waiter);
            m_waiter = nullptr;
            executor = std::exchange(m_executor, asio::any_io_executor());
        }
        // Outside the lock: gRPC may run the call's reactions on this thread from within the cancel.
        context.TryCancel();
    }

private:
    ForwardingCall(const asio::any_io_executor& ex, Convert convert)
        : m_executor(ex), m_convert(std::move(convert)), m_watch(std::make_shared<Watch>(ex)) {}

    static asio::awaitable<void> wait_for_room(std::shared_ptr<ForwardingCall> call, Item item) {
        if (!call)
            co_return;
        auto send = call->m_sender->send(std::move(item));
        const bool queued = co_await std::move(send);
        if (queued)
            call->read_next();
        else
            call->cancel_and_end();
    }

    // The watch over the server's silence: the timer and the strand it runs on, shared with the watchdog
    // coroutine so that they outlive the call if need be.
    struct Watch {
        explicit Watch(const asio::any_io_executor& ex) : strand(asio::make_strand(ex)), timer(strand) {}
        asio::strand<asio::any_io_executor> strand;
        asio::steady_timer timer;
    };

    static std::int64_t now_ticks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

    // The time is stored before the flag is raised, and the watchdog reads them in the other order: once
    // it sees the flag, the time it reads is this read's or a later one, never one from before the consumer
    // made the server wait.
    void read_next() {
        m_last_progress.store(now_ticks(), std::memory_order_relaxed);
        m_awaiting_server.store(true, std::memory_order_release);
        this->StartRead(&m_message);
    }

    // Wakes the watchdog to look again (headers came, or the call ended).
    void poke_watchdog() {
        std::lock_guard lock(m_mutex);
        if (m_gone || !m_watch)
            return;
        auto watch = m_watch;
        asio::post(watch->strand, [watch] { watch->timer.cancel(); });
    }

    // Cancels the call when the response headers do not come within their limit, or, with an idle limit,
    // when the server sends nothing for that long while a message is awaited. Ends with the call.
    static asio::awaitable<void> watchdog(std::weak_ptr<ForwardingCall> weak, std::shared_ptr<Watch> watch) {
        using clock = std::chrono::steady_clock;
        const auto started = clock::now();
        for (;;) {
            clock::time_point wake;
            {
                auto call = weak.lock();
                if (!call)
                    co_return;
                bool headers = false;
                {
                    std::lock_guard lock(call->m_mutex);
                    if (call->m_ended || call->m_done)
                        co_return;
                    headers = call->m_headers;
                }
                if (!headers) {
                    if (clock::now() - started >= *call->m_header_limit) {
                        {
                            std::lock_guard lock(call->m_mutex);
                            call->m_headers_timed_out = true;
                        }
                        call->context.TryCancel();
                        co_return;
                    }
                    wake = started + *call->m_header_limit;
                } else if (!call->m_idle_limit) {
                    co_return;
                } else {
                    const bool awaiting = call->m_awaiting_server.load(std::memory_order_acquire);
                    const auto last = clock::time_point(
                        clock::duration(call->m_last_progress.load(std::memory_order_relaxed)));
                    if (awaiting && clock::now() - last >= *call->m_idle_limit) {
                        const std::string text =
                            deadline_text("waiting for the server's next message", *call->m_idle_limit);
                        log::emit(log::Level::warn, kLogTarget, text + ": the stream ends here");
                        call->cancel_and_end(std::make_exception_ptr(
                            GrpcError(static_cast<int>(grpc::StatusCode::DEADLINE_EXCEEDED),
                                      "status: DeadlineExceeded, message: \"" + text + "\"")));
                        co_return;
                    }
                    // While the consumer is slow nothing is awaited of the server; look again later.
                    wake = (awaiting ? last : clock::now()) + *call->m_idle_limit;
                }
            }
            watch->timer.expires_at(wake);
            boost::system::error_code ignored;
            co_await watch->timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
    }

    // Ends the stream here, as a failed one when `failure` is given (the receiving end gone needs none).
    void cancel_and_end(std::exception_ptr failure = nullptr) {
        // Before the cancel, whose own status must not take the failure's place.
        if (failure) {
            std::lock_guard lock(m_mutex);
            if (!m_ended)
                finish_stream(std::move(failure));
        }
        context.TryCancel();
        end();
    }

    // No read is asked for any more: lets gRPC finish the call, whose status then ends the stream if
    // nothing has yet. Runs once.
    void end() {
        {
            std::lock_guard lock(m_mutex);
            if (m_ended)
                return;
            m_ended = true;
        }
        poke_watchdog();
        this->RemoveHold();
    }

    // Closes the stream behind the items queued, with the failure if any; under the lock, once.
    void finish_stream(std::exception_ptr failure) {
        if (m_gone || !m_sender)
            return;
        std::optional<StreamSender<Item>> sender;
        sender.emplace(std::move(*m_sender));
        m_sender.reset();
        asio::co_spawn(
            m_executor,
            [](StreamSender<Item> out, std::exception_ptr f) -> asio::awaitable<void> {
                co_await out.finish(std::move(f));
            }(std::move(*sender), std::move(failure)),
            asio::detached);
    }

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
            co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(initiate,
                                                                                 asio::use_awaitable);
        }
    }
    void wake() {
        if (m_waiter) {
            auto waiter = std::move(m_waiter);
            m_waiter = nullptr;
            waiter();
        }
    }

    asio::any_io_executor m_executor;
    Convert m_convert;
    std::mutex m_mutex;
    std::function<void()> m_waiter;
    std::shared_ptr<ForwardingCall> m_self;
    // For the coroutine that waits for room: it holds the call while it waits.
    std::weak_ptr<ForwardingCall> m_self_weak;
    Stream<Item> m_stream;
    std::optional<StreamSender<Item>> m_sender;
    Response m_message;
    bool m_headers = false;
    bool m_headers_ok = false;
    bool m_done = false;
    bool m_ended = false;
    // The executor's context has shut down: nothing of it may be touched any more.
    bool m_gone = false;
    std::atomic<bool> m_any{false};
    grpc::Status m_status;
    std::shared_ptr<Watch> m_watch;
    std::optional<std::chrono::milliseconds> m_header_limit;
    std::optional<std::chrono::milliseconds> m_idle_limit;
    bool m_headers_timed_out = false;
    std::atomic<bool> m_awaiting_server{false};
    std::atomic<std::int64_t> m_last_progress{0};
};

// The wire-type check walks the message by reflection, which costs more than reading it; a block whose
// messages all came without unknown fields has nothing to check, so only the others are walked.
bool has_unknown_fields(const rpc::CompactBlock& block) {
    auto any = [](const google::protobuf::Message& m) {
        return m.GetReflection()->GetUnknownFields(m).field_count() != 0;
    };
    if (any(block))
        return true;
    for (const auto& tx : block.vtx()) {
        if (any(tx))
            return true;
        for (const auto& x : tx.spends())
            if (any(x))
                return true;
        for (const auto& x : tx.outputs())
            if (any(x))
                return true;
        for (const auto& x : tx.actions())
            if (any(x))
                return true;
        for (const auto& x : tx.ironwood_actions())
            if (any(x))
                return true;
        for (const auto& issuance : tx.issuances()) {
            if (any(issuance))
                return true;
            for (const auto& note : issuance.notes())
                if (any(note))
                    return true;
        }
    }
    return false;
}

void check_block(const rpc::CompactBlock& block) {
    if (has_unknown_fields(block))
        check(block);
}

// A range's blocks are parsed on gRPC's thread and read and dropped on the consumer's. Queuing the parsed
// message itself would make each block's few dozen allocations on the one thread and free them on the
// other, which the allocator serves through its shared arena under a lock on both sides, for every
// block: most of a range's cost. Instead the storage circulates: gRPC's thread parses into storage that
// the consumer gave back, and the consumer hands out a copy made on its own thread, so that each thread
// frees what it allocated. The storage of a block with more entries than a busy chain has is not kept.
class BlockRecycler {
public:
    BlockRecycler() { m_free.reserve(kKept); }

    // On gRPC's thread: the block to queue, with what `parsed` held; `parsed` gets empty storage back.
    rpc::CompactBlock queued(rpc::CompactBlock& parsed) {
        rpc::CompactBlock out;
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                out.Swap(&m_free.back());
                m_free.pop_back();
            }
        }
        out.Swap(&parsed);
        return out;
    }

    // On the consumer's thread: the block handed out; the queued one's storage goes back for reuse.
    rpc::CompactBlock handed_out(rpc::CompactBlock& queued) {
        rpc::CompactBlock out(queued);
        if (outsized(queued))
            return out;
        queued.Clear();
        std::lock_guard lock(m_mutex);
        if (m_free.size() < kKept) {
            m_free.emplace_back();
            m_free.back().Swap(&queued);
        }
        return out;
    }

private:
    // Counted rather than sized: the size would walk every field of every block once more.
    static bool outsized(const rpc::CompactBlock& block) {
        if (block.vtx_size() > kKeptEntries)
            return true;
        std::size_t entries = 0;
        for (const auto& tx : block.vtx())
            entries += std::size_t(tx.spends_size()) + std::size_t(tx.outputs_size()) +
                       std::size_t(tx.actions_size()) + std::size_t(tx.ironwood_actions_size()) +
                       std::size_t(tx.issuances_size());
        return entries > std::size_t(kKeptEntries);
    }

    // The queue's blocks, the one being parsed and the one being copied.
    static constexpr std::size_t kKept = kStreamCapacity + 2;
    static constexpr int kKeptEntries = 512;
    std::mutex m_mutex;
    std::vector<rpc::CompactBlock> m_free;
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
    std::string text =
        "LWD raw_tx: height=" + std::to_string(raw.height()) + " branch_id=" + branch_text(branch) +
        " txid=" + to_hex(id) + " size=" + std::to_string(raw.data().size()) +
        " has_transparent=" + (transparent ? "true" : "false") + " n_vin=" + std::to_string(tx.vin.size()) +
        " n_vout=" + std::to_string(tx.vout.size()) + " raw_hex_first120=" + to_hex({data, shown});
    log::emit(log::Level::debug, kLogTarget, text);
}

// Each raw transaction is parsed under the branch of its height before it is queued; one that does not
// parse ends the stream.
std::function<TransactionItem(rpc::RawTransaction&)> transaction_item(Network network, bool log_each) {
    return [network, log_each](rpc::RawTransaction& raw) {
        check(raw);
        std::uint32_t branch = 0;
        TransactionItem item;
        item.tx = parse_raw(network, raw, branch);
        if (log_each)
            log_raw_tx(raw, branch, item.tx);
        item.height = static_cast<std::uint32_t>(raw.height());
        item.size = raw.data().size();
        return item;
    };
}

} // namespace

std::optional<std::vector<std::uint8_t>> decode_hex(std::string_view text) {
    try {
        return from_hex(text);
    } catch (const bridge::EngineError&) {
        return std::nullopt;
    }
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
    // Never destroyed, even at exit; a static pointer holds it so that the leak check sees it as kept.
    static std::shared_ptr<grpc::Channel>* kept_channel = nullptr;
    static const bool initialised = [] {
        grpc_init();
        kept_channel = new std::shared_ptr<grpc::Channel>(
            grpc::CreateChannel("unix:/dev/null/no-server", grpc::InsecureChannelCredentials()));
        auto stub = rpc::CompactTxStreamer::NewStub(*kept_channel);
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
    auto ex = co_await asio::this_coro::executor;
    auto recycler = std::make_shared<BlockRecycler>();
    auto call = ForwardingCall<rpc::CompactBlock, CompactBlock>::create(
        ex,
        [recycler](rpc::CompactBlock& block) {
            check_block(block);
            return recycler->queued(block);
        },
        true, [recycler](CompactBlock& block) { return recycler->handed_out(block); });
    auto request = std::make_shared<rpc::BlockRange>(block_range_of(start, end));
    call->request = request;
    m_impl->stub->async()->GetBlockRange(&call->context, request.get(), call.get());
    call->start();
    auto headers = call->headers(*m_channel);
    co_return co_await std::move(headers);
}

asio::awaitable<std::pair<std::uint32_t, Transaction>>
CompactTxStreamerClient::transaction(Network network, std::vector<std::uint8_t> txid) {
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
    auto response =
        co_await unary<rpc::RawTransaction, rpc::SendResponse>(*m_channel, start, std::move(request));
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
                                                                         std::uint32_t start,
                                                                         std::uint32_t end) {
    auto ex = co_await asio::this_coro::executor;
    auto call = ForwardingCall<rpc::RawTransaction, TransactionItem>::create(
        ex, transaction_item(network, true), true);
    auto request = std::make_shared<rpc::TransparentAddressBlockFilter>();
    request->set_address(address);
    *request->mutable_range() = block_range_of(start, end);
    call->request = request;
    m_impl->stub->async()->GetTaddressTxids(&call->context, request.get(), call.get());
    call->start();
    auto headers = call->headers(*m_channel);
    co_return co_await std::move(headers);
}

asio::awaitable<TransactionStream> CompactTxStreamerClient::mempool_stream(Network network) {
    auto ex = co_await asio::this_coro::executor;
    auto call = ForwardingCall<rpc::RawTransaction, TransactionItem>::create(
        ex, transaction_item(network, false), false);
    auto request = std::make_shared<rpc::Empty>();
    call->request = request;
    m_impl->stub->async()->GetMempoolStream(&call->context, request.get(), call.get());
    call->start();
    auto headers = call->headers(*m_channel);
    co_return co_await std::move(headers);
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
    // A server without the Ironwood pool sends no text, which is the empty tree. A text that does not
    // decode is a broken answer, not an empty tree: taking it as one would build the wallet's Ironwood
    // witnesses on a tree that is not the chain's.
    auto ironwood = decode_hex(state.ironwood_tree());
    if (!ironwood)
        throw bridge::EngineError("Failed to decode ironwood tree hex");
    trees.ironwood = std::move(*ironwood);
    co_return trees;
}

} // namespace zenvik::net::lwd
