#include "wallets/bitcoin/mweb/qv_mweb.h"

#include "core/app_directory.h"
#include "core/qt_timer_scheduler.h"
#include "core_services/one_shot.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/mweb/mweb_binding.h"

#include <qvcommon/mweb_store_files.h>

#include <grpcpp/grpcpp.h>

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <utility>
#include <vector>

#ifndef QV_MWEB_BUILTIN_PEER
#error "QV_MWEB_BUILTIN_PEER: the build sets the built-in Litecoin peer of the MWEB daemon"
#endif

namespace qv {

namespace {

// The developer log of each operation; the console lines go through printV.
Q_LOGGING_CATEGORY(lcMweb, "qv.mweb")

struct State {
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<Rpc::Stub> rpcClient;
    std::optional<int> port;
    std::optional<QString> nodeUriOverride;
    // A start under way, which callers arriving meanwhile wait for instead of starting another.
    std::shared_ptr<OneShot> starting;
    std::optional<QString> lastStartError;
    bool everStarted = false;
    int starts = 0;
    int stops = 0;
    // Each log tail and channel watch runs while its generation is the current one.
    std::uint64_t logGeneration = 0;
    std::uint64_t channelGeneration = 0;
    // A status check passed on the current channel: it was connected.
    bool channelProven = false;
    std::unique_ptr<QtTimerScheduler> ownScheduler;
    reactive::Observable<std::optional<QString>> unavailable;
    // Counts the stops asked for from outside; the pauses between connection attempts under way, which
    // such a stop ends.
    std::uint64_t stopRequests = 0;
    std::vector<std::weak_ptr<OneShot>> attemptPauses;
};

State& state() {
    static State* s = new State();
    return *s;
}

QThreadPool& rpcPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(4);
        return p;
    }();
    return *pool;
}

reactive::Scheduler& scheduler() {
    if (auto* given = QvMweb::settings().scheduler)
        return *given;
    State& s = state();
    if (!s.ownScheduler)
        s.ownScheduler = std::make_unique<QtTimerScheduler>();
    return *s.ownScheduler;
}

void console(const QString& line) {
    if (QvMweb::settings().console)
        QvMweb::settings().console(line);
    else
        printV(line);
}

QString grpcText(const grpc::Status& status) {
    return QStringLiteral("gRPC Error (code: %1, message: %2)")
        .arg(int(status.error_code()))
        .arg(QString::fromStdString(status.error_message()));
}

template <class Response> struct Reply {
    grpc::Status status;
    Response response;
};

// One unary call on a worker thread, with the call deadline.
template <class Request, class Response>
QCoro::Task<Reply<Response>>
call(std::shared_ptr<Rpc::Stub> client,
     grpc::Status (Rpc::Stub::*method)(grpc::ClientContext*, const Request&, Response*), Request request) {
    const auto deadline = QvMweb::settings().deadline;
    QFuture<Reply<Response>> running =
        QtConcurrent::run(&rpcPool(), [client, method, request = std::move(request), deadline] {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + deadline);
            Reply<Response> reply;
            reply.status = ((*client).*method)(&context, request, &reply.response);
            return reply;
        });
    co_return co_await running;
}

bool isUnimplemented(const grpc::Status& status) {
    return status.error_code() == grpc::StatusCode::UNIMPLEMENTED;
}

// MWEB cannot work in this process; the daemon, if one runs, is stopped by the caller.
void markUnavailable(const QString& reason) {
    State& s = state();
    if (s.unavailable.get())
        return;
    console(QStringLiteral("MWEB is not available: ") + reason);
    s.unavailable.set(reason);
}

// The channel's shutdown handler. gRPC reports no shutdown of a channel's connection, so its state is
// looked at periodically: once it was ready, a failure (or the channel's end) means the daemon went
// away, and the next operation starts a fresh one. A channel gone idle is asked to connect again, so a
// vanished daemon shows as a failure while one that merely idled reconnects.
void watchChannel(std::shared_ptr<grpc::Channel> channel, std::uint64_t generation, bool wasReady) {
    scheduler().schedule(QvMweb::settings().channelCheckPeriod, [channel, generation, wasReady] {
        State& s = state();
        if (s.channelGeneration != generation || s.channel != channel)
            return;
        const grpc_connectivity_state now = channel->GetState(false);
        const bool ready = wasReady || s.channelProven || now == GRPC_CHANNEL_READY;
        if (ready && (now == GRPC_CHANNEL_TRANSIENT_FAILURE || now == GRPC_CHANNEL_SHUTDOWN)) {
            s.rpcClient.reset();
            console(QStringLiteral("Channel is shutting down!"));
            return;
        }
        if (ready && now == GRPC_CHANNEL_IDLE)
            channel->GetState(true);
        watchChannel(channel, generation, ready);
    });
}

