#pragma once
// The one way to the gift-card service: the client's calls with the user's session, which lives in the
// secure store only (e-mail, user name, token), so every instance sees the same session. The order calls
// need the token: without one no request goes out, and a token the service rejects ends the local
// session before the failure reaches the caller.

#include "giftcards/qova_pay_api.h"
#include "secrets/secure_storage.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

class QovaPayService {
public:
    QovaPayService(SecureStorage& storage, QovaPayApi api = QovaPayApi());

    // The e-mail of the last sign-in request; none before the first.
    QCoro::Task<std::optional<QString>> getUserEmail();
    // True when both the user name and the token are stored and not empty.
    QCoro::Task<bool> isLogged();
    // Asks the service to send a code; stores the e-mail it answers (nothing when it fails).
    QCoro::Task<> logIn(QString email);
    // Checks the code for the stored e-mail and stores the session; QovaException before any request when
    // no sign-in was asked for.
    QCoro::Task<> verifyEmail(QString code);
    // Deletes the local session (the e-mail stays); with an e-mail also tells the service.
    QCoro::Task<> logout(std::optional<QString> email = std::nullopt);
    QCoro::Task<std::vector<QovaPayVendor>> getVendors(QString countryCode, bool giftCards, int page,
                                                       bool prepaidCards, QString search);
    // QovaPayUnauthorizedException without a token or when the service rejects it (the local session is
    // then gone); other failures leave the session as it is.
    QCoro::Task<QovaPayOrder> createOrder(qint64 cardId, QString price, qint64 quantity, bool confirmsNoVpn,
                                          bool confirmsVoidedRefund, bool confirmsTermsAgreed);
    QCoro::Task<QovaPayOrder> findOrderById(QString orderId);

private:
    // The stored token, or QovaPayUnauthorizedException when there is none.
    QCoro::Task<QString> requiredToken();
    QCoro::Task<QString> storedEmail();

    SecureStorage& m_storage;
    QovaPayApi m_api;
};

} // namespace qv
