#include "walletconnect/approved_namespaces.h"

#include <QJsonArray>
#include <QJsonValue>

namespace qvwc {

namespace {

struct Requested {
    QStringList chains;
    QStringList methods;
    QStringList events;
};

// The texts of a JSON array; anything else in it, or a value that is no array, gives nothing.
QStringList texts(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& item : value.toArray())
        if (item.isString())
            out.append(item.toString());
    return out;
}

void addMissing(QStringList& into, const QStringList& from) {
    for (const QString& item : from)
        if (!into.contains(item))
            into.append(item);
}

// Keys "eip155:1" and "eip155" with chains ["eip155:1"] read as the same namespace, their lists merged.
QMap<QString, Requested> normalized(const QJsonObject& namespaces, QStringList& order) {
    QMap<QString, Requested> out;
    for (auto it = namespaces.begin(); it != namespaces.end(); ++it) {
        const QJsonObject ns = it.value().toObject();
        const bool chainKey = it.key().contains(u':');
        const QString key = chainKey ? it.key().section(u':', 0, 0) : it.key();
        if (!out.contains(key))
            order.append(key);
        Requested& r = out[key];
        addMissing(r.chains, chainKey ? QStringList{it.key()} : texts(ns.value(QStringLiteral("chains"))));
        addMissing(r.methods, texts(ns.value(QStringLiteral("methods"))));
        addMissing(r.events, texts(ns.value(QStringLiteral("events"))));
    }
    return out;
}

QStringList accountsOn(const SupportedNamespace& ns, const QStringList& chains) {
    QStringList out;
    for (const QString& chain : chains)
        for (const QString& account : ns.accounts)
            if (account.startsWith(chain + u':'))
                out.append(account);
    return out;
}

QStringList keptFrom(const QStringList& supported, const QStringList& requested) {
    QStringList out;
    for (const QString& item : supported)
        if (requested.contains(item))
            out.append(item);
    return out;
}

QJsonObject toJson(const SupportedNamespace& ns) {
    return {{QStringLiteral("chains"), QJsonArray::fromStringList(ns.chains)},
            {QStringLiteral("methods"), QJsonArray::fromStringList(ns.methods)},
            {QStringLiteral("events"), QJsonArray::fromStringList(ns.events)},
            {QStringLiteral("accounts"), QJsonArray::fromStringList(ns.accounts)}};
}

} // namespace

QJsonObject buildApprovedNamespaces(const QJsonObject& requiredNamespaces, const QJsonObject& optionalNamespaces,
                                    const SupportedNamespaces& supported) {
    for (auto it = supported.begin(); it != supported.end(); ++it)
        for (const QString& chain : it->chains)
            if (accountsOn(*it, {chain}).isEmpty())
                throw NamespacesRefused(kUnsupportedAccounts,
                                        QStringLiteral("No accounts provided for chain %1 in namespace %2")
                                            .arg(chain, it.key()));

    QStringList requiredOrder;
    QStringList optionalOrder;
    const QMap<QString, Requested> required = normalized(requiredNamespaces, requiredOrder);
    const QMap<QString, Requested> optional = normalized(optionalNamespaces, optionalOrder);

    // Everything required must be there, chain by chain.
    for (const QString& key : requiredOrder) {
        const auto ns = supported.constFind(key);
        if (ns == supported.constEnd())
            throw NamespacesRefused(kUnsupportedNamespaceKey,
                                    QStringLiteral("The required namespace %1 is not supported").arg(key));
        const Requested& need = required[key];
        for (const QString& chain : need.chains)
            if (!ns->chains.contains(chain))
                throw NamespacesRefused(kUnsupportedChains,
                                        QStringLiteral("The required chain %1 is not supported").arg(chain));
        for (const QString& method : need.methods)
            if (!ns->methods.contains(method))
                throw NamespacesRefused(kUnsupportedMethods,
                                        QStringLiteral("The required method %1 is not supported").arg(method));
        for (const QString& event : need.events)
            if (!ns->events.contains(event))
                throw NamespacesRefused(kUnsupportedEvents,
                                        QStringLiteral("The required event %1 is not supported").arg(event));
    }

    QJsonObject out;
    if (requiredNamespaces.isEmpty() && optionalNamespaces.isEmpty()) {
        for (auto it = supported.begin(); it != supported.end(); ++it)
            out.insert(it.key(), toJson(*it));
        return out;
    }

    QMap<QString, SupportedNamespace> approved;
    for (const QString& key : requiredOrder) {
        const SupportedNamespace& ns = supported[key];
        const Requested& need = required[key];
        SupportedNamespace& a = approved[key];
        a.chains = keptFrom(ns.chains, need.chains);
        a.methods = keptFrom(ns.methods, need.methods);
        a.events = keptFrom(ns.events, need.events);
        a.accounts = accountsOn(ns, a.chains);
    }
    for (const QString& key : optionalOrder) {
        const auto ns = supported.constFind(key);
        if (ns == supported.constEnd())
            continue;
        const Requested& want = optional[key];
        // Optional chains in the proposal's order, after the required ones.
        const QStringList chains = keptFrom(want.chains, ns->chains);
        SupportedNamespace& a = approved[key];
        addMissing(a.chains, chains);
        addMissing(a.methods, keptFrom(ns->methods, want.methods));
        addMissing(a.events, keptFrom(ns->events, want.events));
        addMissing(a.accounts, accountsOn(*ns, chains));
    }
    for (auto it = approved.begin(); it != approved.end(); ++it)
        if (!it->chains.isEmpty() && !it->accounts.isEmpty())
            out.insert(it.key(), toJson(*it));
    return out;
}

} // namespace qvwc
