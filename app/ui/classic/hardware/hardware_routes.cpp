#include "ui/classic/hardware/hardware_routes.h"

#include "ui/classic/hardware/connect_device_page.h"
#include "ui/classic/hardware/hardware_restore_pages.h"
#include "ui/classic/hardware/select_device_manufacturer_page.h"

#include "core_services/hardware/hardware_wallet_view_model.h"
#include "core_services/service_registry.h"
#include "hardware/view_models/ledger_view_model.h"
#include "lifecycle/restore_from_qr_code_scan.h"
#include "proxies/offered_wallet_types.h"
#include "ui/classic/auth/page_navigation.h"
#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/permission_handler.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/new_wallet/new_wallet_type_page.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/new/hardware/passphrase_input_modal.h"

namespace qv {

namespace {

using MakerSelected = std::function<void(QWidget* context, HardwareWalletType type)>;

// Reads a wallet code with the camera for an air-gapped maker: a code that names no coin asks for it.
QCoro::Task<RestoredWallet> scanWalletCode(QPointer<QWidget> context) {
    RestoreScanEnvironment environment;
    environment.presentScanner = [context]() -> QCoro::Task<std::optional<QString>> {
        Navigator* navigator = context ? navigatorOf(context) : nullptr;
        if (!navigator)
            co_return std::nullopt;
        co_return co_await presentQRScanner(*navigator);
    };
    environment.showAlert = [context](QString title, QString text) -> QCoro::Task<void> {
        if (!context)
            co_return;
        QDialog* alert = showRestoreCodeAlert(context, title, text);
        co_await kit::dialogAccepted(alert);
    };
    environment.chooseWalletType = [context]() -> QCoro::Task<std::optional<WalletType>> {
        Navigator* navigator = context ? navigatorOf(context) : nullptr;
        if (!navigator)
            co_return std::nullopt;
        QCoro::Task<std::any> choosing = pushForResult(navigator, QStringLiteral("/restore_wallet_from_qr_code"));
        const std::any chosen = co_await std::move(choosing);
        if (const WalletType* type = std::any_cast<WalletType>(&chosen))
            co_return *type;
        co_return std::nullopt;
    };
    co_return co_await WalletRestoreFromQRCode::scanQRCodeForRestoring(std::move(environment));
}

ConnectDevicePageParams restoreConnectParams(WalletType coin, HardwareWalletType maker) {
    ConnectDevicePageParams params;
    params.walletType = coin;
    params.hardwareWalletType = maker;
    params.onConnectDevice = [coin, maker](QObject* context, std::any) {
        if (auto* widget = qobject_cast<QWidget*>(context))
            pushFrom(widget, QStringLiteral("/restore/hardware_wallet/accounts"), RouteList{coin, maker});
    };
    return params;
}

// A Ledger that drops its connection reopens this page on the navigator that showed it.
void giveLedgerTheNavigator(const std::shared_ptr<HardwareWalletViewModel>& viewModel, QWidget* shownIn) {
    const auto ledger = std::dynamic_pointer_cast<LedgerViewModel>(viewModel);
    Navigator* found = shownIn ? qobject_cast<Navigator*>(shownIn) : nullptr;
    if (!found && shownIn)
        found = navigatorOf(shownIn);
    if (!ledger || !found)
        return;
    const QPointer<Navigator> navigator(found);
    LedgerViewModel::NavigatorHooks hooks;
    hooks.push = [navigator](const QString& route, ConnectDevicePageParams params) {
        if (navigator)
            navigator->pushNamed(route, std::move(params));
    };
    hooks.canPop = [navigator] { return navigator && navigator->canPop(); };
    hooks.pop = [navigator] {
        if (navigator)
            navigator->pop();
    };
    ledger->setNavigator(std::move(hooks));
}

} // namespace

QDialog* showRestoreCodeAlert(QWidget* context, const QString& title, const QString& text) {
    // The scan hands its title over finished in English; "Error" has a key, its message has none.
    const bool error = title == S::base().error();
    return kit::showPopUp(
        [error, title, text](QWidget* window) -> QDialog* {
            auto* made = new kit::AlertWithOneAction(
                window,
                [error, title, text] {
                    const S& s = S::current();
                    return kit::AlertTexts{error ? s.error() : title, text, {}, s.ok()};
                },
                {}, true, QStringLiteral("restore_code_alert_ok"));
            made->setObjectName(QStringLiteral("restore_code_alert"));
            kit::closeOnPress(made, QStringLiteral("restore_code_alert_ok"));
            return made;
        },
        context);
}

std::vector<RouteEntry> hardwareRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    // Named with their arguments: the route observer and the road checks read where the user is.
    const unsigned kept = F::named | F::keepsArguments;
    const RouteMaker makers = [](const RouteSettings& settings, ServiceRegistry&, const RouteTable&) {
        SelectDeviceManufacturerArguments arguments;
        const std::any& given = settings.arguments;
        arguments.showUnavailable = route_args::mapValue<bool>(given, QStringLiteral("showUnavailable")).value_or(false);
        if (std::optional<MakerSelected> onSelect =
                route_args::mapValue<MakerSelected>(given, QStringLiteral("onSelect")))
            arguments.onSelect = *onSelect;
        arguments.availableHardwareWalletTypes =
            route_args::mapValue<QList<HardwareWalletType>>(given, QStringLiteral("availableHardwareWalletTypes"));
        arguments.checkPermission = [](QWidget* context) -> QCoro::Task<bool> {
            co_return co_await kit::PermissionHandler::checkPermission(context);
        };
        arguments.scanForRestoring = [](QWidget* context) { return scanWalletCode(QPointer<QWidget>(context)); };
        return handleRouteWithPlatformAwareness(
            [arguments](QWidget* parent) { return new SelectDeviceManufacturerPage(arguments, parent); });
    };
    const RouteMaker devices = [](const RouteSettings& settings, ServiceRegistry&, const RouteTable& table) {
        HardwareWalletType maker = HardwareWalletType::ledger;
        if (!route_args::isNull(settings.arguments)) {
            const RouteList list = route_args::as<RouteList>(settings.arguments);
            if (!list.empty() && !route_args::isNull(list.front()))
                maker = route_args::as<HardwareWalletType>(list.front());
        }
        const QList<WalletType> types = availableWalletTypes();
        if (types.size() == 1)
            return table.createRoute({QStringLiteral("/device/connect"), restoreConnectParams(types.first(), maker)});
        return handleRouteWithPlatformAwareness([maker](QWidget* parent) {
            NewWalletTypeArguments arguments;
            arguments.isCreate = false;
            arguments.hardwareWalletType = maker;
            arguments.onTypeSelected = [maker](QWidget* context, WalletType coin) {
                // Those coins reach a Trezor through its companion links: no device to connect here.
                const bool direct = maker == HardwareWalletType::trezor && coin != WalletType::bitcoin &&
                                    coin != WalletType::monero;
                if (direct)
                    pushFrom(context, QStringLiteral("/restore/hardware_wallet/accounts"), RouteList{coin, maker});
                else
                    pushFrom(context, QStringLiteral("/device/connect"), restoreConnectParams(coin, maker));
            };
            return new NewWalletTypePage(std::move(arguments), parent);
        });
    };
    const RouteMaker connect = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        const ConnectDevicePageParams params = route_args::as<ConnectDevicePageParams>(settings.arguments);
        const std::shared_ptr<HardwareWalletViewModel> viewModel =
            registry.get<HardwareWalletViewModel>(params.hardwareWalletType);
        PageRoute route = handleRouteWithPlatformAwareness([params, viewModel](QWidget* parent) {
            giveLedgerTheNavigator(viewModel, parent);
            return new ConnectDevicePage(params, viewModel, parent);
        });
        // Reconnecting: the wallet cannot open without its device, so back leads nowhere.
        if (params.isReconnect)
            route.onBackRequest = [] { return false; };
        return route;
    };
    const RouteMaker accounts = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        const WalletType coin = route_args::listElement<WalletType>(settings.arguments, 0);
        const HardwareWalletType maker = route_args::listElement<HardwareWalletType>(settings.arguments, 1);
        // One view model per visit, over the app-wide view model of the device kind.
        const std::shared_ptr<WalletHardwareRestoreViewModel> viewModel =
            registry.get<WalletHardwareRestoreViewModel>(coin, registry.get<HardwareWalletViewModel>(maker));
        if (coin == WalletType::monero) {
            return handleRouteWithPlatformAwareness([viewModel](QWidget* parent) {
                return new MoneroHardwareWalletOptionsPage(
                    viewModel,
                    [](QWidget* context, std::shared_ptr<newui::TextController> controller) {
                        newui::showPassphraseInputModal(context, std::move(controller));
                    },
                    parent);
            });
        }
        return handleRouteWithPlatformAwareness(
            [viewModel](QWidget* parent) { return new SelectHardwareWalletAccountPage(viewModel, parent); });
    };
    return {
        {QStringLiteral("/restore/hardware_wallet"), K::standard, kept, makers},
        {QStringLiteral("/restore/hardware_wallet/accounts"), K::standard, kept | F::atCreation, accounts},
        {QStringLiteral("/restore/hardware_wallet/devices"), K::standard, kept, devices},
        {QStringLiteral("/device/connect"), K::standard, kept | F::atCreation, connect},
    };
}

} // namespace qv
