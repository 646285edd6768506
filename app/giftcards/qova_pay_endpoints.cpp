#include "giftcards/qova_pay_endpoints.h"

namespace qv {

namespace {

QovaPayEndpoints& inForce() {
    static QovaPayEndpoints endpoints = QovaPayEndpoints::defaults();
    return endpoints;
}

} // namespace

const QovaPayEndpoints& QovaPayEndpoints::defaults() {
    static const QovaPayEndpoints endpoints;
    return endpoints;
}

const QovaPayEndpoints& QovaPayEndpoints::current() {
    return inForce();
}

void QovaPayEndpoints::replace(QovaPayEndpoints endpoints) {
    inForce() = std::move(endpoints);
}

} // namespace qv
