#include "ui/classic/settings/settings_pages_module.h"

#include "app_core/app_store.h"
#include "core/state_error.h"
#include "app_core/exception_handler.h"
#include "auth/auth_service.h"
#include "auth/security_settings_view_model.h"
#include "core/transaction_priority.h"
#include "core/wallet_base.h"
#include "proxies/bitcoin/bitcoin.h"
#include "send/fees_view_model.h"
#include "settings/display_settings_view_model.h"
#include "settings/node_create_or_edit_view_model.h"
#include "settings/other_settings_view_model.h"
#include "settings/privacy_settings_view_model.h"
#include "ui/classic/settings/display_settings_page.h"
#include "ui/classic/settings/feature_settings_pages.h"
#include "ui/classic/settings/other_settings_page.h"
#include "ui/classic/settings/privacy_page.h"
#include "ui/classic/settings/security_backup_page.h"
#include "ui/classic/settings/support_pages.h"

namespace qv {

AppModule settingsPagesModule() {
    AppModule module;
    module.name = "ui/classic/settings";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry& registry = setup.registry();
        // p1 the node editor's arguments; without a type the editor works on the current wallet's type.
        registry.registerFactoryParam<NodeCreateOrEditViewModel, NodeCreateOrEditArguments>(
            [&registry](std::optional<NodeCreateOrEditArguments> given) {
                const NodeCreateOrEditArguments arguments = given.value_or(NodeCreateOrEditArguments{});
                WalletType type = WalletType::none;
                if (arguments.type) {
                    type = *arguments.type;
                } else {
                    const std::shared_ptr<WalletBase> wallet = registry.get<AppStore>()->wallet.get();
                    if (!wallet)
                        throw StateError(
                            QStringLiteral("The node editor needs a wallet type or a current wallet"));
                    type = wallet->type();
                }
                std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
                return keepingAlive(
                    new NodeCreateOrEditViewModel(type, *settings, arguments.isPow, arguments.editingNode),
                    settings);
            });
    };
    return module;
}

namespace {

std::shared_ptr<WalletBase> currentWallet(ServiceRegistry& registry, const char* page) {
    std::shared_ptr<WalletBase> wallet = registry.get<AppStore>()->wallet.get();
    if (!wallet)
        throw StateError(QStringLiteral("The %1 page needs a current wallet").arg(QLatin1String(page)));
    return wallet;
}

QCoro::Task<QString> versionOf(QString version) {
    co_return version;
}

} // namespace

std::vector<RouteEntry> settingsPageRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker privacy = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
        auto vm = std::shared_ptr<PrivacySettingsViewModel>(
            keepingAlive(new PrivacySettingsViewModel(*settings, currentWallet(registry, "privacy")), settings));
        return handleRouteWithPlatformAwareness([vm](QWidget* parent) { return new PrivacyPage(vm, parent); });
    };
    const RouteMaker display = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
        std::shared_ptr<AppStore> appStore = registry.get<AppStore>();
        auto vm = std::shared_ptr<DisplaySettingsViewModel>(keepingAlive(
            new DisplaySettingsViewModel(*settings,
                                         [appStore]() -> std::optional<WalletType> {
                                             const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
                                             return wallet ? std::optional(wallet->type()) : std::nullopt;
                                         }),
            settings));
        return handleRouteWithPlatformAwareness(
            [vm](QWidget* parent) { return new DisplaySettingsPage(vm, parent); });
    };
    const RouteMaker other = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
        std::shared_ptr<WalletBase> wallet = currentWallet(registry, "other settings");
        const PriorityListFunction priorities = [](WalletType type, std::optional<int> chainId) {
            return priorityForWalletType(type, chainId);
        };
        const QString version = settings->appVersion();
        auto vm = std::shared_ptr<OtherSettingsViewModel>(keepingAlive(
            new OtherSettingsViewModel(*settings, wallet, priorities, [version] { return versionOf(version); }),
            settings));
        // An Electrum-based wallet asks its current fee rates, so the picker's labels are current.
        std::function<void()> refresh;
        OtherSettingsPage::LacksEstimate lacksEstimate;
        if (isElectrumWalletType(wallet->type()) && qv::bitcoin()) {
            refresh = [wallet] { ExceptionHandler::runGuarded(qv::bitcoin()->updateFeeRates(*wallet)); };
            lacksEstimate = [wallet](const TransactionPriority& priority) {
                const auto* family = dynamic_cast<const BitcoinTransactionPriority*>(&priority);
                return family && !family->isCustom() && qv::bitcoin()->getFeeRate(*wallet, priority) <= 0;
            };
        }
        return handleRouteWithPlatformAwareness([vm, priorities, refresh, lacksEstimate](QWidget* parent) {
            return new OtherSettingsPage(vm, priorities, refresh, lacksEstimate, parent);
        });
    };
    const RouteMaker security = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        std::shared_ptr<SecuritySettingsViewModel> vm = registry.get<SecuritySettingsViewModel>();
        std::shared_ptr<AuthService> auth = registry.get<AuthService>();
        return handleRouteWithPlatformAwareness(
            [vm, auth](QWidget* parent) { return new SecurityBackupPage(vm, auth, parent); });
    };
    std::vector<RouteEntry> routes{
        {QStringLiteral("/privacy_page"), K::standard, F::none, privacy},
        {QStringLiteral("/display_settings_page"), K::standard, F::none, display},
        {QStringLiteral("/other_settings_page"), K::standard, F::none, other},
        {QStringLiteral("/security_and_backup_page"), K::standard, F::none, security},
        {QStringLiteral("/security_and_backup_duress_pin"), K::standard, F::none, security},
    };
    for (RouteEntry& entry : featureSettingsRoutes())
        routes.push_back(std::move(entry));
    for (RouteEntry& entry : supportRoutes())
        routes.push_back(std::move(entry));
    return routes;
}

} // namespace qv
