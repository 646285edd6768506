#include "ui/classic/corvane/corvane_module.h"

#include "core/link_opener.h"
#include "core_services/qova_tor_instance.h"
#include "corvane/corvane_config.h"
#include "settings/fiat_disabled.h"
#include "app_core/exception_handler.h"
#include "dashboard/dashboard_view_model.h"
#include "dashboard/dex_navigation.h"
#include "dashboard/price_api_client.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/dex_limit_page.h"
#include "ui/classic/corvane/dex_page.h"
#include "ui/classic/corvane/dex_liquidity_page.h"
#include "ui/classic/corvane/dex_wrap_page.h"
#include "ui/classic/corvane/dex_range_page.h"
#include "ui/classic/corvane/dex_range_orders_page.h"
#include "ui/classic/corvane/dex_twap_page.h"
#include "ui/classic/corvane/evm_history_notice.h"
#include "ui/classic/corvane/nano_gpt_page.h"
#include "ui/classic/corvane/corvane_network_page.h"
#include "ui/classic/corvane/corvane_page.h"
#include "ui/classic/corvane/corvane_referral_lots_page.h"
#include "ui/classic/corvane/kvn_market_page.h"
#include "ui/classic/corvane/kvn_swap_page.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/page_route.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/classic/routing/route_table.h"

#include <QStackedWidget>

#include <QCoroSignal>

