#include "ui/classic/app_core/app_root.h"

#include "l10n/texts.h"
#include "ui/classic/corvane/biometric_setup_page.h"

#include "app_core/app_reactions.h"
#include "app_core/deep_link_view_model.h"
#include "app_core/exception_handler.h"
#include "app_core/node_switching_service.h"
#include "app_core/payjoin_hooks.h"
#include "app_core/scanner/ur_qr_data.h"
#include "auth/start_tor_view_model.h"
#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/qt_timer_scheduler.h"
#include "core_services/hardware/connect_device_params.h"
#include "core_services/print_v.h"
#include "core_services/qova_tor_instance.h"
#include "core_services/service_registry.h"
#include "dashboard/trade_monitor.h"
#include "hardware/view_models/start_up_device_load.h"
#include "l10n/language/language_binding.h"
#include "lifecycle/lifecycle_registrations.h"
#include "lifecycle/wallet_manager.h"
#include "proxies/evm/evm.h"
#include "proxies/proxy_globals.h"
#include "settings/fiat_currency.h"
#include "settings/settings_store.h"
#include "ui/classic/app_core/app_modules.h"
#include "ui/classic/app_core/app_routes.h"
#include "ui/classic/app_core/error_presenter.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/kit/window_state.h"
#include "ui/new/kit/money_settings_provider.h"
#include "web3/wallet_connect/bottom_sheet_service.h"

#include <system_state/connectivity.h>
#include <system_state/wake_lock.h>

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace qv {

namespace {

QLabel* makeText(const QString& text, const char* objectName, int pointSize) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

// A token's USD price from the fiat price service, through Tor when the fiat mode says so; none when it has
// no price.
EVM::TokenUsdPrice tokenUsdPrice() {
    return [](CryptoCurrency::Ptr token) -> QCoro::Task<std::optional<double>> {
        ServiceRegistry& services = serviceRegistry();
        if (!services.isRegistered<FiatPriceSource>() || !services.isRegistered<SettingsStore>())
            co_return std::nullopt;
        const std::shared_ptr<FiatPriceSource> source = services.get<FiatPriceSource>();
        const std::shared_ptr<SettingsStore> settings = services.get<SettingsStore>();
        if (!source || !settings)
            co_return std::nullopt;
        const bool torOnly = settings->fiatApiMode.get() == &FiatApiMode::torOnly();
        const std::optional<double> price = co_await source->fetchPrice(token, &FiatCurrency::usd(), torOnly);
        co_return price;
    };
}

// The registered price source, looked up when asked: the registry is filled after the reactions' environment
// is installed.
class RegisteredPriceSource final : public FiatPriceSource {
public:
    QCoro::Task<std::optional<double>> fetchPrice(CryptoCurrency::Ptr currency, const FiatCurrency* fiat,
                                                  bool torOnly) override {
        ServiceRegistry& services = serviceRegistry();
        if (!services.isRegistered<FiatPriceSource>())
            co_return std::nullopt;
        const std::shared_ptr<FiatPriceSource> source = services.get<FiatPriceSource>();
        const std::optional<double> price = co_await source->fetchPrice(std::move(currency), fiat, torOnly);
        co_return price;
    }
};

// The token hooks of the reactions: the EVM wallets' through the EVM proxy, a Tron or Solana wallet's tokens
// through its own proxy.
void setEvmTokenReactions(AppReactionEnvironment& environment) {
    environment.discoverAndAddWalletTokens = [](std::shared_ptr<WalletBase> wallet) -> QCoro::Task<> {
        EVM* proxy = evm();
        if (wallet && proxy && isEvmWalletType(wallet->type()))
            co_await proxy->discoverAndAddWalletTokens(*wallet, tokenUsdPrice());
        if (Solana* solanaProxy = solana(); wallet && solanaProxy && wallet->type() == WalletType::solana)
            co_await solanaProxy->discoverAndAddWalletTokens(*wallet, tokenUsdPrice());
    };
    environment.walletTokens = [](WalletBase& wallet) {
        QList<CryptoCurrency::Ptr> tokens;
        EVM* proxy = evm();
        if (proxy && isEvmWalletType(wallet.type())) {
            for (const std::shared_ptr<Erc20Token>& token : proxy->walletTokens(wallet))
                tokens.append(token);
        }
        if (Tron* tronProxy = tron(); tronProxy && wallet.type() == WalletType::tron)
            tokens = tronProxy->walletTokens(wallet);
        if (Solana* solanaProxy = solana(); solanaProxy && wallet.type() == WalletType::solana)
            tokens = solanaProxy->walletTokens(wallet);
        return tokens;
    };
}

// "Ledger Error" with the message: `try_again` sets `again`, `cancel` leaves it; both close it. A tap
// beside it does nothing.
QPointer<QDialog> showLedgerRetryAlert(QWidget* over, const QString& message, std::shared_ptr<bool> again) {
    return kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertBarrierDismissible = false;
            options.alertLeftActionButtonKey = QStringLiteral("try_again");
            options.alertRightActionButtonKey = QStringLiteral("cancel");
            // "Ledger Error" has no key; the message comes as the device gave it.
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [message] {
                    return kit::AlertTexts{QStringLiteral("Ledger Error"), message, S::current().try_again(),
                                           S::current().cancel()};
                },
                {}, {}, options);
            alert->setObjectName(QStringLiteral("ledger_retry_alert"));
            kit::closeOnPress(alert, options.alertLeftActionButtonKey, [again] { *again = true; });
            kit::closeOnPress(alert, options.alertRightActionButtonKey);
            return alert;
        },
        over, false);
}

