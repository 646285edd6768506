#include "pay/prover.h"

#include "bridge/dispatch.h"

#include <mutex>

namespace zenvik::pay {

namespace {

class ReleaseProver final : public Prover {
public:
    std::shared_ptr<const SaplingProver> sapling() const override {
        throw bridge::EngineError(kNoProverText);
    }
    std::shared_ptr<const OrchardProvingKey> orchard(const zcash_trees::Network&, bool) const override {
        throw bridge::EngineError(kNoProverText);
    }
};

std::mutex g_mutex;
std::shared_ptr<const Prover>& installed() {
    static std::shared_ptr<const Prover> p = std::make_shared<ReleaseProver>();
    return p;
}

} // namespace

std::shared_ptr<const Prover> prover() {
    std::lock_guard lock(g_mutex);
    return installed();
}

void install_prover(std::shared_ptr<const Prover> p) {
    std::lock_guard lock(g_mutex);
    installed() = p ? std::move(p) : std::make_shared<ReleaseProver>();
}

std::shared_ptr<const SaplingProver> get_sapling_prover() {
    return prover()->sapling();
}

std::shared_ptr<const OrchardProvingKey> get_orchard_pk(const zcash_trees::Network& network, bool ironwood) {
    return prover()->orchard(network, ironwood);
}

} // namespace zenvik::pay
