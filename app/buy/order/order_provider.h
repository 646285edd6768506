#pragma once
// The adapter between a stored order and the service that handles it: its title, the base of the
// service's tracking page and the fresh order by id. The order details use it as OrderProviderAdapter.

#include "buy/order_provider_adapter.h"

namespace qv {

using OrderProvider = OrderProviderAdapter;

} // namespace qv
