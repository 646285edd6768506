#include "ui/new/charts/charts_module.h"

#include "ui/classic/routing/page_route.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/charts/charts_page.h"

namespace qv {

AppModule chartsModule() {
    AppModule module;
    module.name = "ui/new/charts";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        registerPage(registry, QStringLiteral("ChartsPage"),
                     [&registry](const std::any& arguments, QWidget* parent) {
                         const HomeServices services = route_args::as<HomeServices>(arguments);
                         return new newui::ChartsPage(registry.get<ChartsBloc>(), services, parent);
                     });
    };
    return module;
}

} // namespace qv
