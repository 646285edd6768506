#pragma once
// Where the home parts go when the user taps something: the transaction sheet, a named route on the
// navigator around the tapped part, a page of another module in a new sheet, a web page outside the
// application. The application's form takes them from the registry and its route table; tests record.

#include "core/transaction_info.h"
#include "ui/classic/routing/page_route.h"

#include <QString>
#include <QUrl>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qv {
class CsvExportService;
class Navigator;
class ServiceRegistry;
class RouteTable;
} // namespace qv

namespace qv::newui {

class HomeActions {
public:
    virtual ~HomeActions() = default;
    // The transaction's sheet: pushed as a page on the navigator around `from` when `asPage`, else in a
    // bottom sheet of 90 percent of the window's height.
    virtual void openTransaction(QWidget* from, std::shared_ptr<TransactionInfo> transaction,
                                 bool asPage) = 0;
    // Pushes the route on the navigator around `from`.
    virtual void pushRoute(QWidget* from, const QString& route, std::any arguments) = 0;
    // The page registered under the type name in a new full-height sheet over `from`, with a navigator
    // of its own so that the page can open sub-pages inside the sheet; while nobody registered it, the
    // no-route page of `route`.
    virtual void openPage(QWidget* from, const QString& typeName, const QString& route,
                          std::any arguments) = 0;
    virtual void openUrl(const QUrl& url) = 0;
    // The page part registered under the type name, built into `parent`; null while nobody registered it.
    virtual QWidget* buildPart(const QString& typeName, const std::any& arguments, QWidget* parent) {
        (void)typeName, (void)arguments, (void)parent;
        return nullptr;
    }
    // The history's CSV export, over the descriptions box current now.
    virtual std::shared_ptr<CsvExportService> csvExportService() = 0;
    // The application's route of a name, for the navigators of the home's sheets.
    virtual PageRoute route(const RouteSettings& settings) = 0;
};

// The navigator that shows `widget`, or null.
Navigator* navigatorOf(QWidget* widget);

// The application's: the registry, its route table and its browser.
class AppHomeActions : public HomeActions {
public:
    // The route table is asked for when first needed: it is made after the registry is filled.
    AppHomeActions(ServiceRegistry& registry, std::function<const RouteTable&()> routes);
    void openTransaction(QWidget* from, std::shared_ptr<TransactionInfo> transaction, bool asPage) override;
    void pushRoute(QWidget* from, const QString& route, std::any arguments) override;
    void openPage(QWidget* from, const QString& typeName, const QString& route, std::any arguments) override;
    void openUrl(const QUrl& url) override;
    QWidget* buildPart(const QString& typeName, const std::any& arguments, QWidget* parent) override;
    PageRoute route(const RouteSettings& settings) override;
    std::shared_ptr<CsvExportService> csvExportService() override;

private:
    ServiceRegistry& m_registry;
    std::function<const RouteTable&()> m_routes;
};

} // namespace qv::newui
