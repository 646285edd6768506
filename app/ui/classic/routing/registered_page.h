#pragma once
// Pages and page parts that one module builds and another opens, found by a type name in the service
// registry, so that the opener needs neither the other's headers nor its link: a module registers its
// builder under the name; an opener asks for the name and, while nobody registered it, shows the
// no-route page of the route the page will have.

#include "core_services/service_registry.h"

#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

namespace qv {

struct RegisteredPage {
    // Builds the page as a child of `parent` from the one argument object its opener passes.
    using Builder = std::function<QWidget*(const std::any& arguments, QWidget* parent)>;
    Builder build;
};

// A name that is already registered is a ServiceRegistryException.
void registerPage(ServiceRegistry& registry, const QString& typeName, RegisteredPage::Builder build);
bool hasRegisteredPage(const ServiceRegistry& registry, const QString& typeName);
// The registered page, else the no-route page naming `route` ("No route" without one).
QWidget* buildRegisteredPage(ServiceRegistry& registry, const QString& typeName, const std::any& arguments,
                             const std::optional<QString>& route, QWidget* parent);

} // namespace qv