// The device page's callback at start-up, shown over the page that connected the device. A pop-up the
// route stack's replacement removes goes with it, as the pages do.
StartUpDeviceCallbackHooks startUpDeviceHooks(QPointer<RootNavigator> navigator,
                                              std::function<QCoro::Task<>()> load, QPointer<QWidget> page) {
    StartUpDeviceCallbackHooks hooks;
    hooks.load = std::move(load);
    hooks.monero = monero();
    const auto over = [navigator, page]() -> QWidget* { return page ? page.data() : navigator.data(); };
    hooks.showUnexpectedError = [over](const QString& text) {
        const QString buttonKey = QStringLiteral("try_again");
        kit::showPopUp(
            [&](QWidget* window) -> QDialog* {
                auto* alert = new kit::AlertWithOneAction(
                    window,
                    [text] {
                        return kit::AlertTexts{
                            QStringLiteral("Unexpected Error"), text, {}, S::current().try_again()};
                    },
                    {}, true, buttonKey);
                alert->setObjectName(QStringLiteral("unexpected_device_error_alert"));
                kit::closeOnPress(alert, buttonKey);
                return alert;
            },
            over(), true);
    };
    auto proceed = std::make_shared<QPointer<QDialog>>();
    hooks.showProceedOnDevice = [over, proceed] {
        const QString buttonKey = QStringLiteral("cancel");
        *proceed = kit::showPopUp(
            [&](QWidget* window) -> QDialog* {
                auto* alert = new kit::AlertWithOneAction(
                    window,
                    [] {
                        const S& s = S::current();
                        return kit::AlertTexts{
                            s.proceed_on_device(), s.proceed_on_device_description(), {}, s.cancel()};
                    },
                    {}, false, buttonKey);
                alert->setObjectName(QStringLiteral("proceed_on_device_alert"));
                kit::closeOnPress(alert, buttonKey);
                return alert;
            },
            over(), false);
    };
    hooks.askToRetry = [over](QString message) -> QCoro::Task<bool> {
        auto again = std::make_shared<bool>(false);
        QPointer<QDialog> alert = showLedgerRetryAlert(over(), message, again);
        (void)co_await kit::dialogAccepted(alert);
        co_return *again;
    };
    hooks.pageMounted = [page] { return !page.isNull(); };
    hooks.showNextSheet = [] {
        ServiceRegistry& services = serviceRegistry();
        if (services.isRegistered<BottomSheetService>())
            services.get<BottomSheetService>()->showNext();
    };
    hooks.openDashboard = [navigator, proceed]() -> QCoro::Task<> {
        if (*proceed)
            (*proceed)->reject();
        if (navigator)
            navigator->replaceAll(QStringLiteral("/dashboard"));
        co_return;
    };
    return hooks;
}

