#pragma once
// Stands in for the platform's local authentication (LocalAuthentication on macOS). This machine has
// no such service: the only implementation here reports "not available" and never prompts, so every
// flow takes the PIN path.

#include <QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace qvbio {

// The kinds of biometric the device has enrolled.
enum class BiometricType { face, fingerprint, iris, strong, weak };

// How a prompt behaves.
struct AuthenticationOptions {
    bool biometricOnly = true;        // no fallback to the computer's password
    bool stickyAuth = true;           // the request survives the application going to the background
    bool sensitiveTransaction = true; // the platform may ask for an explicit confirmation
    bool useErrorDialogs = false;     // the platform shows no dialogs of its own for errors
};

class LocalAuthentication {
public:
    virtual ~LocalAuthentication() = default;
    // Whether biometrics can be checked on this device now.
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    // One biometric prompt, never reusing an earlier match; true for a match. Throws when the user
    // refuses or cancels, or when the device cannot check.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
    // The enrolled kinds; throws when the device cannot tell.
    virtual QCoro::Task<std::vector<BiometricType>> getAvailableBiometrics() { co_return {}; }
    // The same prompt with its behaviour spelled out; the plain prompt is biometric-only already.
    virtual QCoro::Task<bool> authenticateWith(QString reason, AuthenticationOptions) {
        // The argument is made outside the awaited expression (GCC 12 destroys such temporaries twice).
        QCoro::Task<bool> prompt = authenticate(std::move(reason));
        co_return co_await std::move(prompt);
    }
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
