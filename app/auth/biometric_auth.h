#pragma once
// The two questions the application asks of the platform's biometric check.

#include <biometrics/local_authentication.h>

#include <QCoroTask>

#include <memory>

namespace qv {

class BiometricAuth {
public:
    explicit BiometricAuth(std::shared_ptr<qvbio::LocalAuthentication> service)
        : m_service(std::move(service)) {}

    // False also when the question itself fails.
    QCoro::Task<bool> canCheckBiometrics();
    // One prompt; a refusal, a cancellation or any other error answers false.
    QCoro::Task<bool> isAuthenticated();

private:
    std::shared_ptr<qvbio::LocalAuthentication> m_service;
};

} // namespace qv
