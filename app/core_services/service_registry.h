#pragma once
// The application's service locator: every store, service, view model and page is registered here
// once, keyed by its type (and, for a few, an instance name), and obtained by lookup with up to two
// parameters p1 and p2 whose types each factory fixes.

#include "core/qova_exception.h"

#include <QCoroTask>
#include <QString>

#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace qv {

// A failed registration or lookup: the message names the type (and instance name) concerned.
class ServiceRegistryException : public QovaException {
public:
    using QovaException::QovaException;
};

enum class Lifetime { single, asyncSingle, lazy, factory };

// The readable name of a type, for error messages ("qv::SettingsStore").
QString typeDisplayName(const std::type_info& type);

class ServiceRegistry {
public:
    ServiceRegistry() = default;
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    // ---- registration; a type (and name) that is already registered is an argument error ----

    template <class T> void registerSingleton(std::shared_ptr<T> instance, const QString& name = {}) {
        Entry& e = add(typeid(T), name, Lifetime::single);
        e.instance = std::move(instance);
    }

    // The factory starts at once; the instance is there once it has finished.
    template <class T>
    void registerSingletonAsync(std::function<QCoro::Task<std::shared_ptr<T>>()> factory,
                                const QString& name = {}) {
        Entry& e = add(typeid(T), name, Lifetime::asyncSingle);
        auto state = std::make_shared<AsyncState>();
        e.async = state;
        [[maybe_unused]] auto detached = runAsync<T>(new AsyncJob<T>{std::move(state), std::move(factory)});
    }

    // Built by its factory at the first lookup, then shared.
    template <class T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> factory, const QString& name = {}) {
        Entry& e = add(typeid(T), name, Lifetime::lazy);
        e.factory = [f = std::move(factory)](const Arg&, const Arg&) -> std::shared_ptr<void> { return f(); };
    }

    // Built anew at every lookup; lookup parameters are ignored.
    template <class T>
    void registerFactory(std::function<std::shared_ptr<T>()> factory, const QString& name = {}) {
        Entry& e = add(typeid(T), name, Lifetime::factory);
        e.factory = [f = std::move(factory)](const Arg&, const Arg&) -> std::shared_ptr<void> { return f(); };
    }

    // Built anew at every lookup from p1, which must be absent (not passed, std::nullopt, nullptr or an
    // empty optional) or a P1: exactly that type, no conversion.
    template <class T, class P1>
    void registerFactoryParam(std::function<std::shared_ptr<T>(std::optional<P1>)> factory,
                              const QString& name = {}) {
        Entry& e = add(typeid(T), name, Lifetime::factory);
        e.factory = [f = std::move(factory)](const Arg& p1, const Arg&) -> std::shared_ptr<void> {
            return f(param<T, P1>(p1, "p1"));
        };
    }

    template <class T, class P1, class P2>
    void registerFactoryParam(std::function<std::shared_ptr<T>(std::optional<P1>, std::optional<P2>)> factory,
                              const QString& name = {}) {
        Entry& e = add(typeid(T), name, Lifetime::factory);
        e.factory = [f = std::move(factory)](const Arg& p1, const Arg& p2) -> std::shared_ptr<void> {
            return f(param<T, P1>(p1, "p1"), param<T, P2>(p2, "p2"));
        };
    }

    // ---- lookup ----

    // Fails when nothing of that type (and name) is registered, when an asynchronous single instance
    // is not ready yet, or when a parameter has the wrong type; a factory's own error passes unchanged.
    template <class T, class... A> std::shared_ptr<T> get(const A&... params) {
        return lookup<T>(QString(), params...);
    }
    template <class T, class... A> std::shared_ptr<T> getNamed(const QString& name, const A&... params) {
        return lookup<T>(name, params...);
    }

    // Waits for an asynchronous single instance; any other registration answers at once.
    template <class T> QCoro::Task<std::shared_ptr<T>> getAsync(QString name = {}) {
        std::shared_ptr<AsyncState> state = asyncStateOf(typeid(T), name);
        if (state && !state->done)
            co_await AsyncWait{state.get()};
        co_return std::static_pointer_cast<T>(resolve(typeid(T), name, {}, {}));
    }

    // Waits until every asynchronous single instance registered so far is ready; fails with the first
    // error of one that failed.
    QCoro::Task<> waitForAsyncSingles() {
        std::vector<std::shared_ptr<AsyncState>> states;
        for (const auto& [key, entry] : m_entries) {
            if (entry.async)
                states.push_back(entry.async);
        }
        for (const std::shared_ptr<AsyncState>& state : states) {
            if (!state->done)
                co_await AsyncWait{state.get()};
            if (state->error)
                std::rethrow_exception(state->error);
        }
    }

    template <class T> bool isRegistered(const QString& name = {}) const {
        return m_entries.count(Key{std::type_index(typeid(T)), name}) != 0;
    }
    std::size_t size() const { return m_entries.size(); }
    // Drops every registration and the instances it holds; for tests that fill the global registry.
    void reset();

