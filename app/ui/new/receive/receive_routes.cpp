#include "ui/new/receive/receive_routes.h"

#include "app_core/app_store.h"
#include "core/coin_control_page_args.h"
#include "dashboard/dashboard_view_model.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/receive/receive_option_view_model.h"
#include "send/receive/wallet_address_edit_or_create_view_model.h"
#include "send/receive/wallet_address_list_view_model.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/receive/addresses_page.h"
#include "ui/new/receive/coin_control_page.h"
#include "ui/new/receive/receive_page.h"
#include "ui/new/receive/receive_sheets.h"

#include <memory>

namespace qv {

namespace {

newui::AddressEditorFactory editorsOf(ServiceRegistry& registry) {
    return [&registry](std::optional<WalletAddressListItem> item) {
        return item ? registry.get<WalletAddressEditOrCreateViewModel>(std::move(*item))
                    : registry.get<WalletAddressEditOrCreateViewModel>();
    };
}

// The opener's arguments: nothing, the Lightning flag, or the flag with the asset asked for.
newui::ReceivePageInputs receiveInputs(ServiceRegistry& registry, const std::any& arguments) {
    newui::ReceivePageInputs in;
    if (const auto* flag = std::any_cast<bool>(&arguments))
        in.isLightning = *flag;
    else if (const auto* both = std::any_cast<std::pair<bool, CryptoCurrency::Ptr>>(&arguments)) {
        in.isLightning = both->first;
        in.currency = both->second;
    } else if (const auto* currency = std::any_cast<CryptoCurrency::Ptr>(&arguments))
        in.currency = *currency;
    in.addresses = registry.get<WalletAddressListViewModel>();
    in.options = registry.get<ReceiveOptionViewModel>();
    in.settings = registry.get<AppStore>()->settingsStore;
    in.editorFactory = editorsOf(registry);
    return in;
}

newui::AddressesPageInputs addressesInputs(ServiceRegistry& registry, newui::AddressesPageArgs args) {
    newui::AddressesPageInputs in;
    in.addresses = registry.get<WalletAddressListViewModel>();
    if (registry.isRegistered<DashboardViewModel>())
        in.dashboard = registry.get<DashboardViewModel>();
    in.editorFactory = editorsOf(registry);
    in.args = args;
    return in;
}

std::optional<WalletAddressListItem> itemOf(const std::any& arguments) {
    if (const auto* item = std::any_cast<WalletAddressListItem>(&arguments))
        return *item;
    if (const auto* held = std::any_cast<std::optional<WalletAddressListItem>>(&arguments))
        return *held;
    return std::nullopt;
}

} // namespace

AppModule newReceiveModule() {
    AppModule module;
    module.name = "ui/new/receive";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        registerPage(registry, QStringLiteral("NewReceivePage"),
                     [&registry](const std::any& arguments, QWidget* parent) {
                         return new newui::NewReceivePage(receiveInputs(registry, arguments), parent);
                     });
        registerPage(registry, QStringLiteral("NewAddressesPage"),
                     [&registry](const std::any& arguments, QWidget* parent) {
                         const auto* args = std::any_cast<newui::AddressesPageArgs>(&arguments);
                         return new newui::NewAddressesPage(
                             addressesInputs(registry, args ? *args : newui::AddressesPageArgs{}), parent);
                     });
        // The label editors of one address row (none: a new address), as sheet content and pop-ups that
        // close themselves when done.
        registerPage(registry, QStringLiteral("ReceiveLabelModal"),
                     [&registry](const std::any& arguments, QWidget* parent) {
                         auto* made =
                             new newui::ReceiveLabelModal(editorsOf(registry)(itemOf(arguments)), {}, parent);
                         return made;
                     });
        registerPage(registry, QStringLiteral("AddressLabelInputPopup"),
                     [&registry](const std::any& arguments, QWidget* parent) {
                         return new newui::AddressLabelInputPopup(editorsOf(registry)(itemOf(arguments)),
                                                                  parent->window());
                     });
        registerPage(registry, QStringLiteral("AddressInfoPopup"),
                     [&registry](const std::any& arguments, QWidget* parent) {
                         return new newui::AddressInfoPopup(editorsOf(registry)(itemOf(arguments)),
                                                            parent->window());
                     });
    };
    return module;
}

std::vector<RouteEntry> newReceiveRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker receive = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        PageRoute route = handleRouteWithPlatformAwareness([&registry](QWidget* parent) {
            return new newui::NewReceivePage(receiveInputs(registry, {}), parent);
        });
        route.surface = true;
        return route;
    };
    const auto addresses = [](bool pick) -> RouteMaker {
        return [pick](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
            newui::AddressesPageArgs args;
            args.pickMode = pick;
            if (!pick)
                if (const auto* hidden = std::any_cast<bool>(&settings.arguments))
                    args.hiddenMode = *hidden;
            PageRoute route = handleRouteWithPlatformAwareness([&registry, args](QWidget* parent) {
                return new newui::NewAddressesPage(addressesInputs(registry, args), parent);
            });
            route.surface = true;
            return route;
        };
    };
    const RouteMaker coinControl = [](const RouteSettings& settings, ServiceRegistry& registry,
                                      const RouteTable&) {
        // No argument: the send and swap pages' selection for one payment over every kind of coin.
        const CoinControlPageArgs args =
            route_args::optional<CoinControlPageArgs>(settings.arguments).value_or(CoinControlPageArgs{});
        const bool selection = args.selectionMode.value_or(true);
        const auto viewModel =
            registry.get<UnspentCoinsListViewModel>(args.coinType.value_or(UnspentCoinType::any));
        // The guard asks the page that the builder made.
        const auto page = std::make_shared<QPointer<newui::NewCoinControlPage>>();
        PageRoute route = handleRouteWithPlatformAwareness([viewModel, selection, page](QWidget* parent) {
            auto* made = new newui::NewCoinControlPage(viewModel, selection, parent);
            *page = made;
            return made;
        });
        route.surface = true;
        route.onBackRequest = [page] { return !*page || (*page)->requestLeave(); };
        return route;
    };
    return {
        {QStringLiteral("/new_receive_page"), K::standard, F::none, receive},
        {QStringLiteral("/receive_addresses"), K::standard, F::none, addresses(false)},
        {QStringLiteral("/picker_wallet_address"), K::standard, F::none, addresses(true)},
        {QStringLiteral("/unspent_coins_list"), K::standard, F::none, coinControl},
    };
}

} // namespace qv
