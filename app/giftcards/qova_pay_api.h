#pragma once
// The HTTPS client of the maker's gift-card service: the vendor catalogue, sign-in by e-mail and code,
// sign-out, and orders. It keeps no state; each call is one request through the proxy wrapper (so Tor
// applies when it is on), its answer read into the gift-card records. Neither the application key nor a
// user's token ever reaches a log line or an error text.

#include "giftcards/qova_pay_endpoints.h"
#include "giftcards/qova_pay_records.h"

#include "core_services/http_request_client.h"

#include <QCoroTask>
#include <QString>

#include <vector>

namespace qv {

class QovaPayApi {
public:
    explicit QovaPayApi(QovaPayEndpoints endpoints = QovaPayEndpoints::current());

    // One page (from 1) of the country's vendors. Both kinds true sends neither kind; a status other than
    // 200 fails with QovaPayResponseException "Failed to fetch vendors: statusCode - ...", which carries
    // the service's answer.
    QCoro::Task<std::vector<QovaPayVendor>> getVendors(QString countryCode, bool giftCards, int page,
                                                       bool prepaidCards, QString search);
    // Asks for a code to be sent; answers the e-mail the service knows. Every failure becomes
    // BuySellProviderResponseException "Failed to authenticate user with error: ...".
    QCoro::Task<QString> authenticateUser(QString email);
    // Checks the code; fails with QovaPayResponseException.
    QCoro::Task<QovaPayUserCredentials> verifyEmail(QString code, QString email);
    // Tells the service; never fails (a failure is only logged).
    QCoro::Task<> logoutUser(QString email);
    // 401 fails with QovaPayUnauthorizedException, another status than 201 with QovaPayResponseException
    // carrying the service's own message where it gave one.
    QCoro::Task<QovaPayOrder> createOrder(qint64 cardId, QString price, qint64 quantity, QString userEmail,
                                          QString userToken, bool confirmsNoVpn, bool confirmsVoidedRefund,
                                          bool confirmsTermsAgreed);
    QCoro::Task<QovaPayOrder> getOrderById(QString orderId, QString userToken);

    // The body as text: the named character set, UTF-8 for JSON without one, else Latin-1.
    static QString responseText(const HttpResponse& response);

private:
    QCoro::Task<QString> requestSignIn(QString email);
    QCoro::Task<> requestSignOut(QString email);
    HttpHeaders keyHeaders() const;

    QovaPayEndpoints m_endpoints;
};

} // namespace qv
