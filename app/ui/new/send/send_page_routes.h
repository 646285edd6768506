#pragma once
// How the application makes the send page: "NewSendPage" in the registry (a SendPageParams, or nothing)
// for the home's actions, and the route "/send" (a map that may hold "paymentRequest", "rawLink" and
// "coinTypeToSpendFrom"). Each use gets a new send view model for the coins it spends.

#include "app_core/registry_setup.h"
#include "auth/auth_navigation.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/send/new_send_page.h"

#include <any>
#include <vector>

namespace qv {

AppModule newSendModule();
std::vector<RouteEntry> newSendRoutes();

namespace newui {

// The navigator the access guard shows its pages on for a widget: the nearest one above it, else, for a
// page in a sheet (a window of its own), the one of the application's window under the sheet.
AuthNavigator* authNavigatorFor(const QWidget* widget);

// Takes the send page away: its route when it is on top of its navigator (on the next turn), else, under
// pages of its own such as the layer-two selector's, the sheet it sits in. False when neither is there.
bool popSendPage(QWidget* page);

// The route's argument map read into the page's arguments; anything else gives the defaults.
SendPageParams sendPageParamsOfRoute(const std::any& arguments);
NewSendPage* makeNewSendPage(ServiceRegistry& registry, SendPageParams params, QWidget* parent);

} // namespace newui
} // namespace qv
