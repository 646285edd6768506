#pragma once
// "/security_and_backup_page" and "/security_and_backup_duress_pin": biometric unlock, the duress PIN,
// how long the application stays unlocked, the PIN and the two-factor set-up. Every action but the
// timeout is guarded by the authentication service (the PIN, then a TOTP code where asked).

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>

class QDialog;

namespace qv {

class AuthService;
class ObservedSections;
class SecuritySettingsViewModel;
namespace kit {
class PickerView;
}

class SecurityBackupPage : public QWidget {
    Q_OBJECT
public:
    static QString duressNoticeKey() { return QStringLiteral("security_backup_page_duress_notice"); }
    static QString duressNoticeOkKey() { return QStringLiteral("security_backup_page_duress_notice_ok"); }
    static QString duressConfirmKey() { return QStringLiteral("security_backup_page_duress_confirm"); }
    static QString duressConfirmNoKey() { return QStringLiteral("security_backup_page_duress_confirm_no"); }
    static QString duressConfirmYesKey() { return QStringLiteral("security_backup_page_duress_confirm_yes"); }

    SecurityBackupPage(std::shared_ptr<SecuritySettingsViewModel> viewModel,
                       std::shared_ptr<AuthService> authService, QWidget* parent = nullptr);
    ObservedSections* rows() const { return m_rows; }

    // What each row does on a change or a press.
    void biometricsChanged(bool value);
    void duressPinChanged(bool value);
    kit::PickerView* openTimeoutPicker();
    void changePin();
    void openTwoFactor();

private:
    QCoro::Task<> enableBiometrics(bool authenticated);
    QCoro::Task<> duressAuthenticated(bool value);
    QPointer<QDialog> showDuressNotice();
    QPointer<QDialog> showDuressConfirmation();
    // authenticateAction of the service from this page; a result action replaces the route's push.
    void guarded(const QString& route, std::any arguments, std::function<void(bool)> onResult);

    std::shared_ptr<SecuritySettingsViewModel> m_viewModel;
    std::shared_ptr<AuthService> m_authService;
    ObservedSections* m_rows;
};

} // namespace qv
