#include "ui/classic/address_book/address_book_routes.h"

#include "ui/classic/address_book/contact_list_page.h"
#include "ui/classic/address_book/contact_page.h"

namespace qv {

namespace {

PageRoute contactList(ServiceRegistry& registry, CryptoCurrency::Ptr currency, bool editable) {
    return handleRouteWithPlatformAwareness([&registry, currency, editable](QWidget* parent) {
        std::shared_ptr<ContactListViewModel> viewModel =
            currency ? registry.get<ContactListViewModel>(currency) : registry.get<ContactListViewModel>();
        return new ContactListPage(std::move(viewModel), registry.get<AuthService>(), editable, parent);
    });
}

} // namespace

std::vector<RouteEntry> addressBookRoutes() {
    namespace F = route_flags;
    const RouteMaker book = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return contactList(registry, nullptr, true);
    };
    const RouteMaker picker = [](const RouteSettings& settings, ServiceRegistry& registry,
                                 const RouteTable&) {
        const RouteList list = route_args::as<RouteList>(settings.arguments);
        const CryptoCurrency::Ptr currency =
            list.empty() ? nullptr : route_args::optional<CryptoCurrency::Ptr>(list[0]).value_or(nullptr);
        const bool editable = list.size() < 2 ? true : route_args::optional<bool>(list[1]).value_or(true);
        return contactList(registry, currency, editable);
    };
    const RouteMaker editor = [](const RouteSettings& settings, ServiceRegistry& registry,
                                 const RouteTable&) {
        const std::shared_ptr<ContactRecord> record =
            route_args::optional<std::shared_ptr<ContactRecord>>(settings.arguments).value_or(nullptr);
        return handleRouteWithPlatformAwareness([&registry, record](QWidget* parent) {
            return new ContactPage(
                record ? registry.get<ContactViewModel>(record) : registry.get<ContactViewModel>(), parent);
        });
    };
    return {
        {QStringLiteral("/address_book"), PageRouteKind::standard, F::none, book},
        {QStringLiteral("/picker_address_book"), PageRouteKind::standard, F::none, picker},
        {QStringLiteral("/address_book_add_contact"), PageRouteKind::standard, F::none, editor},
    };
}

} // namespace qv
