#include "ui/classic/corvane/corvane_module.h"

#include "core/link_opener.h"
#include "dashboard/dashboard_view_model.h"
#include "settings/settings_store.h"
#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/kvn_swap_page.h"
#include "ui/classic/routing/page_route.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/classic/routing/route_table.h"

namespace qv {

void registerCorvanePages(ServiceRegistry& registry) {
    ServiceRegistry* held = &registry;
    registerPage(registry, QStringLiteral("CorvaneEntry"),
                 [held](const std::any& arguments, QWidget* parent) {
                     const auto* model = std::any_cast<std::shared_ptr<DashboardViewModel>>(&arguments);
                     if (!model || !*model)
                         throw RouteArgumentError("the Corvane entry takes the dashboard's view model");
                     CorvaneEntryServices services;
                     services.registry = held;
                     // The window's browser, registered after the pages: read when the card is built.
                     if (held->isRegistered<LinkOpener>())
                         services.opener = *held->get<LinkOpener>();
                     return new CorvaneEntry(*model, std::move(services), parent);
                 });
    registerPage(
        registry, QStringLiteral("KvnSwapPage"), [](const std::any& arguments, QWidget* parent) -> QWidget* {
            const auto* visit = std::any_cast<CorvaneVisit>(&arguments);
            // Opened without a visit (the balance card's Buy pill) there is no wallet check, session or
            // client behind it: that opener keeps the route's no-route page until it runs a visit.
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
}

AppModule corvaneModule() {
    AppModule module;
    module.name = "ui/classic/corvane";
    module.registerServices = [](RegistrySetup& setup) { registerCorvanePages(setup.registry()); };
    return module;
}

} // namespace qv
