#include "ui/classic/restore/restore_routes.h"

#include "ui/classic/restore/restore_options_page.h"
#include "ui/classic/restore/wallet_restore_choose_derivation_page.h"
#include "ui/classic/restore/wallet_restore_page.h"

#include "lifecycle/lifecycle_registrations.h"
#include "lifecycle/wallet_new_vm.h"
#include "settings/seed_settings_store.h"

namespace qv {

PassphraseSheetOpener& restorePassphraseSheet() {
    static PassphraseSheetOpener opener;
    return opener;
}

SeedLanguagePickerOpener& restoreLanguagePicker() {
    static SeedLanguagePickerOpener opener;
    return opener;
}

namespace {

// The seed settings of the page: the app-wide seed types and the passphrase of the next restore.
std::shared_ptr<SeedSettingsViewModel> seedSettingsOf(ServiceRegistry& registry) {
    auto settings = registry.get<SettingsStore>();
    auto seeds = registry.get<SeedSettingsStore>();
    return std::shared_ptr<SeedSettingsViewModel>(
        new SeedSettingsViewModel(*settings, *seeds),
        [settings, seeds](SeedSettingsViewModel* vm) { delete vm; });
}

PageBuilder restorePage(ServiceRegistry& registry, WalletType type, WalletRestoreArguments arguments) {
    return [&registry, type, arguments](QWidget* parent) -> QWidget* {
        return new WalletRestorePage(registry.get<WalletRestoreViewModel>(type, arguments),
                                     seedSettingsOf(registry), restorePassphraseSheet(),
                                     restoreLanguagePicker(), parent);
    };
}

} // namespace

std::vector<RouteEntry> restoreRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker options = [](const RouteSettings& settings, ServiceRegistry&, const RouteTable&) {
        const bool fromWelcome = route_args::optional<bool>(settings.arguments).value_or(false);
        return handleRouteWithPlatformAwareness(
            [fromWelcome](QWidget* parent) { return new RestoreOptionsPage(fromWelcome, parent); });
    };
    const RouteMaker chooseDerivation = [](const RouteSettings& settings, ServiceRegistry& registry,
                                           const RouteTable&) {
        const auto infos = route_args::optional<QList<DerivationInfo>>(settings.arguments);
        return handleRouteWithPlatformAwareness([&registry, infos](QWidget* parent) {
            return new WalletRestoreChooseDerivationPage(
                registry.get<WalletRestoreChooseDerivationViewModel>(infos.value_or(QList<DerivationInfo>{})),
                parent);
        });
    };
    const RouteMaker restore = [](const RouteSettings& settings, ServiceRegistry& registry,
                                  const RouteTable&) {
        const std::optional<WalletType> type =
            route_args::mapValue<WalletType>(settings.arguments, QStringLiteral("walletType"));
        if (!type)
            throw RouteArgumentError("\"/restore_wallet\" needs its \"walletType\"");
        WalletRestoreArguments arguments;
        arguments.restoredWallet =
            route_args::mapValue<RestoredWallet>(settings.arguments, QStringLiteral("restoredWallet"));
        arguments.hardwareWalletType = route_args::mapValue<HardwareWalletType>(
            settings.arguments, QStringLiteral("hardwareWalletType"));
        return handleRouteWithPlatformAwareness(restorePage(registry, *type, arguments));
    };
    return {
        {QStringLiteral("/restore_options"), K::standard, F::none, options},
        {QStringLiteral("/restore_wallet"), K::standard, F::none, restore},
        {QStringLiteral("/restore_wallet_choose_derivation"), K::standard, F::none, chooseDerivation},
    };
}

} // namespace qv