// A wallet that opens only with its device (a Ledger-backed Monero wallet): the device page alone, in
// reconnect mode; once the device is there the wallet opens and the dashboard takes over.
void openStartUpDeviceConnection(QPointer<RootNavigator> navigator, std::function<QCoro::Task<>()> load) {
    if (!navigator)
        return;
    ConnectDevicePageParams params;
    params.walletType = WalletType::monero;
    params.hardwareWalletType = HardwareWalletType::ledger;
    params.allowChangeWallet = true;
    params.isReconnect = true;
    params.onConnectDevice = [navigator, load](QObject* context, std::any device) {
        QPointer<QWidget> page = qobject_cast<QWidget*>(context);
        ExceptionHandler::runGuarded(
            runStartUpDeviceCallback(std::move(device), startUpDeviceHooks(navigator, load, page)));
    };
    navigator->pushNamedAndRemoveUntil(QStringLiteral("/device/connect"), params,
                                       [](const PageRoute&) { return false; });
}

// What the app-wide reactions call into: the root navigator, the link holder, the built-in Tor, the
// wallet lifecycle, the fiat prices, the EVM and Tron wallets' tokens, for payjoin, the Bitcoin proxy,
// and the system's network connectivity and wake lock.
void installReactionEnvironment(QPointer<RootNavigator> navigator) {
    AppReactionEnvironment environment;
    environment.connectivity = [] {
        static qvsystem::SystemConnectivity system;
        return system.kinds();
    };
    environment.setWakeLock = [](bool on) {
        // Kept to the end of the process, past the bus: the desktop drops a leaving client's inhibit.
        static auto* lock = new qvsystem::ScreenSaverWakeLock(QGuiApplication::applicationDisplayName(),
                                                              QStringLiteral("Synchronising the wallet"));
        lock->setOn(on);
    };
    setLifecycleReactions(environment);
    setEvmTokenReactions(environment);
    environment.priceSource = std::make_shared<RegisteredPriceSource>();
    environment.ensureGroupHasHashedIdentifier = [](std::shared_ptr<WalletBase> wallet) -> QCoro::Task<> {
        if (wallet)
            serviceRegistry().get<WalletManager>()->ensureGroupHasHashedIdentifier(*wallet);
        co_return;
    };
    // The load the reactions hold when the page opens.
    environment.openDeviceConnection = [navigator]() -> QCoro::Task<> {
        openStartUpDeviceConnection(navigator, appReactions().environment().loadCurrentWallet);
        co_return;
    };
    environment.replaceRouteStack = [navigator](const QString& route) {
        if (navigator)
            navigator->replaceAll(route);
    };
    environment.afterNextFrame = [](std::function<void()> run) { QTimer::singleShot(0, std::move(run)); };
    environment.updatePayjoinState = &updatePayjoinStateOf;
    environment.resumePayjoinSessions = &resumePayjoinSessionsOf;
    // Looked up when called: the registry is filled after this is installed.
    environment.markReadyToOpenPage = []() -> QCoro::Task<> {
        const std::shared_ptr<LinkViewModel> links = serviceRegistry().get<LinkViewModel>();
        co_await links->markReadyToOpenPage();
    };
    environment.ensureTorStarted = []() -> QCoro::Task<> {
        const QovaTorInstancePtr tor = sharedTorInstance();
        if (!tor)
            throw QovaException(QStringLiteral("The built-in Tor could not be created; not connecting"));
        QCoro::Task<> starting = ensureTorStarted(nullptr, TorWaitScope{tor, nullptr, std::nullopt});
        co_await std::move(starting);
    };
    if (!reactive::defaultScheduler()) {
        static QtTimerScheduler scheduler;
        environment.scheduler = &scheduler;
    }
    appReactions().setEnvironment(std::move(environment));
}

