#include "giftcards/qova_pay_api.h"

#include "buy/buy_exceptions.h"
#include "core_services/print_v.h"
#include "exchange/provider_answer_reading.h"
#include "exchange/provider_conventions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace qv {

namespace {

const QString kVendorsPath = QStringLiteral("/api/marketplace/vendors");
const QString kAuthPath = QStringLiteral("/api/accounts/auth");
const QString kVerifyPath = QStringLiteral("/api/accounts/auth/verify");
const QString kLogoutPath = QStringLiteral("/api/accounts/logout");
const QString kOrderPath = QStringLiteral("/api/orders/order");

QString failureText(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const QovaException*>(&failure))
        return own->message();
    return QString::fromUtf8(failure.what());
}

QString unexpectedStatus(int status) {
    return QStringLiteral("Unexpected http status: ") + QString::number(status);
}

// One query value as an HTML form writes it: UTF-8, percent-encoded, a blank as "+".
QString formEncoded(const QString& text) {
    return QString::fromUtf8(QUrl::toPercentEncoding(text, QByteArray(), QByteArray()).replace("%20", "+"));
}

HttpHeaders tokenHeaders(const QString& token) {
    return {{QStringLiteral("Accept"), QStringLiteral("application/json")},
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
            {QStringLiteral("Authorization"), QStringLiteral("Token ") + token}};
}

QovaPayJson decoded(const HttpResponse& response) {
    return QovaPayJson::parse(QovaPayApi::responseText(response).toUtf8());
}

// The message of a failed order: the service's own where its answer is JSON.
QString orderFailureMessage(const HttpResponse& response) {
    QString message = QStringLiteral("Server error ") + QString::number(response.statusCode);
    const QString text = QovaPayApi::responseText(response);
    const bool json = response.header("content-type").value_or(QByteArray()).contains("application/json");
    const QString trimmed = text.trimmed();
    if (!json && !trimmed.startsWith(QLatin1Char('{')) && !trimmed.startsWith(QLatin1Char('[')))
        return message;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // Qt reads only objects and arrays at the top; a lone scalar is valid JSON too.
        QJsonParseError scalarError;
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &scalarError);
        if (scalarError.error != QJsonParseError::NoError || wrapped.array().size() != 1)
            return message;
        return valueText(wrapped.array().at(0));
    }
    if (document.isArray()) {
        const QJsonArray list = document.array();
        return list.isEmpty() ? valueText(list) : valueText(list.at(0));
    }
    const QJsonValue detail = document.object().value(QStringLiteral("detail"));
    if (!detail.isUndefined() && !detail.isNull())
        return valueText(detail);
    return valueText(document.object());
}

} // namespace

QovaPayApi::QovaPayApi(QovaPayEndpoints endpoints) : m_endpoints(std::move(endpoints)) {}

QString QovaPayApi::responseText(const HttpResponse& response) {
    const QByteArray contentType = response.header("content-type").value_or(QByteArray());
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype equals = parts.at(i).indexOf('=');
        if (equals < 0 || parts.at(i).left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray charset = parts.at(i).mid(equals + 1).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        QStringDecoder decoder(charset.constData());
        // A character set this build does not know is read as Latin-1.
        return decoder.isValid() ? decoder.decode(response.body) : QString::fromLatin1(response.body);
    }
    if (mediaType == "application/json")
        return QString::fromUtf8(response.body);
    return QString::fromLatin1(response.body);
}

HttpHeaders QovaPayApi::keyHeaders() const {
    return {{QStringLiteral("Accept"), QStringLiteral("application/json")},
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
            {QStringLiteral("Authorization"), QStringLiteral("Api-Key ") + m_endpoints.apiKey}};
}

