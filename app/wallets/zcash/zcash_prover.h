#pragma once
// Whether this process's engine can make shielded proofs. The release engine cannot: every step that
// proves fails with the same text. The background steps (auto-shielding, the pool migration, sweeps) log
// that text once and stand aside for the rest of the process instead of failing on every refresh.

#include <QString>

namespace qv::zcashwallet {

class ZcashProver {
public:
    static QString unavailableText() {
        return QStringLiteral("Shielded proof creation is not available in this build");
    }
    // Set once a step met the engine's refusal to prove.
    static bool unavailable();
    // True when `failure` is that refusal: the first time, "<step> failed: " and the text are logged and
    // the flag is set. Any other failure answers false and is left to the caller.
    static bool noteFailure(const QString& step, const QString& failure);
    // Tests that share one process start from a clear flag.
    static void reset();
};

} // namespace qv::zcashwallet
