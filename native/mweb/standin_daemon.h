#pragma once
// Stand-in for the MWEB light-client daemon, which is not available on this platform. It opens the
// data directory as the daemon would (store lock, debug log) and serves Rpc truthfully: Status with
// every field 0 (it knows no chain) and every other method UNIMPLEMENTED. It contacts no peer.

#include "daemon_log.h"
#include "mweb_daemon.h"
#include "store_lock.h"

#include <chrono>
#include <memory>

namespace grpc {
class Server;
class Service;
} // namespace grpc

namespace mweb {

inline constexpr const char* kSyncUnavailable = "MWEB light-client sync is not available in this build";

class StandInDaemon final : public MwebDaemon {
public:
    struct Options {
        std::chrono::milliseconds storeLockWait = std::chrono::seconds(60);
        std::uint64_t logRotateBytes = DaemonLog::kRotateBytes;
        int logKeepRotated = DaemonLog::kKeepRotated;
    };

    // Throws std::runtime_error when the data directory, the log or the store cannot be opened.
    StandInDaemon(const DaemonConfig& config, const Options& options);
    ~StandInDaemon() override;

    int startService(const std::string& host) override;
    void stopService() override;

private:
    std::unique_ptr<DaemonLog> m_log;
    std::unique_ptr<StoreLock> m_store;
    std::unique_ptr<grpc::Service> m_service;
    std::unique_ptr<grpc::Server> m_server;
};

} // namespace mweb
