#include "ui/classic/auth/auth_flow_rows.h"

#include "ui/classic/auth/auth_rows.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/start_up.h"
#include "auth/setup_2fa_view_model.h"
#include "auth/start_tor_view_model.h"
#include "auth/wallet_unlock_view_model.h"
#include "core_services/print_v.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/disclaimer_pages.h"
#include "ui/classic/auth/start_tor_page.h"
#include "ui/classic/auth/totp_auth_code_page.h"
#include "ui/classic/auth/two_factor_pages.h"
#include "ui/classic/auth/wallet_unlock_page.h"

namespace qv {

namespace {

// No build of this application offers Monero as its only wallet type.
constexpr bool kMoneroOnly = false;

template <class ViewModel> std::function<void(ServiceRegistry&)> walletUnlockPageRow(const char* name) {
    return [name](ServiceRegistry& registry) {
        registry.registerFactoryParam<WalletUnlockPage, WalletUnlockArguments, bool>(
            [&registry](std::optional<WalletUnlockArguments> arguments, std::optional<bool> closable) {
                return std::make_shared<WalletUnlockPage>(
                    registry.get<ViewModel>(), arguments ? arguments->callback : AuthPageCompletion(),
                    closable.value_or(false));
            },
            QString::fromLatin1(name));
    };
}

void walletPasswordLoginRow(ServiceRegistry& registry) {
    registry.registerFactory<WalletUnlockPage>(
        [&registry] {
            std::shared_ptr<AuthenticationStore> authentication = registry.get<AuthenticationStore>();
            return std::make_shared<WalletUnlockPage>(
                registry.get<WalletUnlockLoadableViewModel>(),
                [authentication](bool unlocked, AuthPageHandle&) {
                    if (unlocked)
                        authentication->allowed();
                },
                false);
        },
        QStringLiteral("wallet_password_login"));
}

template <class Page> std::function<void(ServiceRegistry&)> setup2FAPageRow() {
    return [](ServiceRegistry& registry) {
        registry.registerFactory<Page>(
            [&registry] { return std::make_shared<Page>(registry.get<Setup2FAViewModel>()); });
    };
}

void totpAuthCodePageRow(ServiceRegistry& registry) {
    registry.registerFactoryParam<TotpAuthCodePage, TotpAuthArgumentsModel>(
        [&registry](std::optional<TotpAuthArgumentsModel> arguments) {
            if (!arguments)
                throw ServiceRegistryException(
                    QStringLiteral("TotpAuthCodePage is looked up with its TotpAuthArgumentsModel as p1"));
            return std::make_shared<TotpAuthCodePage>(registry.get<Setup2FAViewModel>(),
                                                      std::move(*arguments));
        });
}

std::function<void(ServiceRegistry&)> startTorPageRow(std::function<void()> bootstrapOnline) {
    return [bootstrapOnline](ServiceRegistry& registry) {
        registry.registerFactory<StartTorPage>([&registry, bootstrapOnline] {
            std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
            std::shared_ptr<AppStore> appStore =
                registry.isRegistered<AppStore>() ? registry.get<AppStore>() : nullptr;
            StartTorEnvironment env;
            env.bootstrapOnline = bootstrapOnline;
            auto viewModel =
                std::shared_ptr<StartTorViewModel>(new StartTorViewModel(*settings, appStore, env),
                                                   [settings](StartTorViewModel* vm) { delete vm; });
            return std::make_shared<StartTorPage>(std::move(viewModel));
        });
    };
}

QCoro::Task<> startOnline(QPointer<QObject> navigatorKey) {
    try {
        co_await bootstrapOnline(navigatorKey, true);
    } catch (const std::exception& error) {
        printV(QStringLiteral("The online start-up failed: ") + QString::fromUtf8(error.what()), {},
               LogLevel::error);
    }
}

// A route whose page the registry makes without parameters.
template <class Page>
PageRoute registryPageRoute(const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
    return handleRouteWithPlatformAwareness(pageFromRegistry<Page>(registry));
}

} // namespace

void registerAuthFlowPages(ServiceRegistry& registry, std::function<void()> bootstrapOnline) {
    // The wallet-unlock pages under their names, the TOTP code page, the four two-factor set-up pages
    // and the start-Tor page.
    walletUnlockPageRow<WalletUnlockLoadableViewModel>("wallet_unlock_loadable")(registry);
    walletPasswordLoginRow(registry);
    walletUnlockPageRow<WalletUnlockVerifiableViewModel>("wallet_unlock_verifiable")(registry);
    totpAuthCodePageRow(registry);
    setup2FAPageRow<Setup2FAInfoPage>()(registry);
    setup2FAPageRow<Setup2FAPage>()(registry);
    setup2FAPageRow<Setup2FAQRPage>()(registry);
    setup2FAPageRow<Modify2FAPage>()(registry);
    startTorPageRow(std::move(bootstrapOnline))(registry);
}

AppModule authPagesModule() {
    AppModule module;
    module.name = "ui/classic/auth";
    module.registerServices = [](RegistrySetup& setup) {
        registerAuthPages(setup.registry());
        auto online = [&setup] {
            [[maybe_unused]] QCoro::Task<> starting = startOnline(setup.navigatorKey());
        };
        registerAuthFlowPages(setup.registry(), online);
    };
    return module;
}

const RouteMaker makeDisclaimerRoute = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
    PageRoute route =
        handleRouteWithPlatformAwareness([] { return std::make_shared<DisclaimerPage>(false, kMoneroOnly); });
    // Only accepting leaves the terms.
    route.onBackRequest = [] { return false; };
    return route;
};

const RouteMaker makeReadDisclaimerRoute = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
    return handleRouteWithPlatformAwareness(
        [] { return std::make_shared<DisclaimerPage>(true, kMoneroOnly); });
};

const RouteMaker makeThirdPartyDisclaimerRoute = [](const RouteSettings&, ServiceRegistry&,
                                                    const RouteTable&) {
    return handleRouteWithPlatformAwareness([] {
        return std::make_shared<ThirdPartyDisclaimerPage>(QStringLiteral("Disclaimer"),
                                                          QStringLiteral("assets/text/disclaimer_deuro.txt"));
    });
};

const RouteMaker makeTotpAuthCodeRoute = [](const RouteSettings& settings, ServiceRegistry& registry,
                                            const RouteTable&) {
    const auto arguments = route_args::as<TotpAuthArgumentsModel>(settings.arguments);
    return handleRouteWithPlatformAwareness(pageFromRegistry<TotpAuthCodePage>(registry, arguments));
};

const RouteMaker makeWalletUnlockLoadableRoute = [](const RouteSettings& settings, ServiceRegistry& registry,
                                                    const RouteTable&) {
    const auto arguments = route_args::as<WalletUnlockArguments>(settings.arguments);
    return handleRouteWithPlatformAwareness(namedPageFromRegistry<WalletUnlockPage>(
        registry, QStringLiteral("wallet_unlock_loadable"), arguments, true));
};

const RouteMaker makeSetup2FAPageRoute = registryPageRoute<Setup2FAPage>;
const RouteMaker makeSetup2FAQRPageRoute = registryPageRoute<Setup2FAQRPage>;
const RouteMaker makeModify2FAPageRoute = registryPageRoute<Modify2FAPage>;
const RouteMaker makeSetup2FAInfoPageRoute = registryPageRoute<Setup2FAInfoPage>;
const RouteMaker makeStartTorRoute = registryPageRoute<StartTorPage>;

} // namespace qv
