#include "walletconnect/approved_namespaces.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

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

QJsonObject buildApprovedNamespaces(const QJsonObject& requiredNamespaces,
                                    const QJsonObject& optionalNamespaces,
                                    const SupportedNamespaces& supported) {
    for (auto it = supported.begin(); it != supported.end(); ++it)
        for (const QString& chain : it->chains)
            if (accountsOn(*it, {chain}).isEmpty())
                throw NamespacesRefused(
                    kUnsupportedAccounts,
                    QStringLiteral("No accounts provided for chain %1 in namespace %2").arg(chain, it.key()));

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
                throw NamespacesRefused(
                    kUnsupportedMethods,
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

namespace {

// CAIP-2 and CAIP-10 as their grammars give them.
const QRegularExpression& namespacePattern() {
    static const QRegularExpression re(QStringLiteral("^[-a-z0-9]{3,8}$"));
    return re;
}
const QRegularExpression& chainPattern() {
    static const QRegularExpression re(QStringLiteral("^[-a-z0-9]{3,8}:[-_a-zA-Z0-9]{1,32}$"));
    return re;
}
const QRegularExpression& accountPattern() {
    static const QRegularExpression re(
        QStringLiteral("^[-a-z0-9]{3,8}:[-_a-zA-Z0-9]{1,32}:[-.%a-zA-Z0-9]{1,128}$"));
    return re;
}

constexpr qsizetype kMaxNamespaces = 32;
constexpr qsizetype kMaxListLength = 1024;
constexpr qsizetype kMaxItemLength = 256; // a CAIP-10 account is at most 170

[[noreturn]] void invalid(const QString& key, const QString& what) {
    fail(ErrorKind::InvalidNamespaces, QStringLiteral("session namespace %1: %2").arg(key.left(40), what));
}

// A list of texts of sane lengths, or refused; `present` false when the member is missing or null.
QStringList list(const QString& key, const QJsonObject& ns, const char* name, bool& present) {
    const QJsonValue value = ns.value(QLatin1String(name));
    present = !value.isUndefined() && !value.isNull();
    if (!present)
        return {};
    if (!value.isArray() || value.toArray().size() > kMaxListLength)
        invalid(key, QLatin1String(name) + QStringLiteral(" is not a list of a sane length"));
    QStringList out;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString() || item.toString().isEmpty() || item.toString().size() > kMaxItemLength)
            invalid(key, QLatin1String(name) + QStringLiteral(" holds something other than names"));
        out.append(item.toString());
    }
    return out;
}

struct Granted {
    QSet<QString> accountChains;
    QSet<QString> methods;
    QSet<QString> events;
};

} // namespace

void checkSessionNamespaces(const QJsonObject& namespaces, const QJsonObject& requiredNamespaces) {
    if (namespaces.isEmpty() || namespaces.size() > kMaxNamespaces)
        fail(ErrorKind::InvalidNamespaces, QStringLiteral("session namespaces that are empty or too many"));
    QMap<QString, Granted> granted;
    for (auto it = namespaces.begin(); it != namespaces.end(); ++it) {
        const QString& key = it.key();
        const bool chainKey = chainPattern().match(key).hasMatch();
        if (!chainKey && !namespacePattern().match(key).hasMatch())
            invalid(key, QStringLiteral("the key is neither a namespace nor a chain"));
        if (!it.value().isObject())
            invalid(key, QStringLiteral("not an object"));
        const QString prefix = key.section(u':', 0, 0);
        const QJsonObject ns = it.value().toObject();
        bool present = false;
        const QStringList accounts = list(key, ns, "accounts", present);
        if (accounts.isEmpty())
            invalid(key, QStringLiteral("no accounts"));
        QStringList accountChains;
        for (const QString& account : accounts) {
            if (!accountPattern().match(account).hasMatch())
                invalid(key, QStringLiteral("an account that is not CAIP-10"));
            const QString chain = account.section(u':', 0, 1);
            if (chain.section(u':', 0, 0) != prefix || (chainKey && chain != key))
                invalid(key, QStringLiteral("an account of another namespace or chain"));
            accountChains.append(chain);
        }
        const QStringList chains = list(key, ns, "chains", present);
        if (present) {
            for (const QString& chain : chains)
                if (!chainPattern().match(chain).hasMatch() || chain.section(u':', 0, 0) != prefix ||
                    (chainKey && chain != key))
                    invalid(key, QStringLiteral("a chain that is not CAIP-2 in this namespace"));
            for (const QString& chain : accountChains)
                if (!chains.contains(chain))
                    invalid(key, QStringLiteral("an account on a chain not listed"));
            for (const QString& chain : chains)
                if (!accountChains.contains(chain))
                    invalid(key, QStringLiteral("a chain without an account"));
        }
        const QStringList methods = list(key, ns, "methods", present);
        if (!present)
            invalid(key, QStringLiteral("no methods list"));
        const QStringList events = list(key, ns, "events", present);
        if (!present)
            invalid(key, QStringLiteral("no events list"));
        Granted& g = granted[prefix];
        for (const QString& chain : accountChains)
            g.accountChains.insert(chain);
        for (const QString& method : methods)
            g.methods.insert(method);
        for (const QString& event : events)
            g.events.insert(event);
    }

    // What the proposal required stays granted: every chain with an account, every method and event.
    QStringList order;
    const QMap<QString, Requested> required = normalized(requiredNamespaces, order);
    for (const QString& key : order) {
        const auto g = granted.constFind(key);
        if (g == granted.constEnd())
            invalid(key, QStringLiteral("a required namespace left out"));
        const Requested& need = required[key];
        for (const QString& chain : need.chains)
            if (!g->accountChains.contains(chain))
                invalid(key, QStringLiteral("a required chain without an account"));
        for (const QString& method : need.methods)
            if (!g->methods.contains(method))
                invalid(key, QStringLiteral("a required method left out"));
        for (const QString& event : need.events)
            if (!g->events.contains(event))
                invalid(key, QStringLiteral("a required event left out"));
    }
}

} // namespace qvwc
