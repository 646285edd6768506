#include "ui/classic/auth/setup_pin_code_page.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/pin_code_widget.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"

#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <optional>

namespace qv {

void showAlert(QWidget* context, const QString& title, const QString& message,
               std::function<void()> afterClose, const QString& buttonKey) {
    showAlert(context, [title, message] { return kit::AlertTexts{title, message}; }, std::move(afterClose),
              buttonKey);
}

void showAlert(QWidget* context, kit::AlertTextsProvider texts, std::function<void()> afterClose,
               const QString& buttonKey) {
    const QString key = buttonKey.isEmpty() ? QStringLiteral("alert_ok_button_key") : buttonKey;
    // The button's word is the table's, so it follows a language change even when the rest came finished.
    kit::AlertTextsProvider withOk = [texts = std::move(texts)] {
        kit::AlertTexts shown = texts();
        shown.rightButton = S::current().ok();
        return shown;
    };
    kit::showPopUp(
        [=](QWidget* window) -> QDialog* {
            auto* alert = new kit::AlertWithOneAction(window, withOk, {}, false, key);
            QObject::connect(alert->findChild<QPushButton*>(key), &QPushButton::clicked, alert,
                             [alert, afterClose] {
                                 alert->accept();
                                 if (afterClose)
                                     afterClose();
                             });
            return alert;
        },
        context, false);
}

SetupPinCodePage::SetupPinCodePage(std::shared_ptr<SetupPinCodeViewModel> viewModel,
                                   SetupPinCodeSuccess onSuccess, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_onSuccess(std::move(onSuccess)) {
    setObjectName(QStringLiteral("setup_pin_code_page"));
}

QString SetupPinCodePage::title() const {
    return m_viewModel->isDuressPin() ? S::current().durres_PIN() : S::current().setup_pin();
}

QWidget* SetupPinCodePage::body() {
    m_pinCode = new PinCodeWidget([this](const QString& pin, PinCodeWidget&) { full(pin); },
                                  [this](const QString& pin) { ExceptionHandler::runGuarded(changed(pin)); },
                                  static_cast<int>(m_viewModel->pinCodeLength()), true,
                                  [this](int length) { lengthChanged(length); });
    return m_pinCode;
}

void SetupPinCodePage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_pinCode)
        return;
    const bool repeating = m_viewModel->isOriginalPinCodeFull() && !m_viewModel->isRepeatedPinCodeFull();
    m_pinCode->setTitle(repeating ? repeatTitle() : PinCodeWidget::defaultTitle());
}

void SetupPinCodePage::lengthChanged(int length) {
    // Both entries are gone: a switch during the repeat starts the set-up over, and the title says so.
    m_viewModel->setPinCodeLength(length);
    if (m_pinCode)
        m_pinCode->setTitle(PinCodeWidget::defaultTitle());
}

void SetupPinCodePage::resetAll() {
    m_viewModel->reset();
    if (!m_pinCode)
        return;
    m_pinCode->reset();
    // The keypad goes back to the length it started with; the length the user chose stays.
    if (m_pinCode->pinLength() != m_viewModel->pinCodeLength())
        m_pinCode->changePinLength(static_cast<int>(m_viewModel->pinCodeLength()));
}

QCoro::Task<> SetupPinCodePage::changed(QString pin) {
    QPointer<SetupPinCodePage> self(this);
    std::shared_ptr<SetupPinCodeViewModel> viewModel = m_viewModel;
    std::optional<QString> error;
    try {
        co_await viewModel->setPinCode(std::move(pin));
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error || !self)
        co_return;
    // The check answers after the keypad may have moved on to the repeat: start over once it is read.
    const QString reason = *error; // the check's own words stay as they came
    showAlert(self, [reason] { return kit::AlertTexts{S::current().durres_PIN(), reason}; }, [self] {
        if (self)
            self->resetAll();
    });
}

void SetupPinCodePage::full(const QString& pin) {
    if (m_viewModel->isOriginalPinCodeFull() && !m_viewModel->isRepeatedPinCodeFull()) {
        m_pinCode->setTitle(repeatTitle());
        m_pinCode->clear();
        return;
    }
    if (m_viewModel->isPinCodeCorrect()) {
        ExceptionHandler::runGuarded(store(pin));
        return;
    }
    QPointer<SetupPinCodePage> self(this);
    showAlert(this, [] { return kit::AlertTexts{S::current().setup_pin(), S::current().pin_is_incorrect()}; }, [self] {
        if (self)
            self->resetAll();
    });
}

QCoro::Task<> SetupPinCodePage::store(QString pin) {
    QPointer<SetupPinCodePage> self(this);
    std::shared_ptr<SetupPinCodeViewModel> viewModel = m_viewModel;
    const bool duress = viewModel->isDuressPin();
    // The page's title, read again on a language change.
    const auto pageTitle = [duress] { return duress ? S::current().durres_PIN() : S::current().setup_pin(); };
    std::optional<QString> error;
    try {
        co_await viewModel->setupPinCode();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (error) {
        const QString reason = *error; // the failure's own words stay as they came
        showAlert(self, [pageTitle, reason] {
            return kit::AlertTexts{pageTitle(), S::current().setup_pin_is_failed() + reason};
        });
        co_return;
    }
    QPointer<PinCodeWidget> keypad = m_pinCode;
    SetupPinCodeSuccess onSuccess = m_onSuccess;
    showAlert(
        self,
        [pageTitle, duress] {
            return kit::AlertTexts{pageTitle(), duress ? S::current().durres_PIN_set_up_successfully()
                                                       : S::current().setup_successful()};
        },
        [keypad, onSuccess, pin] {
            if (keypad && keypad->isVisible() && onSuccess)
                onSuccess(*keypad, pin);
            if (keypad)
                keypad->reset();
        },
        successButtonKey());
}

} // namespace qv
