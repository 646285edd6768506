#pragma once
// What the gift-card tests share: a client aimed at the loopback fake, and the failure a task ends in.

#include "giftcards/fake_qova_pay.h"
#include "giftcards/qova_pay_api.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qv::test {

inline const QString kQovaPayTestKey = QStringLiteral("qp-app-key-secret-9");

inline QovaPayEndpoints endpointsOf(const FakeQovaPay& fake,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    QovaPayEndpoints endpoints;
    endpoints.host = fake.url();
    endpoints.apiKey = kQovaPayTestKey;
    endpoints.requestTimeout = timeout;
    return endpoints;
}

// The message of the failure of type E that the task ends in; a test failure for no failure or another.
template <class E, class T> QString failureOf(QCoro::Task<T> task) {
    try {
        if constexpr (std::is_void_v<T>)
            runTask(std::move(task));
        else
            (void)runTask(std::move(task));
    } catch (const E& e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another failure: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no failure";
    return {};
}

} // namespace qv::test
