// The daemon of the scripted "mweb" library: every Rpc method records its request and answers what the
// control object hands it. Linked with the library's own C exports.
#include "daemon_log.h"
#include "mweb_daemon.h"
#include "scripted_mweb.h"

#include "mwebd.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

namespace mweb {

namespace {

using qv::test::MwebAnswer;
using qv::test::MwebMethod;
using qv::test::MwebRequest;
using qv::test::ScriptedMweb;

// How often a stream following a chain asks the node for new blocks.
constexpr auto kFollowPoll = std::chrono::milliseconds(200);

ScriptedMweb& control() {
    return ScriptedMweb::instance();
}

class ScriptedService final : public Rpc::Service {
public:
    ScriptedService(int daemon, DaemonLog& log) : m_daemon(daemon), m_log(log) {}

    grpc::Status Status(grpc::ServerContext* c, const StatusRequest* q, StatusResponse* r) override {
        return unary(MwebMethod::Status, c, *q, r);
    }
    grpc::Status Spent(grpc::ServerContext* c, const SpentRequest* q, SpentResponse* r) override {
        return unary(MwebMethod::Spent, c, *q, r);
    }
    grpc::Status Create(grpc::ServerContext* c, const CreateRequest* q, CreateResponse* r) override {
        return unary(MwebMethod::Create, c, *q, r);
    }
    grpc::Status Broadcast(grpc::ServerContext* c, const BroadcastRequest* q, BroadcastResponse* r) override {
        return unary(MwebMethod::Broadcast, c, *q, r);
    }
    grpc::Status PsbtCreate(grpc::ServerContext* c, const PsbtCreateRequest* q, PsbtResponse* r) override {
        return unary(MwebMethod::PsbtCreate, c, *q, r);
    }
    grpc::Status PsbtAddInput(grpc::ServerContext* c, const PsbtAddInputRequest* q,
                              PsbtResponse* r) override {
        return unary(MwebMethod::PsbtAddInput, c, *q, r);
    }
    grpc::Status PsbtAddRecipient(grpc::ServerContext* c, const PsbtAddRecipientRequest* q,
                                  PsbtResponse* r) override {
        return unary(MwebMethod::PsbtAddRecipient, c, *q, r);
    }
    grpc::Status PsbtGetRecipients(grpc::ServerContext* c, const PsbtGetRecipientsRequest* q,
                                   PsbtGetRecipientsResponse* r) override {
        return unary(MwebMethod::PsbtGetRecipients, c, *q, r);
    }
    grpc::Status PsbtExtract(grpc::ServerContext* c, const PsbtExtractRequest* q,
                             CreateResponse* r) override {
        return unary(MwebMethod::PsbtExtract, c, *q, r);
    }

    grpc::Status Utxos(grpc::ServerContext* c, const UtxosRequest* q,
                       grpc::ServerWriter<Utxo>* writer) override {
        const MwebAnswer answer = take(MwebMethod::Utxos, c, *q);
        const auto cancelled = [c] { return c->IsCancelled(); };
        if (!control().wait(answer.delay, cancelled))
            return {grpc::StatusCode::CANCELLED, "cancelled"};
        for (const std::string& bytes : answer.items)
            if (!write(writer, bytes))
                return {grpc::StatusCode::CANCELLED, "cancelled"};
        if (!answer.keepOpen || !answer.status.ok())
            return answer.status;
        const int stream = control().openStream();
        grpc::Status end(grpc::StatusCode::CANCELLED, "cancelled");
        for (;;) {
            if (answer.follow && !followOnce(answer.follow, writer, end))
                break;
            const ScriptedMweb::StreamEvent event = control().nextStreamEvent(
                stream, cancelled, answer.follow ? std::optional(kFollowPoll) : std::nullopt);
            if (event.item) {
                if (write(writer, *event.item))
                    continue;
            } else if (event.end) {
                end = *event.end;
            } else if (answer.follow && !cancelled()) {
                continue;
            }
            break;
        }
        control().closeStream(stream);
        m_log.debug("Utxos: stream ended");
        return end;
    }

private:
    MwebAnswer take(MwebMethod method, grpc::ServerContext* context,
                    const google::protobuf::Message& request) {
        m_log.debug(std::string(qv::test::mwebMethodName(method)) + " called");
        MwebRequest record;
        record.method = method;
        record.request = request.SerializeAsString();
        record.deadline = context->deadline();
        record.daemon = m_daemon;
        return control().answerFor(std::move(record));
    }

