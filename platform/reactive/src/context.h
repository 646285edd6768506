#pragma once
// Per-thread state of the reactive graph and the operations that walk it.

#include <qvreactive/core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv::reactive {

class ReactionNode;
class Scheduler;

struct Context {
    int batchDepth = 0;
    Derivation* tracking = nullptr;
    // Every derivation whose tracking run is in progress, innermost last.
    std::vector<Derivation*> trackingStack;
    std::uint64_t runId = 0;
    int computationDepth = 0;
    std::vector<std::shared_ptr<ReactionNode>> pendingReactions;
    bool runningReactions = false;
    ErrorHandler errorHandler;
    Scheduler* scheduler = nullptr;
    Spy spy;
    // True while the spy runs: what it does itself is not reported to it.
    bool spying = false;
};

Context& context();
bool contextAlive();

// The propagation algorithm: changes mark observers stale, computed values only "possibly" stale
// their own observers until they have re-evaluated and found a different value. This is what makes
// a diamond evaluate each node once and keeps unchanged computed values from waking reactions.
struct Graph {
    static void addObserver(Atom& atom, Derivation& d);
    static void removeObserver(Atom& atom, Derivation& d);
    static void changeDependenciesStateTo0(Derivation& d);
    static void propagateChanged(Atom& atom);
    static void propagateChangeConfirmed(ComputedBase& computed);
    static void propagateMaybeChanged(ComputedBase& computed);
    static bool shouldCompute(Derivation& d);
    static std::exception_ptr track(Derivation& d, const std::function<void()>& fn);
    static void bindDependencies(Derivation& d);
    static void clearObserving(Derivation& d);
    static void startBatch();
    static void endBatch();
};

void runReactions();

} // namespace qv::reactive
