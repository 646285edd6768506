#include "auth/biometric_auth.h"

#include "core_services/print_v.h"

#include <exception>

namespace qv {

QCoro::Task<bool> BiometricAuth::canCheckBiometrics() {
    try {
        co_return co_await m_service->canCheckBiometrics();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Biometric availability check failed: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<bool> BiometricAuth::isAuthenticated() {
    try {
        co_return co_await m_service->authenticate(QStringLiteral("Authenticate to continue"));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Biometric authentication failed: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

} // namespace qv
