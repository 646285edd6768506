#include "wallets/zcash/zcash_prover.h"

#include "core_services/print_v.h"

namespace qv::zcashwallet {

namespace {

bool& flag() {
    static bool unavailable = false;
    return unavailable;
}

} // namespace

bool ZcashProver::unavailable() {
    return flag();
}

void ZcashProver::reset() {
    flag() = false;
}

bool ZcashProver::noteFailure(const QString& step, const QString& failure) {
    if (!failure.contains(unavailableText()))
        return false;
    if (!flag()) {
        flag() = true;
        printV(step + QStringLiteral(" failed: ") + failure +
               QStringLiteral(" (shielding, migration and sweeps stand aside from now on)"));
    }
    return true;
}

} // namespace qv::zcashwallet
