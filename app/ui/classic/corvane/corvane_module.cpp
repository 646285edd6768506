#include "ui/classic/corvane/corvane_module.h"

#include "core/link_opener.h"
#include "dashboard/dashboard_view_model.h"
#include "settings/settings_store.h"
#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/kvn_swap_page.h"
#include "ui/classic/routing/page_route.h"
#include "ui/classic/routing/registered_page.h"

namespace qv {

void registerCorvanePages(ServiceRegistry& registry) {
    ServiceRegistry* held = &registry;
    registerPage(registry, QStringLiteral("CorvaneEntry"),
                 [held](const std::any& arguments, QWidget* parent) {
                     const auto* model = std::any_cast<std::shared_ptr<DashboardViewModel>>(&arguments);
                     if (!model || !*model)
                         throw RouteArgumentError("the Corvane entry takes the dashboard's view model");
                     CorvaneEntryServices services;
                     services.registry = held;
                     // The window's browser, registered after the pages: read when the card is built.
                     if (held->isRegistered<LinkOpener>())
                         services.opener = *held->get<LinkOpener>();
                     return new CorvaneEntry(*model, std::move(services), parent);
                 });
}

AppModule corvaneModule() {
    AppModule module;
    module.name = "ui/classic/corvane";
    module.registerServices = [](RegistrySetup& setup) { registerCorvanePages(setup.registry()); };
    return module;
}

} // namespace qv
