#pragma once
// What a route name turns into: the page route that a navigator pushes, and the conversion of the
// one argument object that a caller pushes with the name.

#include "core_services/service_registry.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qv {

// A pushed name (absent for a null name) and its one argument object (empty when none).
struct RouteSettings {
    std::optional<QString> name;
    std::any arguments;
};

// Builds a route's page as a child of `parent`; the navigator that shows it owns it from then on.
using PageBuilder = std::function<QWidget*(QWidget* parent)>;

// The two page-route kinds: the standard one, and one that slides in from the side.
enum class PageRouteKind { standard, sliding };

struct PageRoute {
    PageRouteKind kind = PageRouteKind::standard;
    // Enters as a full-screen dialog, with a close control instead of a back arrow.
    bool fullscreenDialog = false;
    // Hands a boolean back to the pusher.
    bool returnsBool = false;
    // Pages of the newer interface have no scaffold of their own and get an opaque surface.
    bool surface = false;
    // Only routes that carry settings keep a name (and arguments); the route observer reads it.
    std::optional<QString> name;
    std::any arguments;
    // Builds the page when the route is first shown.
    PageBuilder builder;
    // Asked before a back request pops the route; none lets it pop.
    std::function<bool()> onBackRequest;
};

// The standard page route over a builder.
PageRoute handleRouteWithPlatformAwareness(PageBuilder builder, bool fullscreenDialog = false,
                                           std::optional<RouteSettings> settings = std::nullopt);

// An argument of another type than the route expects, or a missing required value: the caller's
// programming error, raised while the route is created or first built.
class RouteArgumentError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

using RouteMap = QHash<QString, std::any>;
using RouteList = std::vector<std::any>;

namespace route_args {

[[noreturn]] void wrongType(const std::type_info& want, const std::type_info& given);

inline bool isNull(const std::any& value) {
    return !value.has_value() || value.type() == typeid(std::nullptr_t);
}

// The argument as a T; anything else is a type error.
template <class T> T as(const std::any& value) {
    if (const T* v = std::any_cast<T>(&value))
        return *v;
    wrongType(typeid(T), value.type());
}

// Absent or null gives none; another type is a type error.
template <class T> std::optional<T> optional(const std::any& value) {
    if (isNull(value))
        return std::nullopt;
    return as<T>(value);
}

// The value under a key of a map argument (an absent argument is an empty map).
template <class T> std::optional<T> mapValue(const std::any& arguments, const QString& key) {
    if (isNull(arguments))
        return std::nullopt;
    const RouteMap map = as<RouteMap>(arguments);
    auto it = map.find(key);
    return it == map.end() ? std::nullopt : optional<T>(*it);
}

// A required element of a list argument; a missing one is a range error.
template <class T> T listElement(const std::any& arguments, std::size_t index) {
    const RouteList list = as<RouteList>(arguments);
    if (index >= list.size())
        throw std::out_of_range("route argument list has no element " + std::to_string(index));
    return as<T>(list[index]);
}

} // namespace route_args

} // namespace qv
