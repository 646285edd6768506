#pragma once
// The state behind the gift-card sign-in pages: the e-mail that asks the service for a code, the code the
// user types, and how far each request has come. Every code-check failure reads the same to the user.

#include "giftcards/qova_pay_service.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

struct QovaPayUserVerificationState {
    enum class Kind {
        initial, // QovaPayUserVerificationStateInitial
        loading, // QovaPayUserVerificationStateLoading
        success, // QovaPayUserVerificationStateSuccess
        failure  // QovaPayUserVerificationStateFailure: the failure's text
    };
    Kind kind = Kind::initial;
    QString error;

    static QovaPayUserVerificationState initial() { return {}; }
    static QovaPayUserVerificationState loading() { return {Kind::loading, {}}; }
    static QovaPayUserVerificationState success() { return {Kind::success, {}}; }
    static QovaPayUserVerificationState failure(QString error) { return {Kind::failure, std::move(error)}; }
    bool operator==(const QovaPayUserVerificationState&) const = default;
};

struct QovaPayOtpState {
    enum class Kind {
        sendDisabled, // QovaPayOtpSendDisabled
        sendEnabled,  // QovaPayOtpSendEnabled
        validating,   // QovaPayOtpValidating
        success,      // QovaPayOtpSuccess
        failure       // QovaPayOtpFailure: the error text
    };
    Kind kind = Kind::sendDisabled;
    QString error;

    static QovaPayOtpState sendDisabled() { return {}; }
    static QovaPayOtpState sendEnabled() { return {Kind::sendEnabled, {}}; }
    static QovaPayOtpState validating() { return {Kind::validating, {}}; }
    static QovaPayOtpState success() { return {Kind::success, {}}; }
    static QovaPayOtpState failure(QString error) { return {Kind::failure, std::move(error)}; }
    bool operator==(const QovaPayOtpState&) const = default;
};

class QovaPayAuthViewModel {
public:
    // What every failed code check shows, whatever its cause.
    static const QString kInvalidOtp;
    static const QString kInvalidEmail;
    // The shortest code that may be sent.
    static constexpr int kOtpLength = 6;

    explicit QovaPayAuthViewModel(std::shared_ptr<QovaPayService> service);

    reactive::Observable<QovaPayUserVerificationState> userVerificationState{
        QovaPayUserVerificationState::initial()};
    reactive::Observable<QovaPayOtpState> otpState{QovaPayOtpState::sendDisabled()};
    reactive::Observable<QString> email{QString()};
    reactive::Observable<QString> otp{QString()};

    // Asks the service to send a code to the e-mail; the outcome lands in userVerificationState.
    QCoro::Task<> logIn(QString email);
    // Checks the code; the outcome lands in otpState.
    QCoro::Task<> verifyEmail(QString code);
    // The code field's every change: a code of kOtpLength characters or more may be sent. It also ends a
    // failure or a check in progress, as the user is typing a new code.
    void otpChanged(const QString& text);

    // The e-mail field's check: the error text, none for an address that may be sent.
    static std::optional<QString> validateEmail(const QString& text);

private:
    std::shared_ptr<QovaPayService> m_service;
};

} // namespace qv