QCoro::Task<void> initializeClient() {
    State& s = state();
    console(QStringLiteral("_initializeClient() called!"));
    const QString dataDir = QvMweb::settings().dataDir.value_or(getAppDir().absolutePath());
    QvMweb::readFileWithTimer(dataDir + QLatin1Char('/') + QLatin1String(qvcommon::mweb::kDebugLog.data()));
    const QString peer = s.nodeUriOverride.value_or(QvMweb::settings().builtInPeer);
    int port = 0;
    std::optional<QString> loaderError;
    try {
        port = co_await MWebFfi::instance().start(dataDir, peer);
    } catch (const NativeLibraryError& e) {
        loaderError = QString::fromUtf8(e.what());
    }
    if (loaderError) {
        markUnavailable(*loaderError);
        throw MwebConnectionException(QLatin1String(kMwebUnavailableText));
    }
    s.everStarted = true;
    ++s.starts;
    s.port = port;
    if (port == 0)
        throw MwebConnectionException(QStringLiteral("Failed to start server"));
    console(QStringLiteral("Attempting to connect to server on port: %1").arg(port));
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    arguments.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, 5 * 60 * 1000);
    s.channel = grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port),
                                          grpc::InsecureChannelCredentials(), arguments);
    s.rpcClient = std::shared_ptr<Rpc::Stub>(Rpc::NewStub(s.channel));
    s.channelProven = false;
    watchChannel(s.channel, ++s.channelGeneration, false);
}

// One start at a time: callers that find a start under way wait for its outcome.
QCoro::Task<void> ensureStarted() {
    State& s = state();
    if (s.rpcClient)
        co_return;
    if (auto running = s.starting) {
        co_await running->wait(std::chrono::milliseconds(-1));
        if (!s.rpcClient)
            throw MwebConnectionException(
                s.lastStartError.value_or(QStringLiteral("Failed to start server")));
        co_return;
    }
    auto done = std::make_shared<OneShot>();
    s.starting = done;
    std::exception_ptr failure;
    try {
        co_await initializeClient();
    } catch (...) {
        failure = std::current_exception();
        s.lastStartError = describeError(failure);
    }
    s.starting.reset();
    done->fire();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> pause(std::chrono::milliseconds length) {
    auto over = std::make_shared<OneShot>();
    State& s = state();
    std::erase_if(s.attemptPauses, [](const std::weak_ptr<OneShot>& p) { return p.expired(); });
    s.attemptPauses.push_back(over);
    scheduler().schedule(length, [over] { over->fire(); });
    co_await over->wait(std::chrono::milliseconds(-1));
}

// The daemon stopped and the client forgotten, as between two attempts or for a new peer.
QCoro::Task<void> stopServer() {
    State& s = state();
    if (s.everStarted) {
        try {
            co_await MWebFfi::instance().stop();
            ++s.stops;
        } catch (const std::exception& e) {
            console(QStringLiteral("Error stopping server: ") + QString::fromUtf8(e.what()));
        }
    }
    co_await QvMweb::cleanup();
}

} // namespace

QvMweb::Settings& QvMweb::settings() {
    static Settings* s = [] {
        auto* made = new Settings();
        made->builtInPeer = QString::fromUtf8(QV_MWEB_BUILTIN_PEER);
        return made;
    }();
    return *s;
}

reactive::Observable<std::optional<QString>>& QvMweb::unavailable() {
    return state().unavailable;
}

int QvMweb::starts() {
    return state().starts;
}

int QvMweb::stops() {
    return state().stops;
}