private:
    using Key = std::pair<std::type_index, QString>;

    // A lookup parameter as passed: its type and its value; no type when absent.
    struct Arg {
        const std::type_info* type = nullptr;
        const void* value = nullptr;
    };
    template <class V> struct IsOptional : std::false_type {};
    template <class V> struct IsOptional<std::optional<V>> : std::true_type {};

    template <class A> static Arg argOf(const A& value) {
        if constexpr (std::is_same_v<A, std::nullopt_t> || std::is_same_v<A, std::nullptr_t>)
            return {};
        else if constexpr (IsOptional<A>::value)
            return value ? argOf(*value) : Arg{};
        else
            return {&typeid(A), &value};
    }

    template <class T, class... A> std::shared_ptr<T> lookup(const QString& name, const A&... params) {
        static_assert(sizeof...(A) <= 2, "a lookup has at most two parameters");
        const Arg args[2] = {argOf(params)...};
        return std::static_pointer_cast<T>(resolve(typeid(T), name, args[0], args[1]));
    }

    struct AsyncState {
        bool done = false;
        std::shared_ptr<void> instance;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
        void finish();
    };

    // Holds a plain pointer: g++ 12 may destroy the temporaries of a co_await expression twice.
    struct AsyncWait {
        AsyncState* state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    struct Entry {
        Lifetime lifetime;
        QString typeName;
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>(const Arg&, const Arg&)> factory;
        std::shared_ptr<AsyncState> async;
    };

    Entry& add(const std::type_info& type, const QString& name, Lifetime lifetime);
    std::shared_ptr<void> resolve(const std::type_info& type, const QString& name, const Arg& p1,
                                  const Arg& p2);
    std::shared_ptr<AsyncState> asyncStateOf(const std::type_info& type, const QString& name) const;
    [[noreturn]] static void wrongParam(const std::type_info& registered, const char* which,
                                        const std::type_info& declared, const std::type_info& given);

    template <class T, class P> static std::optional<P> param(const Arg& arg, const char* which) {
        if (!arg.type)
            return std::nullopt;
        if (*arg.type != typeid(P))
            wrongParam(typeid(T), which, typeid(P), *arg.type);
        return *static_cast<const P*>(arg.value);
    }

    template <class T> struct AsyncJob {
        std::shared_ptr<AsyncState> state;
        std::function<QCoro::Task<std::shared_ptr<T>>()> factory;
    };

    // The job is handed over as a plain pointer and owned by the coroutine until it ends.
    template <class T> static QCoro::Task<> runAsync(AsyncJob<T>* job) {
        const std::unique_ptr<AsyncJob<T>> owned(job);
        try {
            owned->state->instance = co_await owned->factory();
        } catch (...) {
            owned->state->error = std::current_exception();
        }
        owned->state->finish();
    }

    std::map<Key, Entry> m_entries;
};

// How the registry hands out a view model (or a service) that refers to app-wide stores and services by
// reference: as a shared owner that keeps each of those alive for as long as the view model lives. A page
// holds the view model it shows by that owner; nothing else owns a view model.
template <class T, class... Kept> std::shared_ptr<T> keepingAlive(T* made, std::shared_ptr<Kept>... kept) {
    return std::shared_ptr<T>(made, [kept...](T* object) { delete object; });
}

// The one registry of the application, filled by start-up.
ServiceRegistry& serviceRegistry();

} // namespace qv
