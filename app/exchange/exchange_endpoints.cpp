#include "exchange/exchange_endpoints.h"

namespace qv {

namespace {

ExchangeEndpoints& inForce() {
    static ExchangeEndpoints endpoints = ExchangeEndpoints::defaults();
    return endpoints;
}

} // namespace

const ExchangeEndpoints& ExchangeEndpoints::defaults() {
    static const ExchangeEndpoints endpoints;
    return endpoints;
}

const ExchangeEndpoints& ExchangeEndpoints::current() {
    return inForce();
}

void ExchangeEndpoints::replace(ExchangeEndpoints endpoints) {
    inForce() = std::move(endpoints);
}

} // namespace qv