QCoro::Task<std::shared_ptr<Rpc::Stub>> QvMweb::stub() {
    State& s = state();
    const std::uint64_t stopsBefore = s.stopRequests;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (s.unavailable.get())
            throw MwebConnectionException(QLatin1String(kMwebUnavailableText));
        // A stop asked for meanwhile is not undone by starting the daemon again for this call.
        if (s.stopRequests != stopsBefore)
            throw MwebConnectionException(QStringLiteral("MWEB was stopped"));
        QString failure;
        try {
            co_await ensureStarted();
            const auto client = s.rpcClient;
            if (!client)
                throw MwebConnectionException(QStringLiteral("Failed to start server"));
            const auto checked = co_await call(client, &Rpc::Stub::Status, StatusRequest{});
            if (isUnimplemented(checked.status))
                markUnavailable(QString::fromStdString(checked.status.error_message()));
            else if (!checked.status.ok())
                failure = QStringLiteral("Caught grpc error: ") +
                          QString::fromStdString(checked.status.error_message());
            else if (checked.response.block_time() != 0) {
                s.channelProven = true;
                co_return client;
            }
            if (failure.isEmpty() && !s.unavailable.get()) {
                // No chain yet: a daemon still connecting serves its other methods, one that cannot serve
                // MWEB says so.
                const auto probe = co_await call(client, &Rpc::Stub::Spent, SpentRequest{});
                if (isUnimplemented(probe.status))
                    markUnavailable(QString::fromStdString(probe.status.error_message()));
                else
                    failure = QStringLiteral("blockTime shouldn't be 0! (this connection is likely broken)");
            }
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (s.unavailable.get()) {
            co_await stopServer();
            throw MwebConnectionException(QLatin1String(kMwebUnavailableText));
        }
        console(QStringLiteral("Attempt %1 failed: %2").arg(attempt).arg(failure));
        s.rpcClient.reset();
        co_await stopServer();
        co_await pause(settings().attemptPause);
    }
    throw MwebConnectionException(QStringLiteral("Failed to connect after 3 attempts"));
}

QCoro::Task<void> QvMweb::stop() {
    State& s = state();
    // Calls waiting to try again end now and give up, rather than start the daemon after this stop.
    ++s.stopRequests;
    for (const auto& waiting : std::exchange(s.attemptPauses, {}))
        if (const auto over = waiting.lock())
            over->fire();
    co_await stopServer();
}

QCoro::Task<void> QvMweb::cleanup() {
    State& s = state();
    s.rpcClient.reset();
    // Open calls hold the channel until they end; dropping it here ends the watch and its connection
    // once they have.
    s.channel.reset();
    ++s.channelGeneration;
    s.port.reset();
    co_return;
}

QCoro::Task<void> QvMweb::setNodeUriOverride(QString peer) {
    State& s = state();
    s.nodeUriOverride = std::move(peer);
    // Restarted on the next call, with the new peer.
    if (s.rpcClient)
        co_await stopServer();
}

namespace {

// One tick of the log tail: what the file gained since the last read, as one console line.
void readLogTail(const QString& path, qint64& position) {
    const qint64 length = QFileInfo(path).size();
    // The daemon rotated its log: the new file is read from its start.
    if (length < position)
        position = 0;
    if (length == position)
        return;
    QFile file(path);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    if (file.open(QIODevice::ReadOnly) && file.seek(position)) {
        const QByteArray bytes = file.read(length - position);
        const QString text = decoder.decode(bytes);
        if (bytes.size() == length - position && !decoder.hasError()) {
            position = length;
            console(text);
            return;
        }
    }
    // Read again from the same place on the next tick, when the rest of a character is there.
    console(QStringLiteral("the MWEB daemon's debug log may not exist yet: ") + path);
}

void scheduleLogTail(QString path, std::shared_ptr<qint64> position, std::uint64_t generation) {
    scheduler().schedule(QvMweb::settings().logPeriod, [path, position, generation] {
        if (state().logGeneration != generation)
            return;
        readLogTail(path, *position);
        scheduleLogTail(path, position, generation);
    });
}

} // namespace

void QvMweb::readFileWithTimer(QString path) {
    // A new tail replaces the running one and prints the whole file again.
    scheduleLogTail(std::move(path), std::make_shared<qint64>(0), ++state().logGeneration);
}

QCoro::Task<StatusResponse> QvMweb::status() {
    qCDebug(lcMweb) << "mweb.status() called";
    if (state().unavailable.get())
        co_return StatusResponse{};
    try {
        const auto client = co_await stub();
        const auto reply = co_await call(client, &Rpc::Stub::Status, StatusRequest{});
        if (reply.status.ok())
            co_return reply.response;
        console(QStringLiteral("Caught grpc error: ") + QString::fromStdString(reply.status.error_message()));
    } catch (const std::exception& e) {
        if (!state().unavailable.get())
            console(QStringLiteral("Error getting status: ") + QString::fromUtf8(e.what()));
    }
    co_return StatusResponse{};
}

QCoro::Task<std::unique_ptr<MwebUtxoStream>> QvMweb::utxos(UtxosRequest request) {
    qCDebug(lcMweb) << "mweb.utxos() called";
    if (state().unavailable.get())
        co_return std::unique_ptr<MwebUtxoStream>();
    std::shared_ptr<Rpc::Stub> client;
    try {
        client = co_await stub();
    } catch (const std::exception& e) {
        if (!state().unavailable.get())
            console(QStringLiteral("Error getting utxos: ") + QString::fromUtf8(e.what()));
        co_return std::unique_ptr<MwebUtxoStream>();
    }
    auto stream = std::make_unique<MwebUtxoStream>(std::move(client), std::move(request));
    qCDebug(lcMweb) << "got utxo stream";
    co_return stream;
}

