#pragma once
// What buying a gift card registers: a new buy-card view model for every opened buy page, for the vendor
// given with the request.

#include "app_core/registry_setup.h"

namespace qv {

AppModule giftCardsBuyModule();

} // namespace qv
