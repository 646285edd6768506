#include "ui/classic/corvane/corvane_module.h"

#include "core/link_opener.h"
#include "app_core/exception_handler.h"
#include "dashboard/dashboard_view_model.h"
#include "dashboard/dex_navigation.h"
#include "settings/settings_store.h"
#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/dex_wrap_page.h"
#include "ui/classic/corvane/corvane_page.h"
#include "ui/classic/corvane/kvn_swap_page.h"
#include "ui/classic/routing/page_route.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/classic/routing/route_table.h"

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
    registerPage(registry, QStringLiteral("CorvanePage"), [](const std::any& arguments, QWidget* parent) -> QWidget* {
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
        return new programme::CorvanePage(std::move(page), parent);
    });
}

AppModule corvaneModule() {
    AppModule module;
    module.name = "ui/classic/corvane";
    module.registerServices = [](RegistrySetup& setup) { registerCorvanePages(setup.registry()); };
    return module;
}

} // namespace qv
