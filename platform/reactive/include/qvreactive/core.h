#pragma once
// Stands in for a reactive state library; does not do cross-thread use or deep observation, and an
// asynchronous action is only a named span for the spy (its writes are not batched).
// Observables, computed values, reactions and actions; the collections and schedulers sit beside this.
//
// Threading: single-threaded by design. Every thread has its own reactive context; an observable,
// computed value or reaction belongs to the thread that created it and must only be touched there
// (debug builds abort on a violation). The application uses it from the UI thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <thread>

namespace qv::reactive {

class Derivation;
class ComputedBase;

// The name of an observable value, a computed value, a collection or an action, as diagnostics and the
// spy show it. Only a compile-time text (a literal) can make one, so a name never dangles.
class Name {
public:
    consteval explicit Name(const char* text) : m_text(text) {}
    constexpr const char* text() const { return m_text; }

private:
    const char* m_text;
};

// What the spy is told: a named cell read or really changed, a named action started or ended. Unnamed
// cells and actions tell it nothing.
enum class SpyKind { read, write, actionStart, actionEnd };
struct SpyEvent {
    SpyKind kind;
    std::string_view name;
};
using Spy = std::function<void(const SpyEvent& event)>;
// Installs the spy for the calling thread and returns the previous one; an empty one stops spying.
// Events the spy itself causes (reading a named cell) are not reported to it again; an exception it
// throws goes to the error handler.
Spy setSpy(Spy spy);
void reportToSpy(SpyKind kind, const char* name);

// How fresh a derivation's view of its dependencies is. Ordered: a higher value is staler.
enum class DerivationState : std::int8_t { notTracking = -1, upToDate = 0, possiblyStale = 1, stale = 2 };

// The observable end of the graph: something that derivations can read and that reports changes.
class Atom {
public:
    Atom();
    explicit Atom(Name name);
    virtual ~Atom();
    Atom(const Atom&) = delete;
    Atom& operator=(const Atom&) = delete;

    // Records a read by the derivation that is being tracked, if any.
    void reportObserved() const;
    // True when no derivation is being tracked and no spy is installed on this thread: a read reported
    // now would have no effect, so a walk over many cells may skip reporting each one.
    static bool readsUnobserved();
    // Marks every derivation that read this atom as stale and runs the reactions that need to run
    // once the outermost batch has ended. Throws std::logic_error inside a computed value.
    void reportChanged();
    // Throws std::logic_error when state must not change now (inside a computed value).
    void checkWritable() const;

    bool isObserved() const { return !m_observers.empty(); }
    std::string_view name() const {
        return m_name != nullptr ? std::string_view(m_name) : std::string_view();
    }
    // For a cell whose owner could not name it when it was made (a base class made it).
    void setName(Name name) { m_name = name.text(); }
    void setNameAs(const Atom& other) { m_name = other.m_name; }

private:
    friend struct Graph;
    void checkThread() const;

    const char* m_name = nullptr;

    mutable std::vector<Derivation*> m_observers;
    mutable DerivationState m_lowestObserverState = DerivationState::upToDate;
    mutable std::uint64_t m_lastAccessedBy = 0;
    mutable int m_diffValue = 0;

protected:
    bool m_isComputed = false;
    // Kept in every build so that the layout does not depend on whether the check is compiled in.
    std::thread::id m_owner;
};

// The observing end of the graph: a computed value or a reaction.
class Derivation {
public:
    Derivation() = default;
    virtual ~Derivation();
    Derivation(const Derivation&) = delete;
    Derivation& operator=(const Derivation&) = delete;

    DerivationState state() const { return m_state; }
    std::size_t dependencyCount() const { return m_observing.size(); }

protected:
    virtual void onBecomeStale() = 0;

private:
    friend struct Graph;
    friend class Atom;
    friend class ComputedBase;
    friend class ReactionNode;

    DerivationState m_state = DerivationState::notTracking;
    std::vector<Atom*> m_observing;
    std::vector<Atom*> m_newObserving;
    std::uint64_t m_runId = 0;
};

// The type-independent half of a computed value: caching, staleness and dependency tracking.
class ComputedBase : public Atom, public Derivation {
public:
    ComputedBase();
    explicit ComputedBase(Name name);
    ~ComputedBase() override;

protected:
    // Brings the cached value up to date when a dependency changed. Throws std::logic_error on a
    // cycle; an error of the computation itself is kept and rethrown by rethrowIfFailed.
    void refresh();
    void rethrowIfFailed() const;
    // Runs the computation (dependencies are tracked around it) and stores the result; returns
    // whether the stored value changed. Exceptions propagate to the caller, which keeps them.
    virtual bool evaluate() = 0;

private:
    friend struct Graph;
    void onBecomeStale() override;
    bool trackAndCompute();

    std::exception_ptr m_error;
    bool m_computing = false;
};

// Batches writes: reactions run once the outermost batch ends.
class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
};

// Reads inside this scope are not tracked by the running derivation.
class Untracked {
public:
    Untracked();
    ~Untracked();
    Untracked(const Untracked&) = delete;
    Untracked& operator=(const Untracked&) = delete;

private:
    Derivation* m_previous;
};

// Tells the spy that a named action started when made and that it ended when destroyed; nothing for an
// unnamed one.
class ActionSpyScope {
public:
    ActionSpyScope() = default;
    explicit ActionSpyScope(Name name);
    ~ActionSpyScope();
    ActionSpyScope(const ActionSpyScope&) = delete;
    ActionSpyScope& operator=(const ActionSpyScope&) = delete;

private:
    const char* m_name = nullptr;
};

// An action: a batch whose reads are not tracked. Writes inside it reach reactions once, when the
// outermost action ends. Nested actions join the outer one. A named one ends for the spy after the
// reactions its writes woke have run.
class Action {
public:
    Action() = default;
    explicit Action(Name name) : m_spy(name) {}
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

private:
    ActionSpyScope m_spy;
    Batch m_batch;
    Untracked m_untracked;
};

// The named action of a coroutine, held in its frame from its start to its end. A batch cannot stay
// open across a suspension, so its writes are not batched: each notifies at once, as outside an
// action. The spy sees the action start and, once the coroutine has finished or was destroyed, end;
// whatever else ran while it was suspended shows between the two.
class AsyncAction {
public:
    explicit AsyncAction(Name name) : m_spy(name) {}
    AsyncAction(const AsyncAction&) = delete;
    AsyncAction& operator=(const AsyncAction&) = delete;

private:
    ActionSpyScope m_spy;
};

template <class F> decltype(auto) runInAction(F&& fn) {
    Action action;
    return std::forward<F>(fn)();
}

template <class F> decltype(auto) runInAction(Name name, F&& fn) {
    Action action(name);
    return std::forward<F>(fn)();
}

template <class F> decltype(auto) untracked(F&& fn) {
    Untracked scope;
    return std::forward<F>(fn)();
}

// Receives every exception that escapes a reaction, an autorun or an effect; the other reactions
// still run. The handler itself must not throw. The default handler writes the error to stderr.
using ErrorHandler = std::function<void(std::exception_ptr error, std::string_view reactionName)>;
// Installs the handler for the calling thread and returns the previous one.
ErrorHandler setErrorHandler(ErrorHandler handler);
void reportError(std::exception_ptr error, std::string_view reactionName);

// True while a batch (action) is open on this thread.
bool inBatch();

} // namespace qv::reactive
