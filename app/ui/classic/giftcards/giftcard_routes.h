#pragma once
// The gift-card shop's routes: the shop ("/qova_pay_cards_page", no argument), the welcome page ("/qova_pay_welcome_page", no argument), the code page
// ("/qova_pay_verify_otp_page": a list of the e-mail the code went to and a flag) and the account page
// ("/qova_pay_account_page", no argument), and the registration of the view model each of them gets anew.

#include "app_core/registry_setup.h"
#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

AppModule giftCardPagesModule();
std::vector<RouteEntry> giftCardRoutes();

} // namespace qv
