#include "ui/new/hardware/hardware_sheets_routes.h"

#include "app_core/app_store.h"
#include "core_services/hardware/animated_qr_page_opener.h"
#include "hardware/view_models/trezor_connect_view_model.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/page_route.h"
#include "ui/new/hardware/animated_ur_page.h"
#include "ui/new/hardware/proceed_on_device_sheet.h"
#include "ui/new/hardware/sync_key_images_sheet.h"

#include <qvreactive/reaction.h>

#include <QApplication>
#include <QPointer>

namespace qv {

namespace {

std::shared_ptr<WalletBase> currentWallet(ServiceRegistry& registry) {
    if (!registry.isRegistered<AppStore>())
        return nullptr;
    const auto store = registry.get<AppStore>();
    return reactive::untracked([&] { return store->wallet.get(); });
}

PageRoute animatedPageRoute(ServiceRegistry& registry, const std::any& arguments) {
    newui::AnimatedURModel model{currentWallet(registry)};
    newui::QrFormats formats = newui::qrFormatsFrom(arguments);
    return handleRouteWithPlatformAwareness([model, formats](QWidget* parent) {
        return new newui::AnimatedURPage(model, formats, newui::AnimatedURPageHooks(), parent);
    });
}

// The window the pairing sheet rises over: the active one, else the first shown top-level window.
QWidget* sheetContext() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !top->inherits("QDialog"))
            return top;
    return nullptr;
}

// Shows the page on the root navigator; true when it closed with a signed result.
QCoro::Task<bool> openAnimatedPage(QPointer<QObject> navigatorKey, QMap<QString, QString> formats) {
    auto* navigator = qobject_cast<Navigator*>(navigatorKey.data());
    if (!navigator)
        throw std::runtime_error("No route defined for /urqr/animated_page");
    auto pushed = pushForResult(navigator, QStringLiteral("/urqr/animated_page"), std::move(formats));
    const std::any result = co_await std::move(pushed);
    const bool* done = std::any_cast<bool>(&result);
    co_return done && *done;
}

} // namespace

AppModule newHardwareModule() {
    AppModule module;
    module.name = "ui/new/hardware";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry* registry = &setup.registry();
        // The send flow's air-gapped commit opens the animated page through this.
        registry->registerSingleton<AnimatedQrPageOpener>(std::make_shared<AnimatedQrPageOpener>(AnimatedQrPageOpener{
            [navigatorKey = setup.navigatorKey()](QMap<QString, QString> formats) {
                return openAnimatedPage(navigatorKey, std::move(formats));
            }}));
        // The Trezor view model shows the pairing sheet through this, once it starts a connection.
        registry->registerSingleton<TrezorSheetPresenter>(std::make_shared<TrezorSheetPresenter>(TrezorSheetPresenter{
            [registry](std::shared_ptr<HardwareWalletDevice> device, WalletType walletType) {
                const auto viewModel = registry->get<TrezorConnectViewModel>();
                const std::weak_ptr<TrezorConnectViewModel> weak = viewModel;
                newui::presentProceedOnDeviceSheet(
                    sheetContext(), HardwareWalletType::trezor, newui::TrezorPairingHooks::of(viewModel),
                    [weak, device, walletType] {
                        if (const auto vm = weak.lock())
                            [[maybe_unused]] auto retry = vm->connectDevice(device, walletType, true);
                    });
            }}));
    };
    return module;
}

std::vector<RouteEntry> newHardwareRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker animated = [](const RouteSettings& settings, ServiceRegistry& registry, const RouteTable&) {
        return animatedPageRoute(registry, settings.arguments);
    };
    const RouteMaker syncKeyImages = [](const RouteSettings& settings, ServiceRegistry& registry,
                                        const RouteTable&) {
        const std::shared_ptr<WalletBase> wallet = currentWallet(registry);
        if (!wallet || wallet->hardwareWalletType() != HardwareWalletType::trezor)
            return animatedPageRoute(registry, settings.arguments);
        const auto viewModel = registry.get<TrezorConnectViewModel>();
        const auto page = std::make_shared<QPointer<newui::SyncKeyImagesSheet>>();
        PageRoute route = handleRouteWithPlatformAwareness([wallet, viewModel, page](QWidget* parent) {
            auto* made = new newui::SyncKeyImagesSheet(wallet, newui::KeyImageSyncHooks::of(viewModel), parent);
            *page = made;
            return made;
        });
        // No back gesture leaves it: a back request asks as its close icon does.
        route.onBackRequest = [page] {
            if (*page)
                (*page)->requestClose();
            return false;
        };
        return route;
    };
    return {
        {QStringLiteral("/urqr/animated_page"), K::standard, F::none, animated},
        {QStringLiteral("/device/sync_key_images"), K::standard, F::none, syncKeyImages},
    };
}

} // namespace qv
