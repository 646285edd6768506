#include "ui/classic/settings/connection_pages_module.h"

#include "app_core/app_store.h"
#include "app_core/connection_sync_view_model.h"
#include "app_core/node_switching_service.h"
#include "app_core/tor_utils.h"
#include "core/state_error.h"
#include "core_services/qova_tor_instance.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/fullscreen_dialog.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/settings/background_sync_page.h"
#include "ui/classic/settings/connection_sync_page.h"
#include "ui/classic/settings/domain_lookups_page.h"

#include <QPushButton>

namespace qv {

namespace {

void showNotice(QObject* context, const QString& title, const QString& text) {
    // The view model hands its Tor notice over finished in English; both texts have keys, so that notice
    // follows a language change. Any other notice stays as given.
    const bool tor = title == ConnectionSyncViewModel::torNoticeTitle() &&
                     text == ConnectionSyncViewModel::torNoticeText();
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            const QString okKey = QStringLiteral("tor_notice_ok_button");
            auto* alert = new kit::AlertWithOneAction(
                window,
                [tor, title, text] {
                    const S& s = S::current();
                    return kit::AlertTexts{tor ? s.tor_connection() : title, tor ? s.tor_experimental() : text,
                                           {}, s.ok()};
                },
                {}, true, okKey);
            alert->setObjectName(QStringLiteral("tor_notice_alert"));
            if (auto* ok = alert->findChild<QPushButton*>(okKey))
                QObject::connect(ok, &QPushButton::clicked, alert, &QDialog::accept);
            return alert;
        },
        qobject_cast<QWidget*>(context));
}

// The built-in Tor can run: the instance exists and is not the placeholder of a machine without Tor.
bool torAvailable() {
    const QovaTorInstancePtr tor = sharedTorInstance();
    return tor && !dynamic_cast<const QovaTorDisabled*>(tor.get());
}

} // namespace

void installFullscreenProgressDialog() {
    FullscreenDialogHook hook;
    hook.open = [](QObject* context) -> QObject* {
        return kit::FullscreenProgressDialog::open(qobject_cast<QWidget*>(context));
    };
    hook.close = [](QObject* dialog) {
        if (auto* shown = qobject_cast<kit::FullscreenProgressDialog*>(dialog))
            shown->close();
    };
    setFullscreenDialogHook(std::move(hook));
}

AppModule connectionPagesModule() {
    AppModule module;
    module.name = "ui/classic/settings/connections";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        installFullscreenProgressDialog();
        registry.registerFactory<ConnectionSyncViewModel>([&registry] {
            const std::shared_ptr<WalletBase> wallet = registry.get<AppStore>()->wallet.get();
            if (!wallet)
                throw StateError(QStringLiteral("The connection settings need a current wallet"));
            std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
            ConnectionSyncEnvironment env;
            env.showNotice = showNotice;
            return keepingAlive(new ConnectionSyncViewModel(*settings, wallet, env), settings);
        });
        registry.registerLazySingleton<NodeSwitchingService>(
            [&registry] { return std::make_shared<NodeSwitchingService>(registry.get<AppStore>()); });
    };
    return module;
}

std::vector<RouteEntry> connectionPageRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker connections = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<ConnectionSyncViewModel> vm = registry.get<ConnectionSyncViewModel>();
        ConnectionSyncPage::Options options;
        options.torAvailable = torAvailable();
        options.languageCode = registry.get<SettingsStore>()->languageCode.get();
        return handleRouteWithPlatformAwareness(
            [vm, options](QWidget* parent) { return new ConnectionSyncPage(vm, options, parent); });
    };
    const RouteMaker lookups = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<ConnectionSyncViewModel> vm = registry.get<ConnectionSyncViewModel>();
        return handleRouteWithPlatformAwareness(
            [vm](QWidget* parent) { return new DomainLookupsPage(vm, parent); });
    };
    const RouteMaker background = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<DashboardViewModel> vm = registry.get<DashboardViewModel>();
        return handleRouteWithPlatformAwareness(
            [vm](QWidget* parent) { return new BackgroundSyncPage(vm, parent); });
    };
    return {
        {QStringLiteral("/connection_sync_page"), K::standard, F::atCreation, connections},
        {QStringLiteral("/domain_lookups_page"), K::standard, F::fullscreen | F::atCreation, lookups},
        {QStringLiteral("/background_sync"), K::standard, F::none, background},
    };
}

} // namespace qv