namespace {

// The unary operations that answer empty on any failure.
template <class Request, class Response>
QCoro::Task<Response> emptyOnFailure(grpc::Status (Rpc::Stub::*method)(grpc::ClientContext*, const Request&,
                                                                       Response*),
                                     Request request, const char* name) {
    qCDebug(lcMweb).noquote() << QStringLiteral("mweb.%1() called").arg(QLatin1String(name));
    if (state().unavailable.get())
        co_return Response{};
    try {
        const auto client = co_await QvMweb::stub();
        const auto reply = co_await call(client, method, std::move(request));
        if (reply.status.ok())
            co_return reply.response;
        console(QStringLiteral("Caught grpc error: ") + QString::fromStdString(reply.status.error_message()));
    } catch (const std::exception& e) {
        if (!state().unavailable.get())
            console(
                QStringLiteral("Error getting %1: %2").arg(QLatin1String(name), QString::fromUtf8(e.what())));
    }
    co_return Response{};
}

// The operations whose failures reach the caller. With an error prefix (broadcast), a gRPC error fails
// with that prefix and the error's text form and any other failure is written to the console first.
template <class Request, class Response>
QCoro::Task<Response> passedOn(grpc::Status (Rpc::Stub::*method)(grpc::ClientContext*, const Request&,
                                                                 Response*),
                               Request request, const char* name, const char* errorPrefix = nullptr) {
    qCDebug(lcMweb).noquote() << QStringLiteral("mweb.%1() called").arg(QLatin1String(name));
    if (state().unavailable.get())
        throw MwebConnectionException(QLatin1String(kMwebUnavailableText));
    std::optional<Reply<Response>> reply;
    try {
        const auto client = co_await QvMweb::stub();
        reply = co_await call(client, method, std::move(request));
    } catch (const std::exception& e) {
        if (errorPrefix)
            console(QString::fromUtf8(e.what()));
        throw;
    }
    if (!reply->status.ok()) {
        if (!errorPrefix)
            throw MwebConnectionException(grpcText(reply->status));
        qCDebug(lcMweb).noquote() << QStringLiteral("Caught grpc error: ") +
                                         QString::fromStdString(reply->status.error_message());
        throw MwebConnectionException(QLatin1String(errorPrefix) + grpcText(reply->status));
    }
    co_return std::move(reply->response);
}

} // namespace

QCoro::Task<SpentResponse> QvMweb::spent(SpentRequest request) {
    co_return co_await emptyOnFailure(&Rpc::Stub::Spent, std::move(request), "spent");
}

QCoro::Task<CreateResponse> QvMweb::create(CreateRequest request) {
    co_return co_await emptyOnFailure(&Rpc::Stub::Create, std::move(request), "create");
}

QCoro::Task<BroadcastResponse> QvMweb::broadcast(BroadcastRequest request) {
    co_return co_await passedOn(&Rpc::Stub::Broadcast, std::move(request), "broadcast",
                                "error from broadcast mweb: ");
}

QCoro::Task<PsbtResponse> QvMweb::psbtCreate(PsbtCreateRequest request) {
    co_return co_await passedOn(&Rpc::Stub::PsbtCreate, std::move(request), "psbtCreate");
}

QCoro::Task<PsbtResponse> QvMweb::psbtAddInput(PsbtAddInputRequest request) {
    co_return co_await passedOn(&Rpc::Stub::PsbtAddInput, std::move(request), "psbtAddInput");
}

QCoro::Task<PsbtResponse> QvMweb::psbtAddRecipient(PsbtAddRecipientRequest request) {
    co_return co_await passedOn(&Rpc::Stub::PsbtAddRecipient, std::move(request), "psbtAddRecipient");
}

QCoro::Task<PsbtGetRecipientsResponse> QvMweb::psbtGetRecipients(PsbtGetRecipientsRequest request) {
    co_return co_await passedOn(&Rpc::Stub::PsbtGetRecipients, std::move(request), "psbtGetRecipients");
}

QCoro::Task<CreateResponse> QvMweb::psbtExtract(PsbtExtractRequest request) {
    co_return co_await passedOn(&Rpc::Stub::PsbtExtract, std::move(request), "psbtExtract");
}

} // namespace qv
