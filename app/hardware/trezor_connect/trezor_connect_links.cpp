#include "hardware/trezor_connect/trezor_connect_links.h"

#include "core_services/hardware/trezor_connect.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace qv::trezorconnect {

QString toString(TrezorConnectEnvironment environment) {
    switch (environment) {
    case TrezorConnectEnvironment::production:
        return QStringLiteral("TrezorConnectEnvironment.production");
    case TrezorConnectEnvironment::development:
        return QStringLiteral("TrezorConnectEnvironment.development");
    case TrezorConnectEnvironment::companionApp:
        return QStringLiteral("TrezorConnectEnvironment.companionApp");
    }
    return {};
}

QString deeplinkBase(TrezorConnectEnvironment environment, const TrezorConnectEndpoints& endpoints) {
    switch (environment) {
    case TrezorConnectEnvironment::production:
        return QStringLiteral("https://") + endpoints.productionHost + QStringLiteral("/9/deeplink/1/");
    case TrezorConnectEnvironment::development:
        return QStringLiteral("https://") + endpoints.developmentHost +
               QStringLiteral("/connect/develop/deeplink/1/");
    case TrezorConnectEnvironment::companionApp:
        return endpoints.companionScheme + QStringLiteral("connect/1/");
    }
    return {};
}

QString formEscape(const QString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ')
            out += '+';
        else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                 b == '.' || b == '_' || b == '~')
            out += c;
        else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return QString::fromLatin1(out);
}

namespace {

// A query value with "+" read as a blank, as form encoding writes it.
std::optional<QString> queryValue(const QUrl& link, const QString& key) {
    QString query = link.query(QUrl::FullyEncoded);
    query.replace(QLatin1Char('+'), QStringLiteral("%20"));
    const QUrlQuery items(query);
    if (!items.hasQueryItem(key))
        return std::nullopt;
    return items.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

std::optional<QString> callbackId(const QUrl& link) {
    return queryValue(link, QStringLiteral("id"));
}

bool isCallbackLink(const QUrl& link, const QString& callbackUri) {
    const QString text = link.toString(QUrl::FullyEncoded);
    if (!text.startsWith(callbackUri))
        return false;
    return text.size() == callbackUri.size() || text.at(callbackUri.size()) == QLatin1Char('?');
}

QJsonValue readCallbackPayload(const QUrl& link) {
    const std::optional<QString> response = queryValue(link, QStringLiteral("response"));
    if (!response)
        throw TrezorConnectException(QStringLiteral("Trezor Connect answered without a response"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(response->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw TrezorConnectException(QStringLiteral("Trezor Connect answered an unreadable response"));
    const QJsonObject answer = document.object();
    const QJsonValue payload = answer.value(QStringLiteral("payload"));
    if (answer.value(QStringLiteral("success")) == QJsonValue(false)) {
        const QJsonValue text = payload.toObject().value(QStringLiteral("error"));
        throw TrezorConnectException(text.isString() && !text.toString().isEmpty()
                                         ? text.toString()
                                         : QStringLiteral("Trezor Connect reported a failure"));
    }
    if (payload.isUndefined() || payload.isNull())
        throw TrezorConnectException(QStringLiteral("Trezor Connect answered without a payload"));
    return payload;
}

} // namespace qv::trezorconnect
