#include "core_services/service_registry.h"

#include <cxxabi.h>

#include <cstdlib>

namespace qv {

QString typeDisplayName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

namespace {

QString describe(const QString& typeName, const QString& name) {
    return name.isEmpty() ? typeName : QStringLiteral("%1 named \"%2\"").arg(typeName, name);
}

} // namespace

void ServiceRegistry::AsyncState::finish() {
    done = true;
    // Waiters may look up further instances when resumed; take them out first.
    std::vector<std::coroutine_handle<>> resume = std::exchange(waiters, {});
    for (std::coroutine_handle<> h : resume)
        h.resume();
}

ServiceRegistry::Entry& ServiceRegistry::add(const std::type_info& type, const QString& name,
                                             Lifetime lifetime) {
    const QString typeName = typeDisplayName(type);
    auto [it, inserted] =
        m_entries.try_emplace(Key{std::type_index(type), name}, Entry{lifetime, typeName, {}, {}, {}});
    if (!inserted)
        throw ServiceRegistryException(
            QStringLiteral("Service registry: %1 is already registered").arg(describe(typeName, name)));
    return it->second;
}

void ServiceRegistry::reset() {
    // Instances may look the registry up while they are destroyed; the map is empty by then.
    std::map<Key, Entry> dropped = std::exchange(m_entries, {});
    dropped.clear();
}

std::shared_ptr<ServiceRegistry::AsyncState> ServiceRegistry::asyncStateOf(const std::type_info& type,
                                                                           const QString& name) const {
    auto it = m_entries.find(Key{std::type_index(type), name});
    return it == m_entries.end() ? nullptr : it->second.async;
}

std::shared_ptr<void> ServiceRegistry::resolve(const std::type_info& type, const QString& name, const Arg& p1,
                                               const Arg& p2) {
    auto it = m_entries.find(Key{std::type_index(type), name});
    if (it == m_entries.end())
        throw ServiceRegistryException(QStringLiteral("Service registry: no registration of %1")
                                           .arg(describe(typeDisplayName(type), name)));
    Entry& e = it->second;
    switch (e.lifetime) {
    case Lifetime::single:
        return e.instance;
    case Lifetime::asyncSingle:
        if (!e.async->done)
            throw ServiceRegistryException(
                QStringLiteral("Service registry: %1 is created asynchronously and is not ready yet")
                    .arg(describe(e.typeName, name)));
        if (e.async->error)
            std::rethrow_exception(e.async->error);
        return e.async->instance;
    case Lifetime::lazy:
        if (!e.instance) {
            // The factory may register or look up others; keep no reference into the map across it.
            auto factory = e.factory;
            std::shared_ptr<void> made = factory(p1, p2);
            Entry& again = m_entries.at(Key{std::type_index(type), name});
            if (!again.instance)
                again.instance = std::move(made);
            return again.instance;
        }
        return e.instance;
    case Lifetime::factory: {
        auto factory = e.factory;
        return factory(p1, p2);
    }
    }
    return nullptr;
}

void ServiceRegistry::wrongParam(const std::type_info& registered, const char* which,
                                 const std::type_info& declared, const std::type_info& given) {
    throw ServiceRegistryException(QStringLiteral("Service registry: parameter %1 of %2 must be %3, not %4")
                                       .arg(QString::fromLatin1(which), typeDisplayName(registered),
                                            typeDisplayName(declared), typeDisplayName(given)));
}

ServiceRegistry& serviceRegistry() {
    static ServiceRegistry registry;
    return registry;
}

} // namespace qv