namespace qv {

namespace {

CorvaneEntryServices entryServices(ServiceRegistry* registry) {
    CorvaneEntryServices services;
    services.registry = registry;
    // The window's browser, registered after the pages: read when it is needed.
    if (registry->isRegistered<LinkOpener>())
        services.opener = *registry->get<LinkOpener>();
    return services;
}

// Pushes a page of the programme's visit over the one it is opened from.
void pushCorvanePage(ServiceRegistry& registry, QPointer<QWidget> from, const QString& typeName, std::any arguments) {
    Navigator* navigator = from ? navigatorOf(from) : nullptr;
    if (!navigator)
        return;
    ServiceRegistry* held = &registry;
    navigator->push(handleRouteWithPlatformAwareness([held, typeName, arguments](QWidget* parent) {
        return buildRegisteredPage(*held, typeName, arguments, typeName, parent);
    }));
}

// The legacy range positions in the visit's nested visit; ends once the page it was opened from is shown
// again (at once when the visit pushed nothing).
QCoro::Task<void> openLegacyRange(std::function<void(QWidget*, CorvaneOpenArgs)> nested, QPointer<QWidget> context) {
    Navigator* navigator = context ? navigatorOf(context) : nullptr;
    if (!nested || !navigator)
        co_return;
    const int depth = navigator->depth();
    CorvaneOpenArgs legacy;
    legacy.buy = true;
    legacy.legacyRange = true;
    nested(context, legacy);
    // The opener holds the dashboard's model and the entry's services, so the wallet too: nothing of them is
    // kept while the legacy page is open.
    nested = nullptr;
    QPointer<Navigator> held = navigator;
    while (held && held->depth() > depth) {
        // The next route change, or the navigator's end: a wait on the change alone never ended when the
        // window closed over the legacy page, and its frame kept the wallet.
        // (The wait is on a marker of our own, told by a name change, since a wait on the navigator's own
        // signals is delivered to the navigator and dropped with it.)
        QObject change;
        const auto tell = [&change] { change.setObjectName(QStringLiteral("changed")); };
        QObject::connect(held.data(), &Navigator::routeChanged, &change, tell);
        QObject::connect(held.data(), &QObject::destroyed, &change, tell);
        co_await qCoro(&change, &QObject::objectNameChanged);
    }
}

} // namespace

void registerCorvanePages(ServiceRegistry& registry) {
    ServiceRegistry* held = &registry;
    registerPage(registry, QStringLiteral("CorvaneEntry"),
                 [held](const std::any& arguments, QWidget* parent) {
                     const auto* model = std::any_cast<std::shared_ptr<DashboardViewModel>>(&arguments);
                     if (!model || !*model)
                         throw RouteArgumentError("the Corvane entry takes the dashboard's view model");
                     return new CorvaneEntry(*model, entryServices(held), parent);
                 });
    // The dashboard's market tab: selected while the dashboard's tab stack shows it.
    registerPage(registry, QStringLiteral("KvnMarketPage"), [held](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* given = std::any_cast<std::shared_ptr<DashboardViewModel>>(&arguments);
        if (!given || !*given)
            throw RouteArgumentError("the market tab takes the dashboard's view model");
        const std::shared_ptr<DashboardViewModel> model = *given;
        KvnMarketPageArguments page;
        page.model = model;
        page.scheduler = model->services().scheduler;
        if (held->isRegistered<PriceApiClient>())
            page.priceService = std::make_shared<KvnMarketPriceService>(held->get<PriceApiClient>());
        auto from = std::make_shared<QPointer<QWidget>>();
        page.openSwap = [held, model, from](bool buy) {
            if (*from)
                ExceptionHandler::runGuarded(CorvaneEntry::openKvnSwap(*from, model, entryServices(held), buy));
        };
        page.makeEntry = [held, model](QWidget* into) {
            return buildRegisteredPage(*held, QStringLiteral("CorvaneEntry"), model, std::nullopt, into);
        };
        page.openUrl = [held](const QUrl& url) {
            if (!held->isRegistered<LinkOpener>())
                return false;
            const auto opener = held->get<LinkOpener>();
            return opener->open && opener->open(url);
        };
        auto* made = new KvnMarketPage(std::move(page), parent);
        *from = made;
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            QPointer<KvnMarketPage> tab = made;
            QObject::connect(stack, &QStackedWidget::currentChanged, made, [stack, tab] {
                if (tab)
                    tab->setActive(stack->currentWidget() == tab);
            });
        }
        return made;
    });
    // The dashboard's DEX tab: every trading page, opened through the entry's visit.
    registerPage(registry, QStringLiteral("DexPage"), [held](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* given = std::any_cast<std::shared_ptr<DashboardViewModel>>(&arguments);
        if (!given || !*given)
            throw RouteArgumentError("the DEX tab takes the dashboard's view model");
        DexPageArguments page;
        page.model = *given;
        const std::shared_ptr<DashboardViewModel> model = *given;
        page.openDexTrade = [held, model](QWidget* context, CorvaneOpenArgs args) {
            const std::optional<bool> buy = args.buy;
            ExceptionHandler::runGuarded(
                CorvaneEntry::openDexTrade(QPointer<QWidget>(context), model, entryServices(held), buy, args));
        };
        return new DexPage(std::move(page), parent);
    });
    // The navigation bar's AI chat page, decided each time it is built: Tor enabled or outside requests
    // disabled show their message and load nothing.
    registerPage(registry, QStringLiteral("NanoGptPage"), [held](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* given = std::any_cast<std::shared_ptr<DashboardViewModel>>(&arguments);
        const SettingsStore* settings = given && *given ? (*given)->settingsStore().get() : nullptr;
        NanoGptPageArguments page;
        page.start = nanoGptStartAddress(CorvaneConfig::current().aiChatHost);
        const QovaTorInstancePtr tor = sharedTorInstance();
        page.torEnabled = tor && tor->enabled();
        page.externalDisabled = settings && isFiatDisabled(*settings);
        page.russian = settings && corvaneRussian(settings->languageCode.get());
        page.openOutside = [held](const QUrl& url) {
            if (!held->isRegistered<LinkOpener>())
                return false;
            const auto opener = held->get<LinkOpener>();
            return opener->open && opener->open(url);
        };
        return new NanoGptPage(std::move(page), parent);
    });
    // The notice above an EVM wallet's history, built by the history list.
    registerPage(registry, evmHistoryNoticeType(), [](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* given = std::any_cast<EvmHistoryNoticeArguments>(&arguments);
        if (!given)
            throw RouteArgumentError("the EVM history notice takes its inputs");
        return new EvmHistoryNotice(*given, parent);
    });
    // The dashboard's ways in: the balance cards' Buy pill and its DEX tab.
    registry.registerSingleton(
        std::make_shared<DexTradeOpener>(
            [held](QObject* context, std::shared_ptr<DashboardViewModel> model, bool buy) {
                if (auto* widget = qobject_cast<QWidget*>(context); widget && model)
                    ExceptionHandler::runGuarded(
                        CorvaneEntry::openKvnSwap(QPointer<QWidget>(widget), model, entryServices(held), buy));
            }),
        kvnSwapOpenerName());
    registry.registerSingleton(
        std::make_shared<DexTradeOpener>(
            [held](QObject* context, std::shared_ptr<DashboardViewModel> model, bool buy) {
                if (auto* widget = qobject_cast<QWidget*>(context); widget && model)
                    ExceptionHandler::runGuarded(
                        CorvaneEntry::openDexTrade(QPointer<QWidget>(widget), model, entryServices(held), buy));
            }),
        dexTradeOpenerName());
    registerPage(
        registry, QStringLiteral("KvnSwapPage"), [](const std::any& arguments, QWidget* parent) -> QWidget* {
            const auto* visit = std::any_cast<CorvaneVisit>(&arguments);
            // Opened without a visit there is no wallet check, session or client behind it: the route's
            // no-route page stands (the balance card's Buy pill opens a visit instead).
            if (!visit)
                return makeNoRoutePage(QStringLiteral("/kvn_swap"), parent);
            KvnSwapPageArguments page;
            try {
                page.swap =
                    std::make_shared<KvnSwapClient>(visit->client, dexMarketQuoteToken(visit->args.market));
            } catch (const std::invalid_argument& e) {
                page.swapError = QString::fromUtf8(e.what());
            }
            page.buy = visit->args.buy.value_or(true);
            page.russian = visit->model && visit->model->settingsStore() &&
                           corvaneRussian(visit->model->settingsStore()->languageCode.get());
            page.authorize = visit->authorize;
            page.openTransaction = visit->openTransaction;
            auto* made = new KvnSwapPage(std::move(page), parent);
            QPointer<KvnSwapPage> held = made;
            const auto nested = visit->openNested;
            made->setOpenWrap([held, nested] {
                CorvaneOpenArgs wrap;
                wrap.buy = true;
                wrap.wrap = true;
                if (held && nested)
                    nested(held, wrap);
            });
            return made;
        });
    registerPage(registry, QStringLiteral("DexWrapPage"), [](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* visit = std::any_cast<CorvaneVisit>(&arguments);
        // Only a visit has the wallet check, session, client and actions the page acts through.
        if (!visit || !visit->actions || !visit->client || !visit->model || !visit->model->services().preferences)
            return makeNoRoutePage(QStringLiteral("DexWrapPage"), parent);
        const bool russian =
            visit->model->settingsStore() && corvaneRussian(visit->model->settingsStore()->languageCode.get());
        auto state = std::make_shared<DexOperationState>(visit->client, *visit->actions,
                                                         visit->model->services().preferences, russian);
        return new DexWrapPage(std::move(state), parent);
    });
    registerPage(registry, QStringLiteral("DexRangePage"), [](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* visit = std::any_cast<CorvaneVisit>(&arguments);
        // Only a visit has the wallet check, session, client and actions the page acts through.
        if (!visit || !visit->actions || !visit->client || !visit->model || !visit->model->services().preferences)
            return makeNoRoutePage(QStringLiteral("DexRangePage"), parent);
        const bool russian =
            visit->model->settingsStore() && corvaneRussian(visit->model->settingsStore()->languageCode.get());
        auto state = std::make_shared<DexOperationState>(visit->client, *visit->actions,
                                                         visit->model->services().preferences, russian);
        return new DexRangePage(std::move(state), parent);
    });
    registerPage(registry, QStringLiteral("DexRangeOrdersPage"), [](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* visit = std::any_cast<CorvaneVisit>(&arguments);
        // Only a visit has the wallet check, session, client and actions the page acts through.
        if (!visit || !visit->actions || !visit->client || !visit->model || !visit->model->services().preferences)
            return makeNoRoutePage(QStringLiteral("DexRangeOrdersPage"), parent);
        const bool russian =
            visit->model->settingsStore() && corvaneRussian(visit->model->settingsStore()->languageCode.get());
        const auto preferences = visit->model->services().preferences;
        auto state = std::make_shared<DexOperationState>(visit->client, *visit->actions, preferences, russian);
        DexRangeOrdersPageArguments page;
        page.preferences = preferences;
        const auto nested = visit->openNested;
        page.openLegacy = [nested](QWidget* context) { return openLegacyRange(nested, context); };
        return new DexRangeOrdersPage(std::move(state), std::move(page), parent);
    });
    registerPage(registry, QStringLiteral("DexLiquidityPage"), [](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* visit = std::any_cast<CorvaneVisit>(&arguments);
        // Only a visit has the wallet check, session, client and actions the page acts through.
        if (!visit || !visit->actions || !visit->client || !visit->model || !visit->model->services().preferences)
            return makeNoRoutePage(QStringLiteral("DexLiquidityPage"), parent);
        const bool russian =
            visit->model->settingsStore() && corvaneRussian(visit->model->settingsStore()->languageCode.get());
        auto state = std::make_shared<DexOperationState>(visit->client, *visit->actions,
                                                         visit->model->services().preferences, russian);
        return new DexLiquidityPage(std::move(state), std::make_shared<DexLiquidityClient>(visit->client), parent);
    });
    registerPage(registry, QStringLiteral("DexTwapPage"), [](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* visit = std::any_cast<CorvaneVisit>(&arguments);
        // Only a visit has the wallet check, session, client and actions the page acts through.
        if (!visit || !visit->actions || !visit->client || !visit->model || !visit->model->services().preferences)
            return makeNoRoutePage(QStringLiteral("DexTwapPage"), parent);
        const bool russian =
            visit->model->settingsStore() && corvaneRussian(visit->model->settingsStore()->languageCode.get());
        auto state = std::make_shared<DexOperationState>(visit->client, *visit->actions,
                                                         visit->model->services().preferences, russian);
        DexTwapPageArguments page;
        page.client = std::make_shared<DexTwapClient>(DexClient::of(visit->client), visit->args.market);
        page.buy = visit->args.buy.value_or(true);
        auto* made = new DexTwapPage(std::move(state), std::move(page), parent);
        QPointer<DexTwapPage> from = made;
        const auto nested = visit->openNested;
        made->setOpenWrap([from, nested] {
            CorvaneOpenArgs wrap;
            wrap.buy = true;
            wrap.wrap = true;
            if (from && nested)
                nested(from, wrap);
        });
        return made;
    });
    registerPage(registry, QStringLiteral("DexLimitPage"), [](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* visit = std::any_cast<CorvaneVisit>(&arguments);
        // Only a visit has the wallet check, session and client the page acts through.
        if (!visit || !visit->session || !visit->client || !visit->model || !visit->model->services().preferences)
            return makeNoRoutePage(QStringLiteral("DexLimitPage"), parent);
        DexLimitPageArguments page;
        page.client = std::make_shared<DexClient>(DexClient::of(visit->client));
        page.market = visit->args.market;
        page.buy = visit->args.buy.value_or(true);
        // The page signs DEX orders, as the range sell-order page does, and sends through the session
        // with the record callback; the explorer is the visit's.
        page.actions = corvaneDexActions(visit->session, CorvanePageKind::rangeOrders, visit->authorize, LinkOpener());
        page.actions.viewTransaction = visit->openTransaction;
        page.preferences = visit->model->services().preferences;
        page.russian =
            visit->model->settingsStore() && corvaneRussian(visit->model->settingsStore()->languageCode.get());
        return new DexLimitPage(std::move(page), parent);
    });
    registerPage(registry, QStringLiteral("CorvanePage"), [held](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* visit = std::any_cast<CorvaneVisit>(&arguments);
        // Without a visit there is no wallet check, session or client behind it.
        if (!visit)
            return makeNoRoutePage(QStringLiteral("CorvanePage"), parent);
        programme::CorvanePageArguments page;
        page.client = visit->client;
        page.russian = visit->model && visit->model->settingsStore() &&
                       corvaneRussian(visit->model->settingsStore()->languageCode.get());
        page.authorize = visit->authorize;
        page.openTransaction = visit->openTransaction;
        const bool russian = page.russian;
        auto* made = new programme::CorvanePage(std::move(page), parent);
        QPointer<QWidget> from = made;
        const std::shared_ptr<CorvaneClient> client = visit->client;
        made->setOpenNetwork([held, from, client, russian](const CorvaneSnapshot& snapshot) {
            programme::CorvaneNetworkPageArguments network;
            network.client = client;
            network.snapshot = std::make_shared<const CorvaneSnapshot>(snapshot);
            network.russian = russian;
            pushCorvanePage(*held, from, QStringLiteral("CorvaneNetworkPage"), network);
        });
        return made;
    });
    registerPage(registry, QStringLiteral("CorvaneNetworkPage"), [held](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* given = std::any_cast<programme::CorvaneNetworkPageArguments>(&arguments);
        if (!given || !given->client)
            return makeNoRoutePage(QStringLiteral("CorvaneNetworkPage"), parent);
        programme::CorvaneNetworkPageArguments network = *given;
        // The page it is opened from, known once made.
        auto from = std::make_shared<QPointer<QWidget>>();
        const std::shared_ptr<CorvaneClient> client = network.client;
        const bool russian = network.russian;
        network.openLots = [held, from, client, russian](QString address) {
            programme::CorvaneReferralLotsPageArguments lots{client, std::move(address), russian};
            pushCorvanePage(*held, *from, QStringLiteral("CorvaneReferralLotsPage"), lots);
        };
        auto* made = new programme::CorvaneNetworkPage(std::move(network), parent);
        *from = made;
        return made;
    });
    registerPage(registry, QStringLiteral("CorvaneReferralLotsPage"), [](const std::any& arguments, QWidget* parent) -> QWidget* {
        const auto* given = std::any_cast<programme::CorvaneReferralLotsPageArguments>(&arguments);
        if (!given || !given->client)
            return makeNoRoutePage(QStringLiteral("CorvaneReferralLotsPage"), parent);
        return new programme::CorvaneReferralLotsPage(*given, parent);
    });
}

AppModule corvaneModule() {
    AppModule module;
    module.name = "ui/classic/corvane";
    module.registerServices = [](RegistrySetup& setup) { registerCorvanePages(setup.registry()); };
    return module;
}

} // namespace qv
