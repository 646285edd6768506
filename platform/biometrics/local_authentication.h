#pragma once
// Stands in for the platform's local authentication (LocalAuthentication on macOS). This machine has
// no such service: the only implementation here reports "not available" and never prompts, so every
// flow takes the PIN path.

#include <QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>

namespace qvbio {

class LocalAuthentication {
public:
    virtual ~LocalAuthentication() = default;
    // Whether biometrics can be checked on this device now.
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    // One biometric prompt, never reusing an earlier match; true for a match. Throws when the user
    // refuses or cancels, or when the device cannot check.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
};

class UnavailableLocalAuthentication final : public LocalAuthentication {
public:
    QCoro::Task<bool> canCheckBiometrics() override { co_return false; }
    QCoro::Task<bool> authenticate(QString) override {
        throw std::runtime_error("Biometric authentication is not available on this device");
        co_return false;
    }
};

// The platform's service; on Linux the unavailable one.
inline std::unique_ptr<LocalAuthentication> systemLocalAuthentication() {
    return std::make_unique<UnavailableLocalAuthentication>();
}

} // namespace qvbio
