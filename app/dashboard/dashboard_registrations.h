#pragma once
// What the dashboard registers: the history's filter and record stores, the balance view model and
// the anonymous-payment status client.

#include "app_core/registry_setup.h"

namespace qv {

AppModule dashboardModule();

} // namespace qv
