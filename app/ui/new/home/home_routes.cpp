#include "ui/new/home/home_routes.h"

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "auth/auth_service.h"
#include "dashboard/dashboard_view_model.h"
#include "settings/settings_store.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/home/new_dashboard.h"
#include "ui/new/home/new_home_page.h"
#include "ui/new/home/qova_features_page.h"
#include "ui/new/kit/bottom_sheet_service.h"

#include <qvreactive/reactive.h>

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

AppModule newHomeModule() {
    AppModule module;
    module.name = "ui/new/home";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // The one queue of request sheets, shown over the dashboard while it exists.
        if (!registry.isRegistered<newui::BottomSheetService>())
            registry.registerSingleton<newui::BottomSheetService>(
                std::make_shared<newui::BottomSheetService>());
        registerPage(registry, QStringLiteral("NewDashboard"),
                     [](const std::any& arguments, QWidget* parent) {
                         return new newui::NewDashboard(route_args::as<HomeServices>(arguments), parent);
                     });
        registerPage(registry, QStringLiteral("NewHomePage"), [](const std::any& arguments, QWidget* parent) {
            return new newui::NewHomePage(route_args::as<HomeServices>(arguments), parent);
        });
        // Reached through the registry only: no route names it.
        registerPage(registry, QStringLiteral("QovaFeaturesPage"), [&registry](const std::any&, QWidget* parent) {
            UrlOpener open;
            if (registry.isRegistered<LinkOpener>())
                open = registry.get<LinkOpener>()->open;
            return new newui::QovaFeaturesPage(registry.get<DashboardViewModel>(), std::move(open),
                                               newui::FeaturedSites::configured(), parent);
        });
    };
    return module;
}

namespace {

// The page of "/dashboard": the dashboard of the current wallet; while none is current yet (it is still
// being opened after the login) an empty page that builds the dashboard once one is.
class DashboardHolder : public QWidget {
public:
    DashboardHolder(ServiceRegistry& registry, const RouteTable& table, QWidget* parent)
        : QWidget(parent), m_registry(registry), m_table(table) {
        setObjectName(newui::NewDashboard::key());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        std::shared_ptr<AppStore> appStore = registry.get<AppStore>();
        if (appStore->wallet.get()) {
            build();
            return;
        }
        m_waiting = reactive::reaction([appStore] { return appStore->wallet.get() != nullptr; },
                                       [this](bool present) {
                                           if (present && !m_dashboard)
                                               QMetaObject::invokeMethod(
                                                   this, [this] { build(); }, Qt::QueuedConnection);
                                       });
    }
    ~DashboardHolder() override { m_waiting.dispose(); }

private:
    void build() {
        if (m_dashboard || !m_registry.get<AppStore>()->wallet.get())
            return;
        m_waiting.dispose();
        HomeServices services;
        services.registry = &m_registry;
        services.routes = &m_table;
        services.appStore = m_registry.get<AppStore>();
        services.settings = m_registry.get<SettingsStore>();
        services.auth = m_registry.get<AuthService>();
        try {
            // One view model for the whole dashboard, made fresh with each opening of the route.
            services.dashboard = m_registry.get<DashboardViewModel>();
            m_dashboard = buildRegisteredPage(m_registry, QStringLiteral("NewDashboard"), services,
                                              QStringLiteral("/dashboard"), this);
        } catch (...) {
            // A wallet the home cannot read goes to the error report; the window stays usable.
            ExceptionHandler::report(std::current_exception());
            m_dashboard = new QLabel(QStringLiteral("This wallet cannot be shown."), this);
            m_dashboard->setObjectName(QStringLiteral("new_dashboard_error"));
            static_cast<QLabel*>(m_dashboard)->setAlignment(Qt::AlignCenter);
        }
        layout()->addWidget(m_dashboard);
    }

    ServiceRegistry& m_registry;
    const RouteTable& m_table;
    QWidget* m_dashboard = nullptr;
    reactive::Disposer m_waiting;
};

} // namespace

std::vector<RouteEntry> newHomeRoutes() {
    const RouteMaker dashboard = [](const RouteSettings&, ServiceRegistry& registry,
                                    const RouteTable& table) {
        return handleRouteWithPlatformAwareness(
            [&registry, &table](QWidget* parent) { return new DashboardHolder(registry, table, parent); });
    };
    return {{QStringLiteral("/dashboard"), PageRouteKind::sliding,
             route_flags::named | route_flags::keepsArguments, dashboard}};
}

} // namespace qv