    grpc::Status unary(MwebMethod method, grpc::ServerContext* context,
                       const google::protobuf::Message& request, google::protobuf::Message* response) {
        const MwebAnswer answer = take(method, context, request);
        if (!control().wait(answer.delay, [context] { return context->IsCancelled(); }))
            return {grpc::StatusCode::CANCELLED, "cancelled"};
        if (!answer.status.ok()) {
            m_log.debug(std::string(qv::test::mwebMethodName(method)) +
                        " refused: " + answer.status.error_message());
            return answer.status;
        }
        if (!response->ParseFromString(answer.reply))
            return {grpc::StatusCode::INTERNAL, "the scripted reply does not parse"};
        return grpc::Status::OK;
    }

    // Sends what the follower finds; false when the stream ends, with `end` set.
    bool followOnce(const std::function<std::vector<std::string>()>& follow, grpc::ServerWriter<Utxo>* writer,
                    grpc::Status& end) {
        std::vector<std::string> items;
        try {
            items = follow();
        } catch (const std::exception& e) {
            m_log.debug(std::string("Utxos: the chain cannot be followed: ") + e.what());
            end = grpc::Status(grpc::StatusCode::UNAVAILABLE, e.what());
            return false;
        }
        for (const std::string& bytes : items)
            if (!write(writer, bytes))
                return false;
        return true;
    }

    static bool write(grpc::ServerWriter<Utxo>* writer, const std::string& bytes) {
        Utxo item;
        item.ParseFromString(bytes);
        return writer->Write(item);
    }

    int m_daemon;
    DaemonLog& m_log;
};

// The service, shared with the control object's dropper, which may stop it from the test's thread.
struct Server {
    std::mutex mutex;
    std::unique_ptr<ScriptedService> service;
    std::unique_ptr<grpc::Server> server;

    void shutDown() {
        const std::lock_guard lock(mutex);
        if (server) {
            // A deadline in the past cancels every open call at once.
            server->Shutdown(std::chrono::system_clock::now());
            server.reset();
        }
    }
};

class ScriptedDaemon final : public MwebDaemon {
public:
    ScriptedDaemon(const DaemonConfig& config, int index, std::optional<std::string> serviceError)
        : m_index(index), m_serviceError(std::move(serviceError)) {
        if (config.dataDir.empty())
            throw std::runtime_error("no data directory given");
        std::error_code ec;
        std::filesystem::create_directories(config.dataDir, ec);
        if (ec)
            throw std::runtime_error("cannot create data directory " + config.dataDir + ": " + ec.message());
        m_log = std::make_unique<DaemonLog>(config.dataDir);
        m_log->info(std::string("scripted mwebd ") + std::to_string(index) + " starting: chain=" +
                    chainName(config.chain) + " datadir=" + config.dataDir + " peer=" + config.peer);
    }
    ~ScriptedDaemon() override { stopService(); }

    int startService(const std::string& host) override {
        if (m_serviceError)
            throw std::runtime_error(*m_serviceError);
        auto server = std::make_shared<Server>();
        server->service = std::make_unique<ScriptedService>(m_index, *m_log);
        int port = 0;
        grpc::ServerBuilder builder;
        builder.AddListeningPort(host + ":0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(server->service.get());
        server->server = builder.BuildAndStart();
        if (!server->server || port == 0)
            throw std::runtime_error("cannot listen on " + host + ":0");
        m_server = server;
        control().setServiceDropper([server] { server->shutDown(); });
        control().serviceStarted(m_index, port);
        m_log->info("gRPC service listening on " + host + ":" + std::to_string(port));
        return port;
    }

    void stopService() override {
        if (m_stopped)
            return;
        m_stopped = true;
        if (m_server) {
            control().setServiceDropper({});
            m_server->shutDown();
            m_server.reset();
            m_log->info("gRPC service stopped");
        }
        control().daemonStopped(m_index);
    }

private:
    int m_index;
    std::optional<std::string> m_serviceError;
    std::unique_ptr<DaemonLog> m_log;
    std::shared_ptr<Server> m_server;
    bool m_stopped = false;
};

} // namespace

std::unique_ptr<MwebDaemon> createMwebDaemon(const DaemonConfig& config) {
    const ScriptedMweb::Opened opened =
        control().beginStart(qv::test::MwebStart{chainName(config.chain), config.dataDir, config.peer});
    if (opened.script.delay.count() > 0)
        std::this_thread::sleep_for(opened.script.delay);
    if (opened.script.createError)
        throw std::runtime_error(*opened.script.createError);
    return std::make_unique<ScriptedDaemon>(config, opened.index, opened.script.serviceError);
}

} // namespace mweb
