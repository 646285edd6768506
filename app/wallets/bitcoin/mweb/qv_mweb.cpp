#include "wallets/bitcoin/mweb/qv_mweb.h"

#include "core/app_directory.h"
#include "core_services/one_shot.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/mweb/mweb_binding.h"

#include <qvcommon/mweb_store_files.h>

#include <grpcpp/grpcpp.h>

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace qv {

namespace {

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
    std::unique_ptr<QTimer> logTimer;
    reactive::Observable<std::optional<QString>> unavailable;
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
    s.channel = grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port),
                                          grpc::InsecureChannelCredentials(), arguments);
    s.rpcClient = std::shared_ptr<Rpc::Stub>(Rpc::NewStub(s.channel));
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
    OneShot never;
    co_await never.wait(length);
}

} // namespace

QvMweb::Settings& QvMweb::settings() {
    static Settings* s = new Settings();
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
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (s.unavailable.get())
            throw MwebConnectionException(QLatin1String(kMwebUnavailableText));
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
            else if (checked.response.block_time() != 0)
                co_return client;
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
            co_await stop();
            throw MwebConnectionException(QLatin1String(kMwebUnavailableText));
        }
        console(QStringLiteral("Attempt %1 failed: %2").arg(attempt).arg(failure));
        s.rpcClient.reset();
        co_await stop();
        co_await pause(settings().attemptPause);
    }
    throw MwebConnectionException(QStringLiteral("Failed to connect after 3 attempts"));
}

QCoro::Task<void> QvMweb::stop() {
    State& s = state();
    if (s.everStarted) {
        try {
            co_await MWebFfi::instance().stop();
            ++s.stops;
        } catch (const std::exception& e) {
            console(QStringLiteral("Error stopping server: ") + QString::fromUtf8(e.what()));
        }
    }
    co_await cleanup();
}

QCoro::Task<void> QvMweb::cleanup() {
    State& s = state();
    s.rpcClient.reset();
    s.channel.reset();
    s.port.reset();
    co_return;
}

QCoro::Task<void> QvMweb::setNodeUriOverride(QString peer) {
    State& s = state();
    s.nodeUriOverride = std::move(peer);
    if (s.rpcClient)
        co_await stop();
}

void QvMweb::readFileWithTimer(QString path) {
    State& s = state();
    s.logTimer = std::make_unique<QTimer>();
    s.logTimer->setInterval(settings().logPeriod);
    auto position = std::make_shared<qint64>(0);
    QObject::connect(s.logTimer.get(), &QTimer::timeout, [path, position] {
        const qint64 length = QFileInfo(path).size();
        // The daemon rotated its log: the new file is read from its start.
        if (length < *position)
            *position = 0;
        if (length == *position)
            return;
        QFile file(path);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text;
        if (file.open(QIODevice::ReadOnly) && file.seek(*position)) {
            const QByteArray bytes = file.read(length - *position);
            text = decoder.decode(bytes);
            if (bytes.size() == length - *position && !decoder.hasError()) {
                *position = length;
                console(text);
                return;
            }
        }
        // Read again from the same place on the next tick, when the rest of a character is there.
        console(QStringLiteral("the MWEB daemon's debug log may not exist yet: ") + path);
    });
    s.logTimer->start();
}

QCoro::Task<StatusResponse> QvMweb::status() {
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

namespace {

// The unary operations that answer empty on any failure.
template <class Request, class Response>
QCoro::Task<Response> emptyOnFailure(grpc::Status (Rpc::Stub::*method)(grpc::ClientContext*, const Request&,
                                                                       Response*),
                                     Request request, const char* name) {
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

// The operations whose failures reach the caller.
template <class Request, class Response>
QCoro::Task<Response> passedOn(grpc::Status (Rpc::Stub::*method)(grpc::ClientContext*, const Request&,
                                                                 Response*),
                               Request request, const char* errorPrefix = nullptr) {
    if (state().unavailable.get())
        throw MwebConnectionException(QLatin1String(kMwebUnavailableText));
    const auto client = co_await QvMweb::stub();
    const auto reply = co_await call(client, method, std::move(request));
    if (!reply.status.ok()) {
        if (errorPrefix)
            throw MwebConnectionException(QLatin1String(errorPrefix) + grpcText(reply.status));
        throw MwebConnectionException(grpcText(reply.status));
    }
    co_return reply.response;
}

} // namespace

QCoro::Task<SpentResponse> QvMweb::spent(SpentRequest request) {
    co_return co_await emptyOnFailure(&Rpc::Stub::Spent, std::move(request), "spent");
}

QCoro::Task<CreateResponse> QvMweb::create(CreateRequest request) {
    co_return co_await emptyOnFailure(&Rpc::Stub::Create, std::move(request), "create");
}

QCoro::Task<BroadcastResponse> QvMweb::broadcast(BroadcastRequest request) {
    co_return co_await passedOn(&Rpc::Stub::Broadcast, std::move(request), "error from broadcast mweb: ");
}

QCoro::Task<PsbtResponse> QvMweb::psbtCreate(PsbtCreateRequest request) {
    co_return co_await passedOn(&Rpc::Stub::PsbtCreate, std::move(request));
}

QCoro::Task<PsbtResponse> QvMweb::psbtAddInput(PsbtAddInputRequest request) {
    co_return co_await passedOn(&Rpc::Stub::PsbtAddInput, std::move(request));
}

QCoro::Task<PsbtResponse> QvMweb::psbtAddRecipient(PsbtAddRecipientRequest request) {
    co_return co_await passedOn(&Rpc::Stub::PsbtAddRecipient, std::move(request));
}

QCoro::Task<PsbtGetRecipientsResponse> QvMweb::psbtGetRecipients(PsbtGetRecipientsRequest request) {
    co_return co_await passedOn(&Rpc::Stub::PsbtGetRecipients, std::move(request));
}

QCoro::Task<CreateResponse> QvMweb::psbtExtract(PsbtExtractRequest request) {
    co_return co_await passedOn(&Rpc::Stub::PsbtExtract, std::move(request));
}

} // namespace qv
