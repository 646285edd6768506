#include "ui/classic/settings/nodes/node_pages_module.h"

#include "app_core/app_store.h"
#include "app_core/node_list_view_model.h"
#include "core/app_directory.h"
#include "core/state_error.h"
#include "settings/node_create_or_edit_view_model.h"
#include "ui/classic/routing/page_route.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/classic/settings/nodes/coin_node_pages.h"
#include "ui/classic/settings/nodes/manage_nodes_page.h"
#include "ui/classic/settings/nodes/node_editor_pages.h"
#include "ui/classic/settings/nodes/node_page_arguments.h"

namespace qv {
namespace {

// The editors' argument as the list passes it, or as a map {"editingNode", "isSelected"} from elsewhere.
NodeEditorArguments editorArguments(const std::any& arguments) {
    if (const auto* given = std::any_cast<NodeEditorArguments>(&arguments))
        return *given;
    NodeEditorArguments out;
    if (const auto* map = std::any_cast<RouteMap>(&arguments)) {
        if (const auto it = map->find(QStringLiteral("editingNode")); it != map->end())
            if (const auto* node = std::any_cast<Node>(&it.value()))
                out.editingNode = *node;
        if (const auto it = map->find(QStringLiteral("isSelected")); it != map->end())
            if (const auto* selected = std::any_cast<bool>(&it.value()))
                out.isSelected = *selected;
    }
    return out;
}

std::shared_ptr<WalletBase> currentWallet(ServiceRegistry& registry, const char* page) {
    std::shared_ptr<WalletBase> wallet = registry.get<AppStore>()->wallet.get();
    if (!wallet)
        throw StateError(QStringLiteral("The %1 page needs a current wallet").arg(QLatin1String(page)));
    return wallet;
}

QWidget* buildNodeList(ServiceRegistry& registry, bool isPow, QWidget* parent) {
    return new ManageNodesPage(registry.get<NodeListViewModel>(isPow), isPow, parent);
}

RouteMaker nodeList(bool isPow) {
    return [isPow](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return handleRouteWithPlatformAwareness(
            [&registry, isPow](QWidget* parent) { return buildNodeList(registry, isPow, parent); });
    };
}

RouteMaker editor(bool isPow) {
    return [isPow](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        const NodeEditorArguments args = editorArguments(settings.arguments);
        NodeCreateOrEditArguments vmArgs;
        vmArgs.type = args.type;
        vmArgs.isPow = isPow;
        vmArgs.editingNode = args.editingNode ? std::make_shared<Node>(*args.editingNode) : nullptr;
        const auto viewModel = registry.get<NodeCreateOrEditViewModel>(vmArgs);
        const WalletType type = viewModel->walletType;
        return handleRouteWithPlatformAwareness([viewModel, args, isPow, type](QWidget* parent) -> QWidget* {
            if (isPow)
                return new PowNodeCreateOrEditPage(viewModel, args.editingNode, args.isSelected, parent);
            return new NodeCreateOrEditPage(viewModel, args.editingNode, args.isSelected, type, parent);
        });
    };
}

} // namespace

AppModule nodePagesModule() {
    AppModule module;
    module.name = "ui/classic/settings/nodes";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // p1 whether the list shows Nano's proof-of-work servers; a new view model for every page.
        registry.registerFactoryParam<NodeListViewModel, bool>([&registry](std::optional<bool> isPow) {
            return std::make_shared<NodeListViewModel>(registry.get<AppStore>(), isPow.value_or(false));
        });
        // The sync bar opens the list in a sheet of its own; its argument is the proof-of-work flag.
        registerPage(registry, QStringLiteral("ManageNodesPage"), [&registry](const std::any& arguments, QWidget* parent) {
            const auto* isPow = std::any_cast<bool>(&arguments);
            return buildNodeList(registry, isPow && *isPow, parent);
        });
    };
    return module;
}

std::vector<RouteEntry> nodePagesRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker mweb = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
        auto viewModel = std::shared_ptr<MwebSettingsViewModel>(keepingAlive(
            new MwebSettingsViewModel(*settings, currentWallet(registry, "MWEB node"), getAppDir().absolutePath()),
            settings));
        return handleRouteWithPlatformAwareness(
            [viewModel](QWidget* parent) { return new MwebNodePage(viewModel, parent); });
    };
    const RouteMaker representative = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
        std::shared_ptr<WalletBase> wallet = currentWallet(registry, "representative");
        return handleRouteWithPlatformAwareness(
            [settings, wallet](QWidget* parent) { return new NanoChangeRepPage(*settings, wallet, parent); });
    };
    return {
        {QStringLiteral("/manage_nodes"), K::standard, F::none, nodeList(false)},
        {QStringLiteral("/manage_pow_nodes"), K::standard, F::none, nodeList(true)},
        {QStringLiteral("/new_node_list"), K::standard, F::none, editor(false)},
        {QStringLiteral("/new_pow_node_list"), K::standard, F::none, editor(true)},
        {QStringLiteral("/mweb_node"), K::standard, F::none, mweb},
        {QStringLiteral("/change_representative"), K::standard, F::none, representative},
    };
}

} // namespace qv