// The error sink's pop-ups over the root navigator's window, the user's mail client for the report and
// the current wallet's type for its records.
void installExceptionHandler(qvprefs::Preferences* preferences, QPointer<RootNavigator> navigator) {
    ExceptionHandlerEnvironment handler;
    handler.preferences = preferences;
    handler.presenter = std::make_shared<ClassicErrorPresenter>(QPointer<QWidget>(navigator.data()));
    handler.mailComposer =
        std::make_shared<MailtoComposer>([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    handler.currentWalletType = []() -> std::optional<QString> {
        const std::shared_ptr<AppStore> store = serviceRegistry().get<AppStore>();
        const std::shared_ptr<WalletBase> wallet = reactive::untracked([&] { return store->wallet.get(); });
        if (!wallet)
            return std::nullopt;
        return enumName(wallet->type());
    };
    ExceptionHandler::install(std::move(handler));
    setCorruptedSeedsPresenter(
        std::make_shared<ClassicCorruptedSeedsPresenter>(QPointer<QWidget>(navigator.data())));
}

} // namespace

QString firstRouteName(AuthenticationState state, bool builtinTor) {
    if (state == AuthenticationState::uninitialized)
        return QStringLiteral("/welcome");
    return builtinTor ? QStringLiteral("/start_tor") : QStringLiteral("/login");
}

QWidget* makeLaunchPage() {
    return new CorvaneLaunchScreen;
}

QWidget* makeTopLevelErrorPage(const QString& error, const QString& stackTrace) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("top_level_error_page"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 50, 20, 20);
    column->addWidget(makeText(QStringLiteral("Error:\n") + error, "top_level_error_text", 22));
    column->addWidget(makeText(QStringLiteral("Stack trace:\n") + stackTrace, "top_level_stack_trace", 16));
    column->addStretch();
    scroll->setWidget(body);
    return scroll;
}

RootNavigator::RootNavigator(RouteGenerator generator, QWidget* parent)
    : Navigator(std::move(generator), parent) {
    setObjectName(QStringLiteral("root_navigator"));
}

void RootNavigator::push(const QString& route, std::any arguments) {
    pushNamed(route, std::move(arguments));
}

void RootNavigator::replaceAll(const QString& route) {
    pushNamedAndRemoveUntil(route, {}, {});
}

AppRootServices AppRootServices::fromRegistry(ServiceRegistry& registry) {
    AppRootServices services;
    services.appStore = registry.get<AppStore>();
    services.authService = registry.get<AuthService>();
    services.authenticationStore = registry.get<AuthenticationStore>();
    services.settingsStore = services.appStore->settingsStore;
    services.themeStore = registry.get<ThemeStore>();
    if (registry.isRegistered<TradeMonitor>()) {
        const auto monitor = registry.get<TradeMonitor>();
        services.gateHooks.stopUnattendedWork = [monitor] { monitor->stopTradeMonitoring(); };
        services.gateHooks.resumeWork = [monitor] { monitor->resumeTradeMonitoring(); };
    }
    return services;
}

// Hands the root navigator's pushes and pops to the app-wide store's route observer of the latest
// rebuild; replacements and removals leave the current route as it is.
class AppRoot::RouteObserver final : public NavigatorObserver {
public:
    explicit RouteObserver(AppRoot& root) : m_root(root) {}

    void didPush(const PageRoute& route, const PageRoute* previousRoute) override {
        if (const std::shared_ptr<AppRouteObserver> observer = m_root.m_appRouteObserver) {
            const std::optional<RouteInfo> previous = info(previousRoute);
            observer->didPush(RouteInfo{route.name}, previous ? &*previous : nullptr);
        }
    }
    void didPop(const PageRoute& route, const PageRoute* previousRoute) override {
        if (const std::shared_ptr<AppRouteObserver> observer = m_root.m_appRouteObserver) {
            const std::optional<RouteInfo> previous = info(previousRoute);
            observer->didPop(RouteInfo{route.name}, previous ? &*previous : nullptr);
        }
    }
    void didReplace(const PageRoute&, const PageRoute&) override {}
    void didRemove(const PageRoute&, const PageRoute*) override {}

private:
    static std::optional<RouteInfo> info(const PageRoute* route) {
        return route ? std::optional<RouteInfo>(RouteInfo{route->name}) : std::nullopt;
    }

    AppRoot& m_root;
};

