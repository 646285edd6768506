#pragma once
// What the gift-card shop registers: its client, its session service and the catalogue's view model, each
// made anew for every request.

#include "app_core/registry_setup.h"

namespace qv {

AppModule giftCardsModule();

} // namespace qv
