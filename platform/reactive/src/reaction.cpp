#include "context.h"

#include <qvreactive/reaction.h>

#include <stdexcept>

namespace qv::reactive {

namespace {
// A reaction that keeps re-triggering itself (or a ring of them) is a bug; stop rather than spin.
constexpr int kMaxReactionIterations = 100;
} // namespace

void runReactions() {
    Context& ctx = context();
    if (ctx.batchDepth > 0 || ctx.runningReactions)
        return;
    ctx.runningReactions = true;
    int iterations = 0;
    while (!ctx.pendingReactions.empty()) {
        if (++iterations == kMaxReactionIterations) {
            const std::string name = ctx.pendingReactions.front()->name();
            for (auto& r : ctx.pendingReactions)
                r->m_scheduled = false;
            ctx.pendingReactions.clear();
            reportError(std::make_exception_ptr(std::runtime_error(
                            "Reaction doesn't converge to a stable state after 100 iterations")),
                        name);
            break;
        }
        std::vector<std::shared_ptr<ReactionNode>> batch;
        batch.swap(ctx.pendingReactions);
        for (auto& r : batch)
            r->runReaction();
    }
    ctx.runningReactions = false;
}

ReactionNode::ReactionNode(std::string name, Invalidate onInvalidate)
    : m_name(std::move(name)), m_onInvalidate(std::move(onInvalidate)) {}

ReactionNode::~ReactionNode() = default;

void ReactionNode::schedule() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    context().pendingReactions.push_back(shared_from_this());
    runReactions();
}

void ReactionNode::runReaction() {
    m_scheduled = false;
    if (m_disposed)
        return;
    Batch batch;
    if (!Graph::shouldCompute(*this))
        return;
    try {
        m_onInvalidate(*this);
    } catch (...) {
        reportError(std::current_exception(), m_name);
    }
}

void ReactionNode::track(const std::function<void()>& fn) {
    if (m_disposed)
        return;
    Batch batch;
    m_running = true;
    std::exception_ptr error = Graph::track(*this, fn);
    m_running = false;
    if (m_disposed)
        Graph::clearObserving(*this);
    if (error)
        reportError(error, m_name);
}

void ReactionNode::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    if (!m_running)
        Graph::clearObserving(*this);
}

Disposer autorun(std::function<void()> view, AutorunOptions options) {
    auto node = std::make_shared<ReactionNode>(
        std::move(options.name), [view = std::move(view)](ReactionNode& self) { self.track(view); });
    node->schedule();
    return Disposer([node] { node->dispose(); });
}

Disposer when(std::function<bool()> predicate, std::function<void()> effect, std::string name) {
    auto node = std::make_shared<ReactionNode>(
        std::move(name), [predicate = std::move(predicate), effect = std::move(effect)](ReactionNode& self) {
            bool holds = false;
            self.track([&] { holds = predicate(); });
            if (!holds || self.isDisposed())
                return;
            self.dispose();
            Action action;
            effect();
        });
    node->schedule();
    return Disposer([node] { node->dispose(); });
}

Scheduler* setDefaultScheduler(Scheduler* scheduler) {
    Scheduler* previous = context().scheduler;
    context().scheduler = scheduler;
    return previous;
}

Scheduler* defaultScheduler() {
    return context().scheduler;
}

namespace detail {
Scheduler* resolveScheduler(const ReactionOptions& options) {
    Scheduler* scheduler = options.scheduler != nullptr ? options.scheduler : context().scheduler;
    if (scheduler == nullptr)
        throw std::logic_error("qv::reactive: a delayed reaction needs a scheduler");
    return scheduler;
}
} // namespace detail

} // namespace qv::reactive
