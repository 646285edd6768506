#include "standin_daemon.h"

#include "mwebd.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <filesystem>
#include <stdexcept>

namespace mweb {
namespace fs = std::filesystem;

namespace {

class RpcService final : public Rpc::Service {
public:
    explicit RpcService(DaemonLog& log) : m_log(log) {}

    // No chain is known: all fields stay 0, and a block time of 0 tells the client the status is unusable.
    grpc::Status Status(grpc::ServerContext*, const StatusRequest*, StatusResponse*) override {
        m_log.debug("Status: no chain data, answering zero heights");
        return grpc::Status::OK;
    }
    grpc::Status Utxos(grpc::ServerContext*, const UtxosRequest*, grpc::ServerWriter<Utxo>*) override {
        return unavailable("Utxos");
    }
    grpc::Status Spent(grpc::ServerContext*, const SpentRequest*, SpentResponse*) override {
        return unavailable("Spent");
    }
    grpc::Status Create(grpc::ServerContext*, const CreateRequest*, CreateResponse*) override {
        return unavailable("Create");
    }
    grpc::Status Broadcast(grpc::ServerContext*, const BroadcastRequest*, BroadcastResponse*) override {
        return unavailable("Broadcast");
    }
    grpc::Status PsbtCreate(grpc::ServerContext*, const PsbtCreateRequest*, PsbtResponse*) override {
        return unavailable("PsbtCreate");
    }
    grpc::Status PsbtAddInput(grpc::ServerContext*, const PsbtAddInputRequest*, PsbtResponse*) override {
        return unavailable("PsbtAddInput");
    }
    grpc::Status PsbtAddRecipient(grpc::ServerContext*, const PsbtAddRecipientRequest*,
                                  PsbtResponse*) override {
        return unavailable("PsbtAddRecipient");
    }
    grpc::Status PsbtGetRecipients(grpc::ServerContext*, const PsbtGetRecipientsRequest*,
                                   PsbtGetRecipientsResponse*) override {
        return unavailable("PsbtGetRecipients");
    }
    grpc::Status PsbtExtract(grpc::ServerContext*, const PsbtExtractRequest*, CreateResponse*) override {
        return unavailable("PsbtExtract");
    }

private:
    grpc::Status unavailable(const char* method) {
        m_log.debug(std::string(method) + ": refused, " + kSyncUnavailable);
        return {grpc::StatusCode::UNIMPLEMENTED, kSyncUnavailable};
    }

    DaemonLog& m_log;
};

} // namespace

StandInDaemon::StandInDaemon(const DaemonConfig& config, const Options& options) {
    if (config.dataDir.empty())
        throw std::runtime_error("no data directory given");
    const fs::path dataDir(config.dataDir);
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec)
        throw std::runtime_error("cannot create data directory " + dataDir.string() + ": " + ec.message());
    m_log = std::make_unique<DaemonLog>(dataDir, options.logRotateBytes, options.logKeepRotated);
    m_log->info(std::string("mwebd stand-in starting: chain=") + chainName(config.chain) + " datadir=" +
                dataDir.string() + " peer=" + (config.peer.empty() ? "(daemon's choice)" : config.peer));
    m_log->warn(std::string(kSyncUnavailable) + "; no peer will be contacted");
    try {
        m_store = std::make_unique<StoreLock>(dataDir, options.storeLockWait);
    } catch (const std::exception& e) {
        m_log->warn(std::string("store not opened: ") + e.what());
        throw;
    }
    m_log->debug("store opened");
}

StandInDaemon::~StandInDaemon() {
    stopService();
}

int StandInDaemon::startService(const std::string& host) {
    if (m_server)
        throw std::runtime_error("the daemon's service is already running");
    if (!m_store)
        throw std::runtime_error("the daemon's store is closed");
    m_service = std::make_unique<RpcService>(*m_log);
    int port = 0;
    grpc::ServerBuilder builder;
    builder.AddListeningPort(host + ":0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(m_service.get());
    m_server = builder.BuildAndStart();
    if (!m_server || port == 0) {
        m_server.reset();
        m_log->warn("gRPC service could not listen on " + host);
        throw std::runtime_error("cannot listen on " + host + ":0");
    }
    m_log->info("gRPC service listening on " + host + ":" + std::to_string(port));
    return port;
}

void StandInDaemon::stopService() {
    if (m_server) {
        // A deadline in the past cancels every open call at once.
        m_server->Shutdown(std::chrono::system_clock::now());
        m_server.reset();
        m_service.reset();
        m_log->info("gRPC service stopped");
    }
    if (m_store) {
        m_store.reset();
        m_log->debug("store closed");
    }
}

} // namespace mweb