QCoro::Task<std::vector<QovaPayVendor>> QovaPayApi::getVendors(QString countryCode, bool giftCards, int page,
                                                               bool prepaidCards, QString search) {
    QList<std::pair<QString, QString>> query = {{QStringLiteral("page"), QString::number(page)},
                                                {QStringLiteral("country_code"), countryCode}};
    if (!search.isEmpty())
        query.append({QStringLiteral("search"), search});
    // Both kinds wanted is the service's default: neither key is sent then.
    if (!(giftCards && prepaidCards)) {
        query.append(
            {QStringLiteral("gift_cards"), giftCards ? QStringLiteral("true") : QStringLiteral("false")});
        query.append({QStringLiteral("prepaid_cards"),
                      prepaidCards ? QStringLiteral("true") : QStringLiteral("false")});
    }
    QStringList pairs;
    QStringList written;
    for (const auto& [key, value] : query) {
        pairs << formEncoded(key) + QLatin1Char('=') + formEncoded(value);
        written << key + QStringLiteral(": ") + value;
    }
    QUrl url = serviceUrl(m_endpoints.host, kVendorsPath);
    url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    const HttpHeaders headers = {
        {QStringLiteral("accept"), QStringLiteral("application/json; charset=UTF-8")},
        {QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=UTF-8")},
        {QStringLiteral("Authorization"), QStringLiteral("Api-Key ") + m_endpoints.apiKey}};
    const ProviderHttp http({m_endpoints.apiKey}, m_endpoints.requestTimeout);
    const HttpResponse response = co_await http.get(url, headers);
    if (response.statusCode != 200)
        throw QovaPayResponseException(http.redact(
            QStringLiteral("Failed to fetch vendors: statusCode - ") + QString::number(response.statusCode) +
            QStringLiteral(", queryParams -{") + written.join(QStringLiteral(", ")) +
            QStringLiteral("}, response - ") + responseText(response)));
    const QovaPayJson body = decoded(response);
    std::vector<QovaPayVendor> vendors;
    if (body.value().isArray() && body.size() == 0)
        co_return vendors;
    const QovaPayJson results = body[QStringLiteral("results")];
    if (!results.value().isArray())
        throw QovaPayTypeError(QStringLiteral("Type error: \"results\" is not a list"));
    for (qsizetype i = 0; i < results.size(); ++i)
        vendors.push_back(QovaPayVendor::fromJson(results.at(i)));
    co_return vendors;
}

QCoro::Task<QString> QovaPayApi::requestSignIn(QString email) {
    const ProviderHttp http({m_endpoints.apiKey}, m_endpoints.requestTimeout);
    const QByteArray request = orderedJsonText({{QStringLiteral("email"), email}});
    const HttpResponse response =
        co_await http.post(serviceUrl(m_endpoints.host, kAuthPath), request, keyHeaders());
    if (response.statusCode != 200)
        throw QovaException(unexpectedStatus(response.statusCode));
    const QovaPayJson body = decoded(response);
    if (!body.value().isObject())
        throw QovaPayTypeError(QStringLiteral("Type error: the answer is not an object"));
    const QovaPayJson user = body[QStringLiteral("user")];
    if (!user.isAbsent()) {
        if (!user.value().isObject())
            throw QovaPayTypeError(QStringLiteral("Type error: \"user\" is not an object"));
        const QovaPayJson known = user[QStringLiteral("email")];
        if (!known.isAbsent()) {
            if (!known.value().isString())
                throw QovaPayTypeError(QStringLiteral("Type error: \"email\" is not a text"));
            co_return known.value().toString();
        }
    }
    throw QovaException(http.redact(QStringLiteral("Failed to authenticate user with error: ") +
                                    QString::fromUtf8(jsonText(body.value()))));
}

QCoro::Task<QString> QovaPayApi::authenticateUser(QString email) {
    QString failure;
    try {
        co_return co_await requestSignIn(email);
    } catch (const std::exception& e) {
        failure = failureText(e);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    throw BuySellProviderResponseException(QStringLiteral("Failed to authenticate user with error: ") +
                                           failure);
}

QCoro::Task<QovaPayUserCredentials> QovaPayApi::verifyEmail(QString code, QString email) {
    const ProviderHttp http({m_endpoints.apiKey}, m_endpoints.requestTimeout);
    const QByteArray request =
        orderedJsonText({{QStringLiteral("email"), email}, {QStringLiteral("otp"), code}});
    const HttpResponse response =
        co_await http.post(serviceUrl(m_endpoints.host, kVerifyPath), request, keyHeaders());
    QString message;
    if (response.statusCode == 200) {
        const QovaPayJson body = decoded(response);
        if (!body.value().isObject())
            throw QovaPayTypeError(QStringLiteral("Type error: the answer is not an object"));
        const QovaPayJson error = body[QStringLiteral("error")];
        const QovaPayJson token = body[QStringLiteral("token")];
        if (!error.isAbsent()) {
            message = http.redact(valueText(error.value()));
        } else if (!token.isAbsent()) {
            if (!token.value().isString())
                throw QovaPayTypeError(QStringLiteral("Type error: \"token\" is not a text"));
            const QovaPayJson user = body[QStringLiteral("user")];
            const QovaPayJson known = user[QStringLiteral("email")];
            if (!user.value().isObject() || !known.value().isString())
                throw QovaPayTypeError(QStringLiteral("Type error: \"user\" has no e-mail text"));
            co_return QovaPayUserCredentials{known.value().toString(), token.value().toString()};
        } else {
            message = QStringLiteral("E-mail verification failed.");
        }
    } else {
        message = unexpectedStatus(response.statusCode);
    }
    throw QovaPayResponseException(message);
}

QCoro::Task<> QovaPayApi::requestSignOut(QString email) {
    const ProviderHttp http({m_endpoints.apiKey}, m_endpoints.requestTimeout);
    const QByteArray request = orderedJsonText({{QStringLiteral("email"), email}});
    const HttpResponse response =
        co_await http.post(serviceUrl(m_endpoints.host, kLogoutPath), request, keyHeaders());
    if (response.statusCode != 200)
        throw QovaException(unexpectedStatus(response.statusCode));
}

QCoro::Task<> QovaPayApi::logoutUser(QString email) {
    // Signing out locally never waits on the service: its failure is only noted.
    QString failure;
    try {
        co_await requestSignOut(email);
        co_return;
    } catch (const std::exception& e) {
        failure = failureText(e);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    printV(QStringLiteral("Caught exception: ") + failure);
}

QCoro::Task<QovaPayOrder> QovaPayApi::createOrder(qint64 cardId, QString price, qint64 quantity,
                                                  QString userEmail, QString userToken, bool confirmsNoVpn,
                                                  bool confirmsVoidedRefund, bool confirmsTermsAgreed) {
    const ProviderHttp http({m_endpoints.apiKey, userToken}, m_endpoints.requestTimeout);
    const QByteArray body = orderedJsonText({
        {QStringLiteral("card_id"), QJsonValue(cardId)},
        {QStringLiteral("price"), price},
        {QStringLiteral("quantity"), QJsonValue(quantity)},
        {QStringLiteral("user_email"), userEmail},
        {QStringLiteral("send_email"), true},
        {QStringLiteral("confirms_no_vpn"), confirmsNoVpn},
        {QStringLiteral("confirms_voided_refund"), confirmsVoidedRefund},
        {QStringLiteral("confirms_terms_agreed"), confirmsTermsAgreed},
    });
    const QUrl url = serviceUrl(m_endpoints.host, kOrderPath);
    const HttpHeaders headers = tokenHeaders(userToken);
    const HttpResponse response = co_await http.post(url, body, headers);
    if (response.statusCode == 401)
        throw qovaPayUnauthorized();
    if (response.statusCode == 201)
        co_return QovaPayOrder::fromMap(decoded(response));
    throw QovaPayResponseException(http.redact(orderFailureMessage(response)));
}

QCoro::Task<QovaPayOrder> QovaPayApi::getOrderById(QString orderId, QString userToken) {
    const ProviderHttp http({m_endpoints.apiKey, userToken}, m_endpoints.requestTimeout);
    const QUrl url = serviceUrl(m_endpoints.host, kOrderPath + QLatin1Char('/') + pathSegment(orderId));
    const HttpHeaders headers = tokenHeaders(userToken);
    const HttpResponse response = co_await http.get(url, headers);
    if (response.statusCode == 401)
        throw qovaPayUnauthorized();
    if (response.statusCode != 200)
        throw QovaPayResponseException(unexpectedStatus(response.statusCode));
    co_return QovaPayOrder::fromMap(decoded(response));
}

} // namespace qv
