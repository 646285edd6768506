#pragma once
// The texts of Trezor Connect's deep links and the reading of the callback links that answer them; no
// state, so that the readers can be fuzzed on their own.

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

namespace qv::trezorconnect {

enum class TrezorConnectEnvironment { production, development, companionApp };

// "TrezorConnectEnvironment." and the member's name.
QString toString(TrezorConnectEnvironment environment);

// Where the links go. The app uses the production endpoint only; the development host and the
// companion application's scheme (e.g. "name://") are filled in by whoever points the app at them.
struct TrezorConnectEndpoints {
    QString productionHost = QStringLiteral("connect.trezor.io");
    QString developmentHost;
    QString companionScheme;
};

QString deeplinkBase(TrezorConnectEnvironment environment, const TrezorConnectEndpoints& endpoints);

// Form encoding of a query component: a blank becomes "+", letters, digits and "-._~" stay, every
// other UTF-8 byte becomes "%" and two upper-case hexadecimal digits.
QString formEscape(const QString& text);

// The "id" query parameter of a link, when it has one.
std::optional<QString> callbackId(const QUrl& link);

// True when the link is the callback URI itself or the callback URI followed by a query.
bool isCallbackLink(const QUrl& link, const QString& callbackUri);

// The "payload" of a callback link's "response". Throws TrezorConnectException with Trezor Connect's
// own error text when the response says "success": false, and when the link carries no readable
// response or no payload.
QJsonValue readCallbackPayload(const QUrl& link);

} // namespace qv::trezorconnect
