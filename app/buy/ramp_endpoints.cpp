#include "buy/ramp_endpoints.h"

namespace qv {

namespace {

RampEndpoints& inForce() {
    static RampEndpoints endpoints = RampEndpoints::defaults();
    return endpoints;
}

} // namespace

const RampEndpoints& RampEndpoints::defaults() {
    static const RampEndpoints endpoints;
    return endpoints;
}

const RampEndpoints& RampEndpoints::current() {
    return inForce();
}

void RampEndpoints::replace(RampEndpoints endpoints) {
    inForce() = std::move(endpoints);
}

} // namespace qv
