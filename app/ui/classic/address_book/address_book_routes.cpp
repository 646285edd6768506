#include "ui/classic/address_book/address_book_routes.h"

#include "send/contacts/contact.h"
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
        // A contact not stored yet (a recipient just paid): a new contact with its fields filled in.
        const std::optional<Contact> draft = route_args::optional<Contact>(settings.arguments);
        return handleRouteWithPlatformAwareness([&registry, record, draft](QWidget* parent) {
            auto viewModel =
                record ? registry.get<ContactViewModel>(record) : registry.get<ContactViewModel>();
            if (!record && draft)
                reactive::runInAction([&] {
                    viewModel->name.set(draft->name());
                    viewModel->address.set(draft->address());
                    viewModel->currency.set(draft->type());
                });
            return new ContactPage(std::move(viewModel), parent);
        });
    };
    return {
        {QStringLiteral("/address_book"), PageRouteKind::standard, F::none, book},
        {QStringLiteral("/picker_address_book"), PageRouteKind::standard, F::none, picker},
        {QStringLiteral("/address_book_add_contact"), PageRouteKind::standard, F::none, editor},
    };
}

} // namespace qv
