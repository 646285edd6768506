#pragma once
// "/background_sync": whether the background run is scheduled, how often, and whether it announces new
// payments; every row shows the dashboard view model's value and writes through its actions. The first two
// rows show only once the platform's scheduler answers: without one (as on this desktop) they could do
// nothing.

#include "l10n/texts.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

class QDialog;

namespace qv {

class DashboardViewModel;
class SettingsPickerCellBase;
class SettingsSwitcherCell;

class BackgroundSyncPage : public kit::BasePage {
    Q_OBJECT
public:
    static QString deniedAlertKey() { return QStringLiteral("background_sync_permission_alert"); }
    static QString deniedAlertOkKey() { return QStringLiteral("background_sync_permission_alert_ok"); }

    explicit BackgroundSyncPage(std::shared_ptr<DashboardViewModel> viewModel, QWidget* parent = nullptr);

    SettingsSwitcherCell* enabledCell() const { return m_enabled; }
    SettingsPickerCellBase* modeCell() const { return m_mode; }
    SettingsSwitcherCell* notificationsCell() const { return m_notifications; }

protected:
    QString title() const override { return S::current().background_sync(); }
    QWidget* body() override;
    void retranslate() override;

private:
    QCoro::Task<> showSchedulingIfAvailable();
    QCoro::Task<> setNotifications(bool value);
    QPointer<QDialog> showPermissionDenied();

    std::shared_ptr<DashboardViewModel> m_viewModel;
    SettingsSwitcherCell* m_enabled = nullptr;
    SettingsPickerCellBase* m_mode = nullptr;
    std::function<void()> m_showMode;
    SettingsSwitcherCell* m_notifications = nullptr;
    reactive::Disposer m_autorun;
};

} // namespace qv
