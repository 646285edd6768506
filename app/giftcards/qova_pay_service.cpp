#include "giftcards/qova_pay_service.h"

#include "secrets/secure_storage_key.h"

#include <exception>

namespace qv {

QovaPayService::QovaPayService(SecureStorage& storage, QovaPayApi api)
    : m_storage(storage), m_api(std::move(api)) {}

QCoro::Task<std::optional<QString>> QovaPayService::getUserEmail() {
    co_return co_await m_storage.read(SecureStorageKey::qovaPayEmail);
}

QCoro::Task<bool> QovaPayService::isLogged() {
    const std::optional<QString> username = co_await m_storage.read(SecureStorageKey::qovaPayUsername);
    const std::optional<QString> token = co_await m_storage.read(SecureStorageKey::qovaPayUserToken);
    co_return username && !username->isEmpty() && token && !token->isEmpty();
}

QCoro::Task<> QovaPayService::logIn(QString email) {
    const QString known = co_await m_api.authenticateUser(email);
    co_await m_storage.write(SecureStorageKey::qovaPayEmail, known);
    co_await m_storage.write(SecureStorageKey::qovaPayUsername, known);
}

QCoro::Task<QString> QovaPayService::storedEmail() {
    const std::optional<QString> email = co_await m_storage.read(SecureStorageKey::qovaPayEmail);
    if (!email)
        throw QovaException(QStringLiteral("No e-mail of a gift-card sign-in is stored"));
    co_return *email;
}

QCoro::Task<> QovaPayService::verifyEmail(QString code) {
    const QString email = co_await storedEmail();
    const QovaPayUserCredentials credentials = co_await m_api.verifyEmail(code, email);
    co_await m_storage.write(SecureStorageKey::qovaPayUserToken, credentials.token);
    co_await m_storage.write(SecureStorageKey::qovaPayUsername, credentials.email);
}

QCoro::Task<> QovaPayService::logout(std::optional<QString> email) {
    co_await m_storage.remove(SecureStorageKey::qovaPayUsername);
    co_await m_storage.remove(SecureStorageKey::qovaPayUserToken);
    if (email)
        co_await m_api.logoutUser(*email);
}

QCoro::Task<std::vector<QovaPayVendor>>
QovaPayService::getVendors(QString countryCode, bool giftCards, int page, bool prepaidCards, QString search) {
    co_return co_await m_api.getVendors(countryCode, giftCards, page, prepaidCards, search);
}

QCoro::Task<QString> QovaPayService::requiredToken() {
    const QString token = (co_await m_storage.read(SecureStorageKey::qovaPayUserToken)).value_or(QString());
    if (token.isEmpty())
        throw qovaPayUnauthorized();
    co_return token;
}

// The token guard is written out in each order call: a callable passed into an awaited helper is not safe
// with this compiler's coroutines.
QCoro::Task<QovaPayOrder> QovaPayService::createOrder(qint64 cardId, QString price, qint64 quantity,
                                                      bool confirmsNoVpn, bool confirmsVoidedRefund,
                                                      bool confirmsTermsAgreed) {
    std::exception_ptr rejected;
    try {
        const QString token = co_await requiredToken();
        const QString email = co_await storedEmail();
        co_return co_await m_api.createOrder(cardId, price, quantity, email, token, confirmsNoVpn,
                                             confirmsVoidedRefund, confirmsTermsAgreed);
    } catch (const QovaPayUnauthorizedException&) {
        rejected = std::current_exception();
    }
    // Only the local session: the service has already let it go.
    co_await logout();
    std::rethrow_exception(rejected);
}

QCoro::Task<QovaPayOrder> QovaPayService::findOrderById(QString orderId) {
    std::exception_ptr rejected;
    try {
        const QString token = co_await requiredToken();
        co_return co_await m_api.getOrderById(orderId, token);
    } catch (const QovaPayUnauthorizedException&) {
        rejected = std::current_exception();
    }
    co_await logout();
    std::rethrow_exception(rejected);
}

} // namespace qv
