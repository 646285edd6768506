#pragma once
// The second step of the gift-card sign-in: the code the service sent to the e-mail. An accepted code
// closes the page with `true`; a refused one says so in an alert and the user types again.

#include "giftcards/qova_pay_auth_view_model.h"
#include "ui/classic/giftcards/page_texts.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QString>

#include <memory>

namespace qv {

namespace kit {
class BaseTextFormField;
class LoadingPrimaryButton;
} // namespace kit

class QovaPayVerifyOtpPage : public kit::BasePage {
    Q_OBJECT
public:
    static constexpr const char* kCodeFieldName = "qova_pay_verify_otp_page_code_field";
    static constexpr const char* kContinueButtonName = "qova_pay_verify_otp_page_continue_button";
    static constexpr const char* kResendButtonName = "qova_pay_verify_otp_page_resend_button";
    static constexpr const char* kFailureAlertName = "qova_pay_verify_otp_page_failure_alert";
    static constexpr const char* kFailureAlertButtonName = "qova_pay_verify_otp_page_failure_alert_button";

    // `email` is the address the code was sent to, for asking again.
    QovaPayVerifyOtpPage(std::shared_ptr<QovaPayAuthViewModel> viewModel, QString email,
                         QWidget* parent = nullptr);

protected:
    QString title() const override;
    void retranslate() override;
    QWidget* body() override;

private:
    void onVerify();
    void onStateChanged(const QovaPayOtpState& state);

    std::shared_ptr<QovaPayAuthViewModel> m_viewModel;
    QString m_email;
    kit::BaseTextFormField* m_code = nullptr;
    kit::LoadingPrimaryButton* m_button = nullptr;
    reactive::Disposer m_buttonAutorun;
    reactive::Disposer m_stateReaction;
    PageTexts m_texts;
};

} // namespace qv
