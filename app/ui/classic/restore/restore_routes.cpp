#include "ui/classic/restore/restore_routes.h"

#include "ui/classic/restore/restore_options_page.h"
#include "ui/classic/restore/wallet_restore_choose_derivation_page.h"
#include "ui/classic/restore/wallet_restore_page.h"

#include "lifecycle/lifecycle_registrations.h"
#include "lifecycle/wallet_new_vm.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/new_wallet/add_passphrase_bottom_sheet.h"
#include "ui/classic/new_wallet/new_wallet_type_page.h"
#include "ui/classic/new_wallet/seed_language.h"

namespace qv {

PassphraseSheetOpener& restorePassphraseSheet() {
    // A tap outside does not close it: a half-typed passphrase is not thrown away by accident.
    static PassphraseSheetOpener opener = [](QWidget* context,
                                             std::function<void(const QString&)> onRestore) {
        kit::showBottomSheet(new AddPassphraseBottomSheet(std::move(onRestore)), context, false);
    };
    return opener;
}

SeedLanguagePickerOpener& restoreLanguagePicker() {
    static SeedLanguagePickerOpener opener = [](QWidget* context, const QString& current,
                                                const MoneroSeedType* seedType,
                                                std::function<void(const QString&)> onChosen) {
        QString name = current;
        name.remove(QStringLiteral("POLYSEED_"));
        SeedLanguagePicker::show(context, name, seedType, std::move(onChosen));
    };
    return opener;
}

namespace {

PageBuilder restorePage(ServiceRegistry& registry, WalletType type, WalletRestoreArguments arguments) {
    return [&registry, type, arguments](QWidget* parent) -> QWidget* {
        return new WalletRestorePage(registry.get<WalletRestoreViewModel>(type, arguments),
                                     registry.get<SeedSettingsViewModel>(), restorePassphraseSheet(),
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
    // The type list in restore use: a choice opens the restore page of that type.
    const RouteMaker typePage = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
        return handleRouteWithPlatformAwareness([](QWidget* parent) {
            NewWalletTypeArguments arguments;
            arguments.isCreate = false;
            arguments.onTypeSelected = [](QWidget* context, WalletType type) {
                pushFrom(context, QStringLiteral("/restore_wallet"),
                         RouteMap{{QStringLiteral("walletType"), type}});
            };
            return new NewWalletTypePage(std::move(arguments), parent);
        });
    };
    const RouteMaker seedsOrKeys = [](const RouteSettings&, ServiceRegistry&, const RouteTable& table) {
        const QList<WalletType> types = availableWalletTypes();
        if (types.size() == 1)
            return table.createRoute(
                {QStringLiteral("/restore_wallet"), RouteMap{{QStringLiteral("walletType"), types.first()}}});
        return table.createRoute({QStringLiteral("/restore_wallet_type"), {}});
    };
    // The type list whose choice closes it with the chosen type as its result.
    const RouteMaker qrType = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
        return handleRouteWithPlatformAwareness([](QWidget* parent) {
            NewWalletTypeArguments arguments;
            arguments.isCreate = false;
            arguments.onTypeSelected = [](QWidget* context, WalletType type) { popPageOf(context, type); };
            return new NewWalletTypePage(std::move(arguments), parent);
        });
    };
    return {
        {QStringLiteral("/restore_options"), K::standard, F::none, options},
        {QStringLiteral("/restore_wallet_from_seeds_keys"), K::standard, F::redirect, seedsOrKeys},
        {QStringLiteral("/restore_wallet_type"), K::standard, F::none, typePage},
        {QStringLiteral("/restore_wallet_from_qr_code"), K::standard, F::none, qrType},
        {QStringLiteral("/restore_wallet"), K::standard, F::none, restore},
        {QStringLiteral("/restore_wallet_choose_derivation"), K::standard, F::none, chooseDerivation},
    };
}

} // namespace qv
