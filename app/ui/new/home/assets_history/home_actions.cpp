#include "ui/new/home/assets_history/home_actions.h"

#include "core_services/service_registry.h"
#include "dashboard/csv_export_service.h"
#include "dashboard/detail_links.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/home/assets_history/transaction_details_modal.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"

#include <QPointer>

namespace qv::newui {

Navigator* navigatorOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

AppHomeActions::AppHomeActions(ServiceRegistry& registry, std::function<const RouteTable&()> routes)
    : m_registry(registry), m_routes(std::move(routes)) {}

void AppHomeActions::openTransaction(QWidget* from, std::shared_ptr<TransactionInfo> transaction,
                                     bool asPage) {
    ServiceRegistry& registry = m_registry;
    if (asPage) {
        Navigator* navigator = navigatorOf(from);
        if (!navigator)
            return;
        PageRoute route;
        route.kind = PageRouteKind::sliding;
        route.builder = [&registry, transaction](QWidget* parent) -> QWidget* {
            const auto made = registry.get<TransactionDetailsModal>(transaction, false);
            // The navigator owns the page from now on.
            made->setParent(parent);
            return made.get();
        };
        navigator->push(std::move(route));
        return;
    }
    showModalSheet(from, [&](ModalSheet& sheet) -> QWidget* {
        QPointer<ModalSheet> guard(&sheet);
        const auto made = registry.get<TransactionDetailsModal>(transaction, false);
        made->setParent(&sheet);
        made->setClose([guard] {
            if (guard)
                guard->close();
        });
        // Nine tenths of the window's height.
        made->setFixedHeight(int(from->window()->height() * 0.9));
        return made.get();
    });
}

void AppHomeActions::pushRoute(QWidget* from, const QString& route, std::any arguments) {
    if (Navigator* navigator = navigatorOf(from))
        navigator->pushNamed(route, std::move(arguments));
}

void AppHomeActions::openPage(QWidget* from, const QString& typeName, const QString& route,
                              std::any arguments) {
    ServiceRegistry* registry = &m_registry;
    showModalSheet(from, [&](ModalSheet& sheet) -> QWidget* {
        QPointer<ModalSheet> guard(&sheet);
        return new ModalNavigator(
            [registry, typeName, route, arguments](QWidget* parent) {
                return buildRegisteredPage(*registry, typeName, arguments, route, parent);
            },
            m_routes(), ModalHeightModes::fullScreen,
            [guard] {
                if (guard)
                    guard->close();
            });
    });
}

QWidget* AppHomeActions::buildPart(const QString& typeName, const std::any& arguments, QWidget* parent) {
    if (!hasRegisteredPage(m_registry, typeName))
        return nullptr;
    return buildRegisteredPage(m_registry, typeName, arguments, std::nullopt, parent);
}

void AppHomeActions::openUrl(const QUrl& url) {
    if (m_registry.isRegistered<LinkOpener>())
        if (const auto opener = m_registry.get<LinkOpener>(); opener && opener->open)
            opener->open(url);
}

PageRoute AppHomeActions::route(const RouteSettings& settings) {
    return m_routes().createRoute(settings);
}

std::shared_ptr<CsvExportService> AppHomeActions::csvExportService() {
    return m_registry.isRegistered<CsvExportService>() ? m_registry.get<CsvExportService>() : nullptr;
}

} // namespace qv::newui
