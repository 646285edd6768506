#include "send/address_resolver/yat_service.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "send/address_resolver/lookup_support.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace qv {

QString YatRecord::toString() const {
    return QStringLiteral("YatRecord(tag: ") + tag + QStringLiteral(", address: ") + address +
           QLatin1Char(')');
}

QString YatService::tagsFor(const QString& title) {
    const QString upper = title.toUpper();
    if (upper == QStringLiteral("XMR"))
        return QStringLiteral("0x1001,0x1002");
    if (upper == QStringLiteral("BTC"))
        return QStringLiteral("0x1003");
    if (upper == QStringLiteral("LTC"))
        return QStringLiteral("0x1019");
    return {};
}

QUrl YatService::lookupEmojiUrl(const QString& emojiId) const {
    QUrl url(m_endpoints.yatApi);
    QString id = emojiId;
    id.remove(QLatin1Char(' '));
    url.setPath(QStringLiteral("/emoji_id/") + id + QStringLiteral("/payment"));
    return url;
}

QCoro::Task<std::vector<YatRecord>> YatService::fetchYatAddress(QString emojiId, QString title) const {
    const QString tags = tagsFor(title);
    if (tags.isEmpty())
        co_return std::vector<YatRecord>{};
    try {
        QUrl url = lookupEmojiUrl(emojiId);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("tags"), tags);
        url.setQuery(query);
        const HttpResponse response = co_await ProxyWrapper::instance().get(url, lookup::kMaxAnswerBytes);
        // The body is read whatever the status: an error answer simply holds no result.
        const QJsonValue result = lookup::jsonObject(response.body).value(QStringLiteral("result"));
        std::vector<YatRecord> records;
        if (result.isObject()) {
            const QJsonObject entries = result.toObject();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it.value().isObject())
                    records.push_back(
                        {it.key(), it.value().toObject().value(QStringLiteral("address")).toString()});
        } else if (result.isArray()) {
            for (const QJsonValue& element : result.toArray())
                if (element.isObject())
                    records.push_back({element.toObject().value(QStringLiteral("tag")).toString(),
                                       element.toObject().value(QStringLiteral("address")).toString()});
        }
        co_return records;
    } catch (...) {
        printV(QStringLiteral("Yat lookup error: ") + describeError(std::current_exception()));
    }
    co_return std::vector<YatRecord>{};
}

} // namespace qv
