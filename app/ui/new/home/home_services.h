#pragma once
// What the home screen's widgets share: the registry that builds the pages they open, the route table of
// the sheets' own navigators, the view model of the current wallet, and where delays run.

#include "dashboard/accounts/account_list_item.h"
#include "ui/classic/kit/alerts.h"

#include <qvreactive/scheduler.h>

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

class AppStore;
class AuthService;
class DashboardViewModel;
class RouteTable;
class ServiceRegistry;
class SettingsStore;

struct HomeServices {
    ServiceRegistry* registry = nullptr;
    const RouteTable* routes = nullptr;
    std::shared_ptr<DashboardViewModel> dashboard;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AuthService> auth;
    // None: the thread's default scheduler, else Qt's timers.
    reactive::Scheduler* scheduler = nullptr;
};

// The account pages come from a module above the home; these are what it registers for the home to find
// (the registry's named "AccountsPromo" page is built with AccountsPromoArguments).
struct AccountsPromoArguments {
    std::shared_ptr<SettingsStore> settings;
    QString walletTypeName;
    // The gate for managing accounts, and what opens the accounts page once the education was seen.
    std::function<bool()> checkReadyToManage;
    std::function<void()> openAccounts;
};

// Shows the card customiser over the context and answers, once its saves are done, whether the card was
// archived.
struct CardCustomizerLauncher {
    std::function<QCoro::Task<bool>(QWidget* context, std::shared_ptr<DashboardViewModel> dashboard,
                                    std::optional<AccountListItem> account, bool lightningMode)>
        show;
};

namespace newui {

// A one-shot delay that can be cancelled; its task never runs after the delay object is gone.
class OneShotDelay {
public:
    explicit OneShotDelay(reactive::Scheduler* scheduler = nullptr);
    ~OneShotDelay();
    OneShotDelay(const OneShotDelay&) = delete;
    OneShotDelay& operator=(const OneShotDelay&) = delete;

    // Replaces a pending task.
    void start(std::chrono::milliseconds delay, std::function<void()> task);
    void cancel();
    bool isPending() const { return m_pending; }

private:
    reactive::Scheduler* m_scheduler;
    std::unique_ptr<reactive::Scheduler> m_own;
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
    bool m_pending = false;
};

// Opens the page registered under `typeName` as the first page of a sheet with its own navigator over
// the context's window; while nobody registered it the sheet shows the no-route page of `route`.
// `onClosed` runs once the sheet has closed; `barrier` is laid over the pushed-back window (invalid:
// the kit's veil). Whether a sheet opened.
bool openPageInSheet(QWidget* context, const HomeServices& services, const QString& typeName,
                     std::any arguments, const std::optional<QString>& route,
                     std::function<void()> onClosed = {}, const QColor& barrier = {});
// The black barriers the home's sheets push the dashboard back with.
inline QColor blackBarrier(int alpha) {
    return QColor(0, 0, 0, alpha);
}
// Pushes the registered page (or the no-route page of `route`) as a full page on the context's
// navigator; `onPopped` runs when it goes. Whether there was a navigator.
bool pushRegisteredPage(QWidget* context, const HomeServices& services, const QString& typeName,
                        std::any arguments, const std::optional<QString>& route,
                        std::function<void()> onPopped = {});
// A one-button alert over the context's window: its title and content from `texts` and "OK", now and on
// every language change.
void showHomeAlert(QWidget* context, kit::AlertTextsProvider texts);

} // namespace newui
} // namespace qv
