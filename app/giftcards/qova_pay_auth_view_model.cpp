#include "giftcards/qova_pay_auth_view_model.h"

#include <QRegularExpression>

#include <exception>

namespace qv {

const QString QovaPayAuthViewModel::kInvalidOtp = QStringLiteral("Invalid OTP. Try again");
const QString QovaPayAuthViewModel::kInvalidEmail = QStringLiteral("Invalid email address");

QovaPayAuthViewModel::QovaPayAuthViewModel(std::shared_ptr<QovaPayService> service)
    : m_service(std::move(service)) {}

QCoro::Task<> QovaPayAuthViewModel::logIn(QString email) {
    userVerificationState.set(QovaPayUserVerificationState::loading());
    std::optional<QString> failure;
    try {
        co_await m_service->logIn(std::move(email));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    userVerificationState.set(failure ? QovaPayUserVerificationState::failure(*failure)
                                      : QovaPayUserVerificationState::success());
}

QCoro::Task<> QovaPayAuthViewModel::verifyEmail(QString code) {
    otpState.set(QovaPayOtpState::validating());
    bool accepted = true;
    try {
        co_await m_service->verifyEmail(std::move(code));
    } catch (...) {
        // A wrong code, a lost connection or no sign-in asked for: the user can only try again.
        accepted = false;
    }
    otpState.set(accepted ? QovaPayOtpState::success() : QovaPayOtpState::failure(kInvalidOtp));
}

void QovaPayAuthViewModel::otpChanged(const QString& text) {
    reactive::runInAction([&] {
        otp.set(text);
        otpState.set(text.size() >= kOtpLength ? QovaPayOtpState::sendEnabled()
                                               : QovaPayOtpState::sendDisabled());
    });
}

std::optional<QString> QovaPayAuthViewModel::validateEmail(const QString& text) {
    // Anchored at the start only, and the dot is any character: the service judges the rest.
    static const QRegularExpression pattern(QStringLiteral("^[^@]+@[^@]+.[^@]+"));
    if (text.isEmpty() || !pattern.match(text).hasMatch())
        return kInvalidEmail;
    return std::nullopt;
}

} // namespace qv
