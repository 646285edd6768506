#include "ui/classic/settings/background_sync_page.h"

#include "app_core/exception_handler.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "settings/settings_enums.h"
#include "settings/settings_store.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/settings/settings_cells.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QString permissionDeniedText() {
    return S::current().notification_permission_denied();
}

// A mode as the picker row holds it: shown by its name.
struct SyncModeChoice {
    const SyncMode* mode = nullptr;
    QString toString() const { return mode ? mode->name() : QString(); }
    bool operator==(const SyncModeChoice&) const = default;
};

QList<SyncModeChoice> modeChoices() {
    QList<SyncModeChoice> choices;
    for (const SyncMode* mode : SyncMode::all())
        choices << SyncModeChoice{mode};
    return choices;
}

SyncModeChoice currentMode(const DashboardViewModel& vm) {
    return SyncModeChoice{vm.settingsStore()->currentSyncMode.get()};
}

} // namespace

BackgroundSyncPage::BackgroundSyncPage(std::shared_ptr<DashboardViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("background_sync_page"));
}

QWidget* BackgroundSyncPage::body() {
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const std::shared_ptr<DashboardViewModel> vm = m_viewModel;
    const QPointer<BackgroundSyncPage> self(this);

    m_enabled = new SettingsSwitcherCell(
        S::current().background_sync(),
        reactive::untracked([&] { return vm->backgroundSyncEnabled.get(); }),
        [vm](QWidget*, bool value) {
            // A scheduler's failure reaches the error handler; the switch then stays where it was.
            ExceptionHandler::runGuarded(value ? vm->enableBackgroundSync() : vm->disableBackgroundSync());
        },
        {}, column);
    m_enabled->setObjectName(QStringLiteral("background_sync_enabled"));
    layout->addWidget(m_enabled);

    auto* mode = new SettingsPickerCell<SyncModeChoice>(
        S::current().background_sync_mode(), modeChoices(),
        reactive::untracked([&] { return currentMode(*vm); }),
        [vm](const SyncModeChoice& choice) { ExceptionHandler::runGuarded(vm->setSyncMode(*choice.mode)); },
        {}, column);
    m_mode = mode;
    m_showMode = [mode, vm] { mode->setSelectedItem(currentMode(*vm)); };
    m_mode->setObjectName(QStringLiteral("background_sync_mode"));
    layout->addWidget(m_mode);

    m_notifications = new SettingsSwitcherCell(
        S::current().new_transactions_notifications(),
        reactive::untracked([&] { return vm->backgroundSyncNotificationsEnabled.get(); }),
        [self](QWidget*, bool value) {
            if (self)
                ExceptionHandler::runGuarded(self->setNotifications(value));
        },
        {}, column);
    m_notifications->setObjectName(QStringLiteral("background_sync_notifications"));
    layout->addWidget(m_notifications);
    layout->addStretch(1);

    m_enabled->hide();
    m_mode->hide();
    ExceptionHandler::runGuarded(showSchedulingIfAvailable());

    // Each row follows its value, also when it changes elsewhere.
    m_autorun = reactive::autorun([this] {
        m_enabled->setValue(m_viewModel->backgroundSyncEnabled.get());
        m_showMode();
        m_notifications->setValue(m_viewModel->backgroundSyncNotificationsEnabled.get());
    });
    return column;
}

void BackgroundSyncPage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_enabled)
        return;
    m_enabled->setTitle(S::current().background_sync());
    m_mode->setTitle(S::current().background_sync_mode());
    m_notifications->setTitle(S::current().new_transactions_notifications());
}

QCoro::Task<> BackgroundSyncPage::showSchedulingIfAvailable() {
    const QPointer<BackgroundSyncPage> self(this);
    const std::shared_ptr<SyncDaemon> daemon = m_viewModel->services().syncDaemon;
    if (!daemon)
        co_return;
    QCoro::Task<bool> asking = daemon->hasNativeSide();
    const bool available = co_await std::move(asking);
    if (available && self) {
        self->m_enabled->show();
        self->m_mode->show();
    }
}

QCoro::Task<> BackgroundSyncPage::setNotifications(bool value) {
    const QPointer<BackgroundSyncPage> self(this);
    const std::shared_ptr<DashboardViewModel> vm = m_viewModel;
    bool failed = false;
    try {
        QCoro::Task<> setting = vm->setBackgroundSyncNotificationsEnabled(value);
        co_await std::move(setting);
    } catch (...) {
        // A refused permission leaves the value as it was: the switch keeps showing it.
        failed = true;
    }
    if (failed && self)
        self->showPermissionDenied();
}

QPointer<QDialog> BackgroundSyncPage::showPermissionDenied() {
    return kit::showPopUp(
        [](QWidget* window) -> QDialog* {
            auto* alert = new kit::AlertWithOneAction(
                window,
                [] {
                    return kit::AlertTexts{
                        S::current().error(), permissionDeniedText(), {}, S::current().ok()};
                },
                {}, true, deniedAlertOkKey());
            alert->setObjectName(deniedAlertKey());
            if (auto* ok = alert->findChild<QPushButton*>(deniedAlertOkKey()))
                QObject::connect(ok, &QPushButton::clicked, alert, &QDialog::accept);
            return alert;
        },
        this);
}

} // namespace qv
