#pragma once
// The page on which the user chooses a PIN of 4 or 6 digits, entered twice, or in its duress mode the
// duress PIN.

#include "auth/setup_pin_code_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_page.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace qv {

class PinCodeWidget;

// Receives the keypad and the PIN once the user confirmed the success alert.
using SetupPinCodeSuccess = std::function<void(PinCodeWidget& keypad, const QString& pin)>;

class SetupPinCodePage : public kit::BasePage {
    Q_OBJECT
public:
    static QString successButtonKey() { return QStringLiteral("setup_pin_code_success_button_key"); }
    static QString repeatTitle() { return S::current().enter_your_pin_again(); }

    SetupPinCodePage(std::shared_ptr<SetupPinCodeViewModel> viewModel, SetupPinCodeSuccess onSuccess,
                     QWidget* parent = nullptr);

    SetupPinCodeViewModel& viewModel() const { return *m_viewModel; }
    PinCodeWidget* pinCode() const { return m_pinCode; }

protected:
    QString title() const override;
    QWidget* body() override;
    void retranslate() override;

private:
    QCoro::Task<> changed(QString pin);
    void full(const QString& pin);
    QCoro::Task<> store(QString pin);
    void lengthChanged(int length);
    void resetAll();

    std::shared_ptr<SetupPinCodeViewModel> m_viewModel;
    SetupPinCodeSuccess m_onSuccess;
    PinCodeWidget* m_pinCode = nullptr;
};

// A one-button alert over the context's window whose button closes it and then runs afterClose.
void showAlert(QWidget* context, const QString& title, const QString& message,
               std::function<void()> afterClose = {}, const QString& buttonKey = {});
// The same with title and message from `texts`, asked again on every language change.
void showAlert(QWidget* context, kit::AlertTextsProvider texts, std::function<void()> afterClose = {},
               const QString& buttonKey = {});

} // namespace qv
