#include "background_sync_runner.h"

#include "app_core/tor_utils.h"
#include "core_services/print_v.h"
#include "core_services/service_registry.h"
#include "dashboard/notification_permission.h"
#include "lifecycle/background_wallet_sync.h"
#include "lifecycle/wallet_list_view_model.h"
#include "lifecycle/wallet_loading_service.h"
#include "secrets/key_service.h"
#include "settings/settings_store.h"

#include <notifications/desktop_notifications.h>

#include <QCoroTimer>

#include <utility>

namespace qv {

namespace {

QCoro::Task<QString> storedPassword(QString name) {
    const auto keys = serviceRegistry().get<KeyService>();
    auto reading = keys->getWalletPassword(name);
    QString password = co_await std::move(reading);
    co_return password;
}

QCoro::Task<std::shared_ptr<WalletBase>> openInBackground(WalletType type, QString name) {
    const auto loading = serviceRegistry().get<WalletLoadingService>();
    auto reading = storedPassword(name);
    const QString password = co_await std::move(reading);
    // Given the stored password, a wallet that cannot be opened fails as it is: the recovery pass would
    // open another wallet in its place and make that one current.
    auto opening = loading->load(type, name, true, password);
    std::shared_ptr<WalletBase> wallet = co_await std::move(opening);
    co_return wallet;
}

QCoro::Task<> startBuiltinTor() {
    // Fails with TorStartTimeout at the Tor utilities' limit.
    auto starting = ensureTorStarted(nullptr);
    co_await std::move(starting);
}

QCoro::Task<> pause(std::chrono::milliseconds step) {
    co_await QCoro::sleepFor(step);
}

QCoro::Task<bool> askPermission(std::shared_ptr<NotificationPermission> permission) {
    auto asking = permission->request();
    const bool granted = co_await std::move(asking);
    co_return granted;
}

QCoro::Task<bool> showOnDesktop(std::shared_ptr<qvnotifications::DesktopNotifications> notifications,
                                QString title, QString body) {
    auto showing = notifications->show(title, body);
    const std::optional<quint32> id = co_await std::move(showing);
    if (!id)
        printV(QStringLiteral("No desktop notification service: ") + notifications->lastError());
    co_return id.has_value();
}

// The run over the services that start-up registered for the windowless start.
BackgroundSyncServices registryServices() {
    ServiceRegistry& registry = serviceRegistry();
    const auto settings = registry.get<SettingsStore>();
    const auto permission = std::make_shared<NotificationPermission>();
    const auto notifications = std::make_shared<qvnotifications::DesktopNotifications>();
    BackgroundSyncServices s;
    s.wallets = [list = registry.get<WalletListViewModel>()] { return list->wallets.values(); };
    s.open = openInBackground;
    s.currentNode = [settings](const WalletBase& wallet) {
        return std::make_shared<Node>(settings->getCurrentNode(wallet.type(), wallet.chainId()));
    };
    s.walletPassword = storedPassword;
    s.preferences = registry.get<qvprefs::Preferences>();
    s.builtinTor = [settings] { return settings->currentBuiltinTor.get(); };
    s.startTor = startBuiltinTor;
    s.requestPermission = [permission] { return askPermission(permission); };
    s.showNotification = [notifications](QString title, QString body) {
        return showOnDesktop(notifications, std::move(title), std::move(body));
    };
    s.wait = pause;
    s.log = [](const QString& text) { printV(text); };
    return s;
}

// Built when the run begins: the registry is filled by then.
class RegistryBackgroundSync final : public BackgroundSyncRunner {
public:
    QCoro::Task<> sync(StopRequest stop) override {
        BackgroundSync run(registryServices());
        auto syncing = run.sync(std::move(stop));
        co_await std::move(syncing);
    }
};

} // namespace

std::shared_ptr<BackgroundSyncRunner> backgroundSyncRunner() {
    return std::make_shared<RegistryBackgroundSync>();
}

} // namespace qv
