#include "ui/classic/routing/registered_page.h"

#include "ui/classic/routing/route_table.h"

#include <memory>

namespace qv {

void registerPage(ServiceRegistry& registry, const QString& typeName, RegisteredPage::Builder build) {
    registry.registerSingleton(std::make_shared<RegisteredPage>(RegisteredPage{std::move(build)}), typeName);
}

bool hasRegisteredPage(const ServiceRegistry& registry, const QString& typeName) {
    return registry.isRegistered<RegisteredPage>(typeName);
}

QWidget* buildRegisteredPage(ServiceRegistry& registry, const QString& typeName, const std::any& arguments,
                             const std::optional<QString>& route, QWidget* parent) {
    if (!hasRegisteredPage(registry, typeName))
        return makeNoRoutePage(route, parent);
    return registry.getNamed<RegisteredPage>(typeName)->build(arguments, parent);
}

} // namespace qv
