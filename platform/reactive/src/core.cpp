#include "context.h"

#include <qvreactive/core.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qv::reactive {

namespace {

thread_local bool t_contextGone = false;

struct ContextHolder {
    Context context;
    ~ContextHolder() { t_contextGone = true; }
};

void defaultErrorHandler(std::exception_ptr error, std::string_view reactionName) {
    std::string text = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        // Not an exception class: reported as "unknown error".
    }
    std::fprintf(stderr, "[reactive] uncaught error in reaction '%.*s': %s\n", int(reactionName.size()),
                 reactionName.data(), text.c_str());
}

} // namespace

Context& context() {
    thread_local ContextHolder holder;
    return holder.context;
}

// Objects that outlive their thread's context (statics destroyed at exit) must not touch it.
bool contextAlive() {
    return !t_contextGone;
}

// ---- graph bookkeeping -------------------------------------------------------------------------

void Graph::addObserver(Atom& atom, Derivation& d) {
    atom.m_observers.push_back(&d);
    if (atom.m_lowestObserverState > d.m_state)
        atom.m_lowestObserverState = d.m_state;
}

void Graph::removeObserver(Atom& atom, Derivation& d) {
    auto it = std::find(atom.m_observers.begin(), atom.m_observers.end(), &d);
    if (it != atom.m_observers.end())
        atom.m_observers.erase(it);
}

void Graph::changeDependenciesStateTo0(Derivation& d) {
    if (d.m_state == DerivationState::upToDate)
        return;
    d.m_state = DerivationState::upToDate;
    for (Atom* atom : d.m_observing)
        atom->m_lowestObserverState = DerivationState::upToDate;
}

void Graph::propagateChanged(Atom& atom) {
    if (atom.m_lowestObserverState == DerivationState::stale)
        return;
    atom.m_lowestObserverState = DerivationState::stale;
    for (std::size_t i = 0; i < atom.m_observers.size(); ++i) {
        Derivation* d = atom.m_observers[i];
        if (d->m_state == DerivationState::upToDate)
            d->onBecomeStale();
        d->m_state = DerivationState::stale;
    }
}

void Graph::propagateChangeConfirmed(ComputedBase& computed) {
    Atom& atom = computed;
    if (atom.m_lowestObserverState == DerivationState::stale)
        return;
    atom.m_lowestObserverState = DerivationState::stale;
    for (Derivation* d : atom.m_observers) {
        if (d->m_state == DerivationState::possiblyStale)
            d->m_state = DerivationState::stale;
        else if (d->m_state == DerivationState::upToDate)
            // This observer is being re-evaluated right now and has already read the new value.
            atom.m_lowestObserverState = DerivationState::upToDate;
    }
}

void Graph::propagateMaybeChanged(ComputedBase& computed) {
    Atom& atom = computed;
    if (atom.m_lowestObserverState != DerivationState::upToDate)
        return;
    atom.m_lowestObserverState = DerivationState::possiblyStale;
    for (std::size_t i = 0; i < atom.m_observers.size(); ++i) {
        Derivation* d = atom.m_observers[i];
        if (d->m_state == DerivationState::upToDate) {
            d->m_state = DerivationState::possiblyStale;
            d->onBecomeStale();
        }
    }
}

bool Graph::shouldCompute(Derivation& d) {
    switch (d.m_state) {
    case DerivationState::upToDate:
        return false;
    case DerivationState::notTracking:
    case DerivationState::stale:
        return true;
    case DerivationState::possiblyStale:
        break;
    }
    // Only computed dependencies can be behind "possibly": bring them up to date, in the order they
    // were read, and stop at the first one whose value really changed.
    Untracked untracked;
    for (std::size_t i = 0; i < d.m_observing.size(); ++i) {
        Atom* atom = d.m_observing[i];
        if (!atom->m_isComputed)
            continue;
        try {
            static_cast<ComputedBase*>(atom)->refresh();
        } catch (...) {
            return true;
        }
        if (d.m_state == DerivationState::stale)
            return true;
    }
    changeDependenciesStateTo0(d);
    return false;
}

