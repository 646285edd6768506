#pragma once
// The first step of the gift-card sign-in: the user's e-mail, to which the service sends a code. Once
// the code is asked for, the code page opens; its acceptance closes this page with `true` for its opener.

#include "giftcards/qova_pay_auth_view_model.h"
#include "ui/classic/giftcards/page_texts.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>

#include <memory>

namespace qv {

namespace kit {
class BaseTextFormField;
class LoadingPrimaryButton;
} // namespace kit

class QovaPayWelcomePage : public kit::BasePage {
    Q_OBJECT
public:
    static constexpr const char* kEmailFieldName = "qova_pay_welcome_page_email_field";
    static constexpr const char* kLoginButtonName = "qova_pay_welcome_page_login_button";
    static constexpr const char* kFailureAlertName = "qova_pay_welcome_page_failure_alert";
    static constexpr const char* kFailureAlertButtonName = "qova_pay_welcome_page_failure_alert_button";

    explicit QovaPayWelcomePage(std::shared_ptr<QovaPayAuthViewModel> viewModel, QWidget* parent = nullptr);

protected:
    QString title() const override;
    void retranslate() override;
    QWidget* body() override;

private:
    void onLogin();
    void onStateChanged(const QovaPayUserVerificationState& state);
    static QCoro::Task<> openCodePage(QPointer<QovaPayWelcomePage> page, QString email);

    std::shared_ptr<QovaPayAuthViewModel> m_viewModel;
    kit::BaseTextFormField* m_email = nullptr;
    kit::LoadingPrimaryButton* m_button = nullptr;
    reactive::Disposer m_buttonAutorun;
    reactive::Disposer m_stateReaction;
    PageTexts m_texts;
};

} // namespace qv
