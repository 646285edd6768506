#include "ui/classic/settings/security_backup_page.h"

#include "app_core/exception_handler.h"
#include "auth/auth_navigation.h"
#include "auth/auth_service.h"
#include "auth/security_settings_view_model.h"
#include "l10n/texts.h"
#include "settings/settings_enums.h"
#include "ui/classic/auth/page_auth_navigator.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/auth/pin_code_widget.h"
#include "ui/classic/auth/setup_pin_code_page.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/settings/settings_page_parts.h"

#include <QVBoxLayout>

namespace qv {

namespace {

QCoro::Task<> guardedAction(std::shared_ptr<PageAuthNavigator> context, std::shared_ptr<AuthService> auth,
                            bool twoFactor, std::optional<QString> route, std::any arguments,
                            std::function<void(bool)> onResult) {
    co_await auth->authenticateAction(*context, twoFactor, std::move(route), std::move(arguments),
                                      std::move(onResult));
}

const QList<PinCodeRequiredDuration>& durations() {
    static const QList<PinCodeRequiredDuration> all{
        PinCodeRequiredDuration::always, PinCodeRequiredDuration::tenMinutes,
        PinCodeRequiredDuration::halfHour, PinCodeRequiredDuration::fortyFiveMinutes,
        PinCodeRequiredDuration::oneHour};
    return all;
}

QString duressRoute() {
    return QStringLiteral("/security_and_backup_duress_pin");
}

QString setupDuressRoute() {
    return QStringLiteral("/setup_duress_pin");
}

// The time-out's label from the text table: "Always", or its minutes.
QString durationText(PinCodeRequiredDuration duration) {
    if (duration == PinCodeRequiredDuration::always)
        return S::current().always();
    return S::current().minutes_to_pin_code(QString::number(pinCodeRequiredDurationMinutes(duration)));
}

} // namespace

SecurityBackupPage::SecurityBackupPage(std::shared_ptr<SecuritySettingsViewModel> viewModel,
                                       std::shared_ptr<AuthService> authService, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_authService(std::move(authService)) {
    setObjectName(QStringLiteral("security_backup_page"));
    SecuritySettingsViewModel* vm = m_viewModel.get();
    const QPointer<SecurityBackupPage> self(this);
    m_rows = new ObservedSections([vm, self] {
        QList<kit::ListItem> rows;
        kit::ListItemToggle biometrics;
        biometrics.key = QStringLiteral("security_backup_page_allow_biometrics_button_key");
        biometrics.label = S::current().settings_allow_biometrical_authentication();
        biometrics.value = vm->allowBiometricalAuthentication.get();
        biometrics.onChanged = [self](bool v) {
            if (self)
                self->biometricsChanged(v);
        };
        rows << biometrics;
        kit::ListItemToggle duress;
        duress.key = QStringLiteral("security_backup_page_duress_pin_button_key");
        duress.label = S::current().durres_PIN();
        duress.value = vm->enableDuressPin.get();
        duress.onChanged = [self](bool v) {
            if (self)
                self->duressPinChanged(v);
        };
        rows << duress;
        kit::ListItemSelector timeout;
        timeout.key = QStringLiteral("security_backup_page_require_pin_after_button_key");
        timeout.label = S::current().require_pin_after();
        timeout.values = {durationText(vm->pinCodeRequiredDuration.get())};
        timeout.onTap = [self] {
            if (self)
                self->openTimeoutPicker();
        };
        rows << timeout;
        kit::ListItemRegularRow changePin;
        changePin.key = QStringLiteral("security_backup_page_change_pin_button_key");
        changePin.label = S::current().settings_change_pin();
        changePin.onTap = [self] {
            if (self)
                self->changePin();
        };
        rows << changePin;
        kit::ListItemRegularRow twoFactor;
        twoFactor.key = QStringLiteral("security_backup_page_totp_2fa_button_key");
        twoFactor.label =
            vm->useTotp2FA.get() ? S::current().modify_2fa() : S::current().setup_2fa();
        twoFactor.onTap = [self] {
            if (self)
                self->openTwoFactor();
        };
        rows << twoFactor;
        return kit::NewListSections::Sections{{QString(), rows}};
    });
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    column->addStretch();
    frameSettingsPage(this, body, {},
                      SettingsFrameHeader{QStringLiteral("assets/new-ui/settings_row_icons/security.svg"),
                                          [] { return S::current().security(); },
                                          [] { return S::current().privacy_and_security_desc(); }});
}

void SecurityBackupPage::guarded(const QString& route, std::any arguments,
                                 std::function<void(bool)> onResult) {
    if (!m_authService || !navigatorOf(this))
        return;
    const bool twoFactor = m_viewModel->shouldRequireTOTP2FAForAllSecurityAndBackupSettings.get();
    std::optional<QString> given;
    if (!route.isEmpty())
        given = route;
    ExceptionHandler::runGuarded(guardedAction(std::make_shared<PageAuthNavigator>(this), m_authService,
                                               twoFactor, given, std::move(arguments), std::move(onResult)));
}

void SecurityBackupPage::biometricsChanged(bool value) {
    if (!value) {
        m_viewModel->setAllowBiometricalAuthentication(false);
        return;
    }
    const QPointer<SecurityBackupPage> self(this);
    guarded({}, {}, [self](bool authenticated) {
        if (self)
            ExceptionHandler::runGuarded(self->enableBiometrics(authenticated));
    });
}

QCoro::Task<> SecurityBackupPage::enableBiometrics(bool authenticated) {
    std::shared_ptr<SecuritySettingsViewModel> vm = m_viewModel;
    if (!authenticated) {
        vm->setAllowBiometricalAuthentication(false);
        co_return;
    }
    QCoro::Task<bool> check = vm->biometricAuthenticated();
    const bool passed = co_await std::move(check);
    if (passed)
        vm->setAllowBiometricalAuthentication(true);
}

void SecurityBackupPage::duressPinChanged(bool value) {
    const QPointer<SecurityBackupPage> self(this);
    guarded(duressRoute(), {}, [self, value](bool authenticated) {
        if (self && authenticated)
            ExceptionHandler::runGuarded(self->duressAuthenticated(value));
    });
}

QCoro::Task<> SecurityBackupPage::duressAuthenticated(bool value) {
    std::shared_ptr<SecuritySettingsViewModel> vm = m_viewModel;
    const QPointer<SecurityBackupPage> self(this);
    if (!value) {
        vm->setEnableDuressPin(false);
        QCoro::Task<> clearing = vm->clearDuressPin();
        co_await std::move(clearing);
        co_return;
    }
    QCoro::Task<bool> notice = kit::dialogAccepted(showDuressNotice());
    if (!co_await std::move(notice) || !self)
        co_return;
    QCoro::Task<bool> confirmation = kit::dialogAccepted(self->showDuressConfirmation());
    if (!co_await std::move(confirmation) || !self)
        co_return;
    SetupPinCodeSuccess stored = [vm](PinCodeWidget& keypad, const QString&) {
        popPageOf(&keypad);
        vm->setEnableDuressPin(true);
    };
    pushFrom(self, setupDuressRoute(), stored);
}

QPointer<QDialog> SecurityBackupPage::showDuressNotice() {
    return kit::showPopUp(
        [](QWidget* window) -> QDialog* {
            auto holder = std::make_shared<QPointer<QDialog>>();
            // "Notice" has no key.
            auto* alert = new kit::AlertWithOneAction(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{QStringLiteral("Notice"), s.duress_pin_description(), {}, s.ok()};
                },
                [holder] {
                    if (*holder)
                        (*holder)->accept();
                },
                true, duressNoticeOkKey());
            alert->setObjectName(duressNoticeKey());
            *holder = alert;
            return alert;
        },
        this);
}

QPointer<QDialog> SecurityBackupPage::showDuressConfirmation() {
    return kit::showPopUp(
        [](QWidget* window) -> QDialog* {
            auto holder = std::make_shared<QPointer<QDialog>>();
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = duressConfirmNoKey();
            options.alertRightActionButtonKey = duressConfirmYesKey();
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.confirm(), s.did_you_back_up_seeds(), s.no(), s.yes()};
                },
                [holder] {
                    if (*holder)
                        (*holder)->reject();
                },
                [holder] {
                    if (*holder)
                        (*holder)->accept();
                },
                options);
            alert->setObjectName(duressConfirmKey());
            *holder = alert;
            return alert;
        },
        this);
}

kit::PickerView* SecurityBackupPage::openTimeoutPicker() {
    SecuritySettingsViewModel* vm = m_viewModel.get();
    SettingsPickerRequest request;
    for (PinCodeRequiredDuration duration : durations())
        request.texts << durationText(duration);
    request.options.selectedAtIndex =
        static_cast<int>(durations().indexOf(vm->pinCodeRequiredDuration.get()));
    request.options.isSeparated = false;
    request.onSelected = [vm](int index) { vm->setPinCodeRequiredDuration(durations()[index]); };
    return showSettingsPicker(this, std::move(request));
}

void SecurityBackupPage::changePin() {
    SetupPinCodeSuccess stored = [](PinCodeWidget& keypad, const QString&) { popPageOf(&keypad); };
    guarded(QStringLiteral("/setup_pin_code"), stored, {});
}

void SecurityBackupPage::openTwoFactor() {
    guarded(m_viewModel->useTotp2FA.get() ? QStringLiteral("/modify_2fa_page")
                                          : QStringLiteral("/setup_2fa_info_page"),
            {}, {});
}

} // namespace qv
