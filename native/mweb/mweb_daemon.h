#pragma once
// The seam between the C exports and a daemon implementation. The exports know only this interface;
// the library links one implementation, which defines createMwebDaemon.

#include <memory>
#include <string>

namespace mweb {

enum class Chain { mainnet, testnet, regtest };

// "regtest" and "testnet" select those networks; every other text, "" included, mainnet.
Chain chainFromName(const std::string& name);
const char* chainName(Chain chain);

struct DaemonConfig {
    Chain chain = Chain::mainnet;
    std::string dataDir;
    std::string peer;  // "host:port", or empty to let the daemon choose its peers
    std::string proxy; // always empty
};

class MwebDaemon {
public:
    virtual ~MwebDaemon() = default;
    // Starts the gRPC service on host with a port the system picks; the socket listens when this
    // returns. Returns the port; throws std::runtime_error with the reason on failure.
    virtual int startService(const std::string& host) = 0;
    // Stops the service at once, cutting off open calls, then closes the daemon's store. Idempotent.
    virtual void stopService() = 0;
};

// Provided by the daemon implementation linked into the library. Throws std::runtime_error with the
// reason when the daemon cannot be created (data directory, store, chain service).
std::unique_ptr<MwebDaemon> createMwebDaemon(const DaemonConfig& config);

} // namespace mweb
