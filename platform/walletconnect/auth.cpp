#include "walletconnect/auth.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QMap>

#include <algorithm>

namespace qvwc {

namespace {

constexpr qsizetype kMaxFieldLength = 4096;
constexpr qsizetype kMaxListLength = 64;
const QString kRecapPrefix = QStringLiteral("urn:recap:");
const QString kRecapStatement =
    QStringLiteral("I further authorize the stated URI to perform the following actions on my behalf: ");

[[noreturn]] void bad(const QString& what) {
    fail(ErrorKind::InvalidEnvelope, QStringLiteral("an authentication payload whose ") + what);
}

QString text(const QJsonObject& payload, const char* name, bool required) {
    const QJsonValue value = payload.value(QLatin1String(name));
    if (value.isUndefined() || value.isNull()) {
        if (required)
            bad(QLatin1String(name) + QStringLiteral(" is missing"));
        return {};
    }
    if (!value.isString() || value.toString().size() > kMaxFieldLength)
        bad(QLatin1String(name) + QStringLiteral(" is not a string of a sane length"));
    return value.toString();
}

QStringList texts(const QJsonObject& payload, const char* name, bool required) {
    const QJsonValue value = payload.value(QLatin1String(name));
    if (value.isUndefined() || value.isNull()) {
        if (required)
            bad(QLatin1String(name) + QStringLiteral(" is missing"));
        return {};
    }
    const QJsonArray list = value.toArray();
    if (!value.isArray() || list.size() > kMaxListLength || (required && list.isEmpty()))
        bad(QLatin1String(name) + QStringLiteral(" is not a list of a sane length"));
    QStringList out;
    for (const QJsonValue& item : list) {
        if (!item.isString() || item.toString().size() > kMaxFieldLength)
            bad(QLatin1String(name) + QStringLiteral(" holds something other than strings"));
        out.append(item.toString());
    }
    return out;
}

bool validRecap(const QJsonObject& recap) {
    const QJsonObject att = recap.value(QStringLiteral("att")).toObject();
    if (att.isEmpty())
        return false;
    for (const QJsonValue& ns : att) {
        if (!ns.isObject() || ns.toObject().isEmpty())
            return false;
        for (const QJsonValue& limits : ns.toObject())
            if (!limits.isArray() || limits.toArray().isEmpty())
                return false;
    }
    return true;
}

// The statement with the ReCap's sentence added, unless it carries one already.
QString statementWithRecap(const QString& statement, const QJsonObject& recap) {
    if (statement.contains(kRecapStatement))
        return statement;
    QStringList namespaces;
    int n = 0;
    const QJsonObject att = recap.value(QStringLiteral("att")).toObject();
    for (auto ns = att.begin(); ns != att.end(); ++ns) {
        QList<std::pair<QString, QString>> abilities; // ability, action
        for (const QString& key : ns.value().toObject().keys())
            abilities.append({key.section(u'/', 0, 0), key.section(u'/', 1, 1)});
        std::stable_sort(abilities.begin(), abilities.end(), [](const auto& a, const auto& b) {
            return a.second.localeAwareCompare(b.second) < 0;
        });
        QStringList order;
        QMap<QString, QStringList> actions;
        for (const auto& [ability, action] : abilities) {
            if (!actions.contains(ability))
                order.append(ability);
            actions[ability].append(action);
        }
        QStringList parts;
        for (const QString& ability : order)
            parts.append(QStringLiteral("(%1) '%2': '%3' for '%4'.")
                             .arg(++n)
                             .arg(ability, actions.value(ability).join(QStringLiteral("', '")), ns.key()));
        QString joined = parts.join(QStringLiteral(", "));
        const qsizetype first = joined.indexOf(QStringLiteral(".,"));
        if (first >= 0)
            joined.replace(first, 2, QStringLiteral("."));
        namespaces.append(joined);
    }
    return (statement.isEmpty() ? QString() : statement + u' ') + kRecapStatement + namespaces.join(u' ');
}

std::optional<QJsonObject> lastRecap(const QStringList& resources) {
    if (resources.isEmpty() || !resources.last().contains(kRecapPrefix))
        return std::nullopt;
    return decodeRecap(resources.last());
}

// did:pkh:<namespace>:<reference>:<address>
QStringList didPkhSegments(const QString& iss) {
    const QStringList segments = iss.split(u':');
    if (segments.size() != 5 || segments[0] != QStringLiteral("did") || segments[1] != QStringLiteral("pkh"))
        fail(ErrorKind::InvalidKey, QStringLiteral("an issuer that is not a did:pkh account"));
    return segments;
}

} // namespace

std::optional<QJsonObject> decodeRecap(const QString& resource) {
    if (!resource.startsWith(kRecapPrefix) || resource.size() > kMaxFieldLength)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(resource.mid(kRecapPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() || !validRecap(document.object()))
        return std::nullopt;
    return document.object();
}

QString encodeRecap(const QJsonObject& recap) {
    return kRecapPrefix +
           QString::fromLatin1(
               QJsonDocument(recap).toJson(QJsonDocument::Compact).toBase64(QByteArray::OmitTrailingEquals));
}

void checkAuthPayload(const QJsonObject& payload) {
    for (const char* name : {"domain", "aud", "nonce", "version", "iat"})
        text(payload, name, true);
    for (const char* name : {"type", "statement", "requestId", "nbf", "exp"})
        text(payload, name, false);
    texts(payload, "chains", true);
    const QStringList resources = texts(payload, "resources", false);
    if (!resources.isEmpty() && resources.last().contains(kRecapPrefix) && !lastRecap(resources))
        bad(QStringLiteral("ReCap does not read"));
}

QJsonObject narrowAuthPayload(const QJsonObject& payload, const QStringList& supportedChains,
                              const QStringList& supportedMethods) {
    checkAuthPayload(payload);
    QJsonObject narrowed = payload;
    QStringList chains = texts(payload, "chains", true);
    chains.removeIf([&](const QString& chain) { return !supportedChains.contains(chain); });
    if (chains.isEmpty())
        fail(ErrorKind::InvalidNamespaces, QStringLiteral("no requested chain is supported"));
    narrowed.insert(QStringLiteral("chains"), QJsonArray::fromStringList(chains));
    QStringList resources = texts(payload, "resources", false);
    std::optional<QJsonObject> recap = lastRecap(resources);
    if (!recap)
        return narrowed;
    QJsonObject att = recap->value(QStringLiteral("att")).toObject();
    const QStringList abilities = att.value(QStringLiteral("eip155")).toObject().keys();
    if (!abilities.isEmpty()) {
        QStringList methods;
        for (const QString& ability : abilities) {
            const QString action = ability.section(u'/', 1, 1);
            if (supportedMethods.contains(action))
                methods.append(action);
        }
        if (methods.isEmpty())
            fail(ErrorKind::InvalidNamespaces, QStringLiteral("no requested method is supported"));
        std::sort(methods.begin(), methods.end(),
                  [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
        QJsonObject limits{{QStringLiteral("chains"), QJsonArray::fromStringList(chains)}};
        QJsonObject requests;
        for (const QString& method : methods)
            requests.insert(QStringLiteral("request/") + method, QJsonArray{limits});
        att.insert(QStringLiteral("eip155"), requests);
        recap->insert(QStringLiteral("att"), att);
        resources.removeLast();
        resources.append(encodeRecap(*recap));
    }
    narrowed.insert(QStringLiteral("resources"), QJsonArray::fromStringList(resources));
    narrowed.insert(QStringLiteral("statement"),
                    statementWithRecap(payload.value(QStringLiteral("statement")).toString(), *recap));
    return narrowed;
}

QString formatAuthMessage(const QJsonObject& payload, const QString& iss) {
    const QStringList did = didPkhSegments(iss);
    auto field = [&](const char* name) { return payload.value(QLatin1String(name)).toString(); };
    const QString uri = field("aud").isEmpty() ? field("uri") : field("aud");
    if (uri.isEmpty())
        fail(ErrorKind::InvalidEnvelope, QStringLiteral("an authentication payload without aud or uri"));
    QString statement = field("statement");
    const QStringList resources = texts(payload, "resources", false);
    if (const std::optional<QJsonObject> recap = lastRecap(resources))
        statement = statementWithRecap(statement, *recap);
    QStringList lines{field("domain") + QStringLiteral(" wants you to sign in with your Ethereum account:"),
                      did[4], QString()};
    if (!statement.isEmpty())
        lines.append(statement);
    lines.append(QString());
    lines.append(QStringLiteral("URI: ") + uri);
    lines.append(QStringLiteral("Version: ") + field("version"));
    lines.append(QStringLiteral("Chain ID: ") + did[3]);
    lines.append(QStringLiteral("Nonce: ") + field("nonce"));
    lines.append(QStringLiteral("Issued At: ") + field("iat"));
    if (!field("exp").isEmpty())
        lines.append(QStringLiteral("Expiration Time: ") + field("exp"));
    if (!field("nbf").isEmpty())
        lines.append(QStringLiteral("Not Before: ") + field("nbf"));
    if (!field("requestId").isEmpty())
        lines.append(QStringLiteral("Request ID: ") + field("requestId"));
    if (payload.contains(QStringLiteral("resources"))) {
        QString list = QStringLiteral("Resources:");
        for (const QString& resource : resources)
            list += QStringLiteral("\n- ") + resource;
        lines.append(list);
    }
    return lines.join(u'\n');
}

QJsonObject buildCacao(const QJsonObject& payload, const QString& iss, const QString& signature) {
    didPkhSegments(iss);
    QJsonObject p{{QStringLiteral("iss"), iss}};
    for (const char* name :
         {"domain", "aud", "version", "nonce", "iat", "statement", "requestId", "resources", "nbf", "exp"})
        if (payload.contains(QLatin1String(name)))
            p.insert(QLatin1String(name), payload.value(QLatin1String(name)));
    return {{QStringLiteral("h"), QJsonObject{{QStringLiteral("t"), QStringLiteral("caip122")}}},
            {QStringLiteral("p"), p},
            {QStringLiteral("s"),
             QJsonObject{{QStringLiteral("t"), QStringLiteral("eip191")}, {QStringLiteral("s"), signature}}}};
}

QJsonObject namespacesFromCacaos(const QJsonArray& cacaos) {
    QStringList methods;
    QStringList accounts;
    auto add = [](QStringList& into, const QString& item) {
        if (!into.contains(item))
            into.append(item);
    };
    for (const QJsonValue& cacao : cacaos) {
        const QJsonObject p = cacao.toObject().value(QStringLiteral("p")).toObject();
        const QStringList did = didPkhSegments(p.value(QStringLiteral("iss")).toString());
        QStringList chains{did[2] + u':' + did[3]};
        const QJsonValue resources = p.value(QStringLiteral("resources"));
        const QStringList list = resources.isArray() ? texts(p, "resources", false) : QStringList();
        if (const std::optional<QJsonObject> recap = lastRecap(list)) {
            const QJsonObject abilities =
                recap->value(QStringLiteral("att")).toObject().value(QStringLiteral("eip155")).toObject();
            for (auto ability = abilities.begin(); ability != abilities.end(); ++ability) {
                if (!ability.key().startsWith(QStringLiteral("request/")))
                    continue;
                add(methods, ability.key().section(u'/', 1));
                for (const QJsonValue& limits : ability.value().toArray())
                    for (const QJsonValue& chain :
                         limits.toObject().value(QStringLiteral("chains")).toArray())
                        if (chain.isString())
                            add(chains, chain.toString());
            }
        }
        for (const QString& chain : chains)
            add(accounts, chain + u':' + did[4]);
    }
    QJsonObject out;
    if (methods.isEmpty())
        return out;
    QMap<QString, QStringList> accountsOf;
    QMap<QString, QStringList> chainsOf;
    for (const QString& account : accounts) {
        const QString ns = account.section(u':', 0, 0);
        accountsOf[ns].append(account);
        if (!chainsOf[ns].contains(account.section(u':', 0, 1)))
            chainsOf[ns].append(account.section(u':', 0, 1));
    }
    for (auto it = accountsOf.begin(); it != accountsOf.end(); ++it)
        out.insert(
            it.key(),
            QJsonObject{{QStringLiteral("accounts"), QJsonArray::fromStringList(it.value())},
                        {QStringLiteral("chains"), QJsonArray::fromStringList(chainsOf.value(it.key()))},
                        {QStringLiteral("methods"), QJsonArray::fromStringList(methods)},
                        {QStringLiteral("events"),
                         QJsonArray{QStringLiteral("chainChanged"), QStringLiteral("accountsChanged")}}});
    return out;
}

} // namespace qvwc