std::exception_ptr Graph::track(Derivation& d, const std::function<void()>& fn) {
    Context& ctx = context();
    changeDependenciesStateTo0(d);
    d.m_newObserving.clear();
    d.m_newObserving.reserve(d.m_observing.size() + 4);
    d.m_runId = ++ctx.runId;
    Derivation* previous = ctx.tracking;
    ctx.tracking = &d;
    ctx.trackingStack.push_back(&d);
    std::exception_ptr error;
    try {
        fn();
    } catch (...) {
        error = std::current_exception();
    }
    ctx.trackingStack.pop_back();
    ctx.tracking = previous;
    bindDependencies(d);
    return error;
}

void Graph::bindDependencies(Derivation& d) {
    std::vector<Atom*>& previous = d.m_observing;
    std::vector<Atom*>& next = d.m_newObserving;
    DerivationState lowestNew = DerivationState::upToDate;

    // Drop duplicates (an atom read by nested derivations can be listed twice) and mark the rest.
    std::size_t kept = 0;
    for (Atom* atom : next) {
        if (atom->m_diffValue != 0)
            continue;
        atom->m_diffValue = 1;
        next[kept++] = atom;
        if (atom->m_isComputed) {
            const DerivationState s = static_cast<ComputedBase*>(atom)->Derivation::m_state;
            if (s > lowestNew)
                lowestNew = s;
        }
    }
    next.resize(kept);

    for (Atom* atom : previous) {
        if (atom->m_diffValue == 0)
            removeObserver(*atom, d);
        atom->m_diffValue = 0;
    }
    for (Atom* atom : next) {
        if (atom->m_diffValue == 1) {
            atom->m_diffValue = 0;
            addObserver(*atom, d);
        }
    }
    previous.swap(next);
    next.clear();

    // A computed dependency that went stale while this derivation ran had no chance to tell it.
    if (lowestNew != DerivationState::upToDate) {
        d.m_state = lowestNew;
        d.onBecomeStale();
    }
}

void Graph::clearObserving(Derivation& d) {
    std::vector<Atom*> observing;
    observing.swap(d.m_observing);
    for (Atom* atom : observing)
        removeObserver(*atom, d);
    d.m_state = DerivationState::notTracking;
}

void Graph::startBatch() {
    ++context().batchDepth;
}

void Graph::endBatch() {
    Context& ctx = context();
    if (--ctx.batchDepth == 0)
        runReactions();
}

// ---- Atom --------------------------------------------------------------------------------------

Atom::Atom() : m_owner(std::this_thread::get_id()) {}

Atom::Atom(Name name) : m_name(name.text()), m_owner(std::this_thread::get_id()) {}

Atom::~Atom() {
    for (Derivation* d : m_observers) {
        auto it = std::find(d->m_observing.begin(), d->m_observing.end(), this);
        if (it != d->m_observing.end())
            d->m_observing.erase(it);
    }
    if (m_lastAccessedBy != 0 && contextAlive()) {
        for (Derivation* d : context().trackingStack)
            std::erase(d->m_newObserving, this);
    }
}

void Atom::checkThread() const {
#if defined(QV_REACTIVE_THREAD_CHECKS)
    if (m_owner != std::this_thread::get_id()) {
        std::fprintf(stderr, "[reactive] observable state used outside its owner thread\n");
        std::abort();
    }
#endif
}

bool Atom::readsUnobserved() {
    const Context& ctx = context();
    return ctx.tracking == nullptr && !ctx.spy;
}

void Atom::reportObserved() const {
    checkThread();
    if (m_name != nullptr)
        reportToSpy(SpyKind::read, m_name);
    Derivation* d = context().tracking;
    if (d == nullptr || m_lastAccessedBy == d->m_runId)
        return;
    m_lastAccessedBy = d->m_runId;
    d->m_newObserving.push_back(const_cast<Atom*>(this));
}

