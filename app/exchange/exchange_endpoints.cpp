#include "exchange/exchange_endpoints.h"

namespace qv {

const ExchangeEndpoints& ExchangeEndpoints::defaults() {
    static const ExchangeEndpoints endpoints;
    return endpoints;
}

} // namespace qv
