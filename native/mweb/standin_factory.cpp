// The library's daemon: the stand-in, with a 60 s wait for a store that a just-stopped daemon holds.
#include "standin_daemon.h"

namespace mweb {

std::unique_ptr<MwebDaemon> createMwebDaemon(const DaemonConfig& config) {
    return std::make_unique<StandInDaemon>(config, StandInDaemon::Options{});
}

} // namespace mweb
