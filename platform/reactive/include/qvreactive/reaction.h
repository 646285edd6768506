#pragma once

#include <qvreactive/core.h>
#include <qvreactive/disposer.h>
#include <qvreactive/equality.h>
#include <qvreactive/scheduler.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace qv::reactive {

// A derivation that runs side effects. It is scheduled when a dependency changes and runs once the
// outermost batch has ended; an exception it throws goes to the error handler.
class ReactionNode : public Derivation, public std::enable_shared_from_this<ReactionNode> {
public:
    using Invalidate = std::function<void(ReactionNode&)>;
    ReactionNode(std::string name, Invalidate onInvalidate);
    ~ReactionNode() override;

    // Queues the reaction and runs the queue unless a batch is open.
    void schedule();
    // Runs fn with its reads tracked as this reaction's dependencies. Errors go to the handler.
    void track(const std::function<void()>& fn);
    void dispose();
    bool isDisposed() const { return m_disposed; }
    const std::string& name() const { return m_name; }

private:
    friend void runReactions();
    void onBecomeStale() override { schedule(); }
    void runReaction();

    std::string m_name;
    Invalidate m_onInvalidate;
    bool m_scheduled = false;
    bool m_disposed = false;
    bool m_running = false;
};

struct AutorunOptions {
    std::string name = "autorun";
};

// Runs view now (or when the current batch ends) and again whenever something it read changed.
Disposer autorun(std::function<void()> view, AutorunOptions options = {});

struct ReactionOptions {
    std::string name = "reaction";
    // Run the effect with the first value too, not only on changes.
    bool fireImmediately = false;
    // Above zero: a change schedules one re-evaluation after this delay; further changes in the
    // meantime are absorbed into it. Needs a scheduler (the option's, else the thread's default).
    std::chrono::milliseconds delay{0};
    Scheduler* scheduler = nullptr;
};

namespace detail {
Scheduler* resolveScheduler(const ReactionOptions& options);
}

// Tracks expression; runs effect (untracked, as an action) with the new value whenever the value
// differs from the previous one.
template <class Expression, class Effect, class T = std::decay_t<std::invoke_result_t<Expression&>>,
          class Equals = DefaultEquals<T>>
Disposer reaction(Expression expression, Effect effect, ReactionOptions options = {}) {
    struct State {
        Expression expression;
        Effect effect;
        std::optional<T> value;
        bool firstTime = true;
        bool delayedPending = false;
        bool fireImmediately = false;
    };
    auto state = std::make_shared<State>(
        State{std::move(expression), std::move(effect), std::nullopt, true, false, options.fireImmediately});

    auto runner = [state](ReactionNode& node) {
        state->delayedPending = false;
        if (node.isDisposed())
            return;
        bool changed = false;
        bool evaluated = false;
        node.track([&] {
            T next = state->expression();
            changed = !state->value || !Equals{}(*state->value, next);
            state->value = std::move(next);
            evaluated = true;
        });
        const bool fire = evaluated && (state->firstTime ? state->fireImmediately : changed);
        state->firstTime = false;
        if (fire) {
            Action action;
            state->effect(*state->value);
        }
    };

    ReactionNode::Invalidate onInvalidate;
    if (options.delay.count() <= 0) {
        onInvalidate = runner;
    } else {
        Scheduler* scheduler = detail::resolveScheduler(options);
        const auto delay = options.delay;
        onInvalidate = [state, runner, scheduler, delay](ReactionNode& node) {
            if (state->firstTime) {
                runner(node);
                return;
            }
            if (state->delayedPending)
                return;
            state->delayedPending = true;
            scheduler->schedule(delay, [weak = node.weak_from_this(), runner] {
                auto self = weak.lock();
                if (!self)
                    return;
                try {
                    runner(*self);
                } catch (...) {
                    reportError(std::current_exception(), self->name());
                }
            });
        };
    }
    auto node = std::make_shared<ReactionNode>(std::move(options.name), std::move(onInvalidate));
    node->schedule();
    return Disposer([node] { node->dispose(); });
}

// Runs effect once, as an action, as soon as predicate holds (possibly at once), then disposes.
Disposer when(std::function<bool()> predicate, std::function<void()> effect, std::string name = "when");

} // namespace qv::reactive