AppRoot::AppRoot(AppRootServices services, RootNavigator* navigator, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_navigator(navigator) {
    setObjectName(QStringLiteral("app_root"));
    // Before any page is built, so that the first one already has the setting's texts and direction.
    m_language = std::make_unique<LanguageBinding>(
        m_services.settingsStore->languageCode,
        LanguageBinding::Options{
            {}, [](Qt::LayoutDirection direction) { QGuiApplication::setLayoutDirection(direction); }});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Every page, and every sheet over the window, finds the amount display settings above it.
    layout->addWidget(new newui::MoneySettingsProvider(navigator, *m_services.settingsStore, this));
    // Owned by the root: it applies the store's theme for as long as the root lives, and a change fades
    // over the root's window.
    auto* themes = new kit::ThemeProvider(*m_services.themeStore, this);
    themes->fadeChangesOver(this);

    RootGateHooks hooks = m_services.gateHooks;
    // The camera's permission prompt pauses the application; while the scanner is open that is no leave.
    if (!hooks.isQrScannerPresented)
        hooks.isQrScannerPresented = [] { return qrScannerOpen(); };
    // A Bitcoin wallet's payjoin sessions stop while the application is away, and come back with it
    // when payjoin is on.
    hooks.stopUnattendedWork = [appStore = m_services.appStore, stop = std::move(hooks.stopUnattendedWork)] {
        if (stop)
            stop();
        if (appStore && appStore->wallet.get())
            stopPayjoinSessionsOf(*appStore->wallet.get());
    };
    hooks.resumeWork = [appStore = m_services.appStore, settings = m_services.settingsStore,
                        resumeWork = std::move(hooks.resumeWork)] {
        if (resumeWork)
            resumeWork();
        if (appStore && appStore->wallet.get() && settings && settings->usePayjoin.get())
            resumePayjoinSessionsOf(*appStore->wallet.get());
        if (appStore)
            ExceptionHandler::runGuarded(checkSocketHealthOnResume(appStore->wallet.get()));
    };
    hooks.unlocked = [this, unlocked = std::move(hooks.unlocked)] {
        if (unlocked)
            unlocked();
        followPlatformTheme();
    };
    m_gate = std::make_unique<RootGate>(*m_services.authenticationStore, *m_services.settingsStore,
                                        *m_services.authService, navigator, std::move(hooks));
    m_routeObserver = std::make_unique<RouteObserver>(*this);
    navigator->addObserver(m_routeObserver.get());

    m_rebuild = reactive::autorun(
        [this] {
            const AuthenticationState state = m_services.authenticationStore->state.get();
            const bool builtinTor = m_services.settingsStore->currentBuiltinTor.get();
            m_services.themeStore->currentTheme.get();
            m_firstRoute = firstRouteName(state, builtinTor);
            m_appRouteObserver = std::make_shared<AppRouteObserver>(m_services.appStore);
            ++m_rebuilds;
        },
        {.name = "AppState"});
    // Outside the rebuild, so that what the first page reads does not rebuild the root.
    if (navigator->depth() == 0)
        navigator->pushNamed(m_firstRoute);

    [[maybe_unused]] auto started = m_gate->start();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppRoot::applicationStateChanged);
}

AppRoot::~AppRoot() {
    m_rebuild = {};
    m_navigator->removeObserver(m_routeObserver.get());
}

void AppRoot::applicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        if (!m_away)
            return;
        m_away = false;
        [[maybe_unused]] auto resumed = m_gate->resumed();
        if (serviceRegistry().isRegistered<NodeSwitchingService>())
            ExceptionHandler::runGuarded(serviceRegistry().get<NodeSwitchingService>()->performHealthCheck());
        return;
    }
    if (m_away)
        return;
    m_away = true;
    m_gate->paused();
}

void AppRoot::followPlatformTheme() {
    if (m_services.themeStore->themeMode.get() != ThemeMode::system)
        return;
    QTimer::singleShot(100, this, [this] {
        ThemeStore& store = *m_services.themeStore;
        if (store.themeMode.get() != ThemeMode::system)
            return;
        try {
            const MaterialTheme theme = store.getThemeFromSystem();
            if (!(theme == store.currentTheme.get()))
                store.setTheme(theme);
        } catch (const std::exception& e) {
            printV(QStringLiteral("Could not follow the platform's appearance: ") +
                       QString::fromUtf8(e.what()),
                   {}, LogLevel::error);
        }
    });
}

namespace {

// Shows the notice once the root is on the screen (the shell may show the window after start-up).
class DamagedPreferencesNotice : public QObject {
public:
    DamagedPreferencesNotice(QWidget* root, QString movedTo) : QObject(root), m_movedTo(std::move(movedTo)) {
        if (root->isVisible())
            QTimer::singleShot(0, this, [this, root] { show(root); });
        else
            root->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            auto* root = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, this, [this, root] { show(root); });
        }
        return false;
    }

