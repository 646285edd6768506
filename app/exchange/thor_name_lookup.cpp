#include "exchange/thor_name_lookup.h"

#include "exchange/provider_conventions.h"

#include <QJsonArray>

namespace qv {

QCoro::Task<std::optional<QHash<QString, QString>>> ThorNameLookup::lookupAddressByName(QString name) const {
    try {
        const QUrl target = serviceUrl(m_origin, QStringLiteral("/v2/thorname/lookup/") + pathSegment(name));
        const ProviderHttp http({}, m_timeout);
        const HttpResponse response = co_await http.get(target);
        if (response.statusCode != 200)
            co_return std::nullopt;
        const QJsonArray entries = answerObject(response.body).value(QStringLiteral("entries")).toArray();
        if (entries.isEmpty())
            co_return std::nullopt;
        QHash<QString, QString> addresses;
        for (const QJsonValue& entry : entries)
            addresses.insert(entry.toObject().value(QStringLiteral("chain")).toString(),
                             entry.toObject().value(QStringLiteral("address")).toString());
        co_return addresses;
    } catch (...) {
    }
    co_return std::nullopt;
}

} // namespace qv