void Atom::checkWritable() const {
    checkThread();
    if (context().computationDepth > 0)
        throw std::logic_error("qv::reactive: a computed value must not change observable state");
}

void Atom::reportChanged() {
    checkWritable();
    if (m_name != nullptr)
        reportToSpy(SpyKind::write, m_name);
    Batch batch;
    Graph::propagateChanged(*this);
}

// ---- Derivation --------------------------------------------------------------------------------

Derivation::~Derivation() {
    for (Atom* atom : m_observing)
        Graph::removeObserver(*atom, *this);
    if (contextAlive())
        std::erase(context().trackingStack, this);
}

// ---- ComputedBase ------------------------------------------------------------------------------

ComputedBase::ComputedBase() {
    m_isComputed = true;
}

ComputedBase::ComputedBase(Name name) : Atom(name) {
    m_isComputed = true;
}

ComputedBase::~ComputedBase() = default;

void ComputedBase::onBecomeStale() {
    Graph::propagateMaybeChanged(*this);
}

void ComputedBase::refresh() {
    if (m_computing)
        throw std::logic_error("qv::reactive: cycle detected in a computed value");
    if (!Graph::shouldCompute(*this))
        return;
    if (trackAndCompute())
        Graph::propagateChangeConfirmed(*this);
}

bool ComputedBase::trackAndCompute() {
    Context& ctx = context();
    const bool firstTime = Derivation::m_state == DerivationState::notTracking;
    bool changed = false;
    m_computing = true;
    ++ctx.computationDepth;
    std::exception_ptr error = Graph::track(*this, [&] { changed = evaluate(); });
    --ctx.computationDepth;
    m_computing = false;
    const bool hadError = bool(m_error);
    m_error = error;
    return firstTime || hadError || error || changed;
}

void ComputedBase::rethrowIfFailed() const {
    if (m_error)
        std::rethrow_exception(m_error);
}

// ---- scopes ------------------------------------------------------------------------------------

Batch::Batch() {
    Graph::startBatch();
}
Batch::~Batch() {
    Graph::endBatch();
}

Untracked::Untracked() : m_previous(context().tracking) {
    context().tracking = nullptr;
}
Untracked::~Untracked() {
    context().tracking = m_previous;
}

bool inBatch() {
    return context().batchDepth > 0;
}

ActionSpyScope::ActionSpyScope(Name name) : m_name(name.text()) {
    reportToSpy(SpyKind::actionStart, m_name);
}

ActionSpyScope::~ActionSpyScope() {
    // A coroutine frame holding an action can be destroyed after its thread's context.
    if (m_name != nullptr && contextAlive())
        reportToSpy(SpyKind::actionEnd, m_name);
}

// ---- spy ---------------------------------------------------------------------------------------

Spy setSpy(Spy spy) {
    Spy previous = std::move(context().spy);
    context().spy = std::move(spy);
    return previous;
}

void reportToSpy(SpyKind kind, const char* name) {
    Context& ctx = context();
    if (!ctx.spy || ctx.spying || name == nullptr)
        return;
    ctx.spying = true;
    try {
        ctx.spy(SpyEvent{kind, std::string_view(name)});
    } catch (...) {
        // Reads, writes and action ends must not fail because of a diagnostic.
        reportError(std::current_exception(), "spy");
    }
    ctx.spying = false;
}

// ---- errors ------------------------------------------------------------------------------------

ErrorHandler setErrorHandler(ErrorHandler handler) {
    ErrorHandler previous = std::move(context().errorHandler);
    context().errorHandler = std::move(handler);
    return previous;
}

void reportError(std::exception_ptr error, std::string_view reactionName) {
    const ErrorHandler& handler = context().errorHandler;
    try {
        if (handler)
            handler(error, reactionName);
        else
            defaultErrorHandler(error, reactionName);
    } catch (...) {
        // A failing handler must not take the remaining reactions down with it.
        defaultErrorHandler(std::current_exception(), reactionName);
    }
}

} // namespace qv::reactive