private:
    void show(QWidget* root) {
        const QString buttonKey = QStringLiteral("damaged_preferences_notice_ok_button");
        const QString text = QStringLiteral("The settings file was damaged and has been set aside as\n%1\n\n"
                                            "Your wallets are kept. The settings are back to their defaults.")
                                 .arg(QDir::toNativeSeparators(m_movedTo));
        kit::showPopUp(
            [&](QWidget* window) -> QDialog* {
                auto* alert = new kit::AlertWithOneAction(window, QStringLiteral("Settings reset"), text,
                                                          QStringLiteral("OK"), {}, false, {}, buttonKey);
                alert->setObjectName(QStringLiteral("damaged_preferences_notice"));
                if (auto* ok = alert->findChild<QPushButton*>(buttonKey))
                    QObject::connect(ok, &QPushButton::clicked, alert, &QDialog::accept);
                return alert;
            },
            root, false);
        deleteLater();
    }

    QString m_movedTo;
};

} // namespace

void noticeDamagedPreferences(QWidget* root, const QString& movedTo) {
    new DamagedPreferencesNotice(root, movedTo);
}

QCoro::Task<> runApp(QMainWindow* window, AppRunOptions options) {
    QPointer<QMainWindow> guard(window);
    window->setWindowIcon(kit::productMarkIcon());
    kit::DesktopKeys::install(window);
    window->setCentralWidget(makeLaunchPage());

    // Made first so that the services that navigate by themselves can hold it from the registry on.
    QPointer<RootNavigator> navigator = new RootNavigator(&createRoute);
    options.startUp.navigatorKey = navigator.data();
    options.startUp.modules = windowModules();
    // Before start-up, which starts the reactions when the built-in Tor is off.
    installReactionEnvironment(navigator);
    // The theme store reads the platform's appearance while it loads.
    setPlatformBrightnessSource(&kit::ThemeProvider::platformBrightness);

    // There is no stack to unwind into text here; the step that failed stands for the trace.
    QString lastStep;
    auto reportStep = std::move(options.startUp.onStep);
    options.startUp.onStep = [&lastStep, reportStep](StartUpStep step) {
        lastStep = QString::fromLatin1(startUpStepName(step));
        if (reportStep)
            reportStep(step);
    };

    std::exception_ptr failure;
    try {
        StartedApp app = co_await startUp(std::move(options.startUp));
        // The handler reads and writes its offer marks through a plain pointer for the rest of the
        // process: keep these preferences alive until a later start installs others.
        static std::shared_ptr<qvprefs::Preferences> handlerPreferences;
        handlerPreferences = app.preferences;
        installExceptionHandler(handlerPreferences.get(), navigator);

        AppRootServices services = AppRootServices::fromRegistry(serviceRegistry());
        if (!guard || !navigator) { // the window went away while storage was prepared
            delete navigator.data();
            co_return;
        }
        auto* root = new AppRoot(std::move(services), navigator.data());
        window->setCentralWidget(root);
        // The place the user left the window in, now that the preferences are open.
        kit::WindowStateKeeper::install(window, app.preferences);
        if (app.preferencesMovedAsideTo)
            noticeDamagedPreferences(root, *app.preferencesMovedAsideTo);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;

    delete navigator.data();
    const QString error = startUpErrorText(failure);
    const QString trace =
        QStringLiteral("#0 startUp (%1)").arg(lastStep.isEmpty() ? QStringLiteral("?") : lastStep);
    printV(QStringLiteral("Start-up failed: ") + error, {}, LogLevel::error);
    if (guard)
        guard->setCentralWidget(makeTopLevelErrorPage(error, trace));
    try {
        if (options.onStartUpError) {
            co_await options.onStartUpError(error, trace);
        } else {
            ErrorDetails details;
            details.exception = error;
            details.stackTrace = trace;
            co_await ExceptionHandler::onError(std::move(details));
        }
    } catch (...) {
        printV(QStringLiteral("Cannot record the start-up error"), {}, LogLevel::error);
    }
}

} // namespace qv
