#include "ui/classic/details/nft_routes.h"

#include "dashboard/dashboard_view_model.h"
#include "ui/classic/details/import_nft_page.h"
#include "ui/classic/details/nft_details_page.h"
#include "ui/classic/details/nft_listing_page.h"
#include "ui/classic/details/nft_send_page.h"
#include "ui/classic/routing/registered_page.h"

namespace qv {

namespace {

// Pictures come through the application's loader where one is registered; without it they show as
// not loaded.
kit::WebImageLoaderPtr imageLoader(ServiceRegistry& registry) {
    return registry.isRegistered<kit::WebImageLoader>() ? registry.get<kit::WebImageLoader>() : nullptr;
}

} // namespace

AppModule nftPagesModule() {
    AppModule module;
    module.name = "ui/classic/details/nft";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // The home's NFT tab: a new listing each time the tab is built, over the home's view model when
        // the home hands one (its refresh then reaches the listing), else over one of its own.
        registerPage(registry, QStringLiteral("NFTListingPage"),
                     [&registry](const std::any& arguments, QWidget* parent) -> QWidget* {
                         std::shared_ptr<NFTViewModel> viewModel =
                             route_args::optional<std::shared_ptr<NFTViewModel>>(arguments).value_or(nullptr);
                         if (!viewModel)
                             viewModel = registry.get<NFTViewModel>();
                         return new NFTListingPage(viewModel, registry.get<AppStore>(), imageLoader(registry),
                                                   parent);
                     });
    };
    return module;
}

std::vector<RouteEntry> nftRoutes() {
    namespace F = route_flags;
    const RouteMaker details = [](const RouteSettings& settings, ServiceRegistry& registry,
                                  const RouteTable&) {
        const auto arguments = route_args::as<NFTDetailsPageArguments>(settings.arguments);
        const auto dashboard = registry.get<DashboardViewModel>();
        const kit::WebImageLoaderPtr loader = imageLoader(registry);
        return handleRouteWithPlatformAwareness([dashboard, arguments, loader](QWidget* parent) {
            return new NFTDetailsPage(dashboard, arguments, loader, parent);
        });
    };
    const RouteMaker import = [](const RouteSettings& settings, ServiceRegistry&, const RouteTable&) {
        const auto viewModel = route_args::as<std::shared_ptr<NFTViewModel>>(settings.arguments);
        if (!viewModel)
            throw RouteArgumentError("\"/import_nft_page\" needs the NFT view model");
        return handleRouteWithPlatformAwareness(
            [viewModel](QWidget* parent) { return new ImportNFTPage(viewModel, parent); });
    };
    const RouteMaker send = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        const auto arguments = route_args::as<NFTSendPageArguments>(settings.arguments);
        const auto viewModel = registry.get<NFTSendViewModel>();
        const auto auth = registry.get<AuthService>();
        const kit::WebImageLoaderPtr loader = imageLoader(registry);
        return handleRouteWithPlatformAwareness([viewModel, auth, arguments, loader](QWidget* parent) {
            return new NFTSendPage(viewModel, auth, arguments, loader, parent);
        });
    };
    return {
        {QString::fromLatin1(NFTDetailsPage::kRoute), PageRouteKind::standard, F::atCreation | F::returnsBool,
         details},
        {QString::fromLatin1(ImportNFTPage::kRoute), PageRouteKind::standard, F::none, import},
        {QString::fromLatin1(NFTSendPage::kRoute), PageRouteKind::standard, F::atCreation | F::returnsBool,
         send},
    };
}

} // namespace qv
