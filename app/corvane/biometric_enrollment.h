#pragma once
// Which biometric method the computer has enrolled, and one biometric confirmation, over the platform's
// local authentication.

#include <biometrics/local_authentication.h>

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

enum class CorvaneBiometricKind { faceId, touchId, face, fingerprint, biometric };

// The kind's name in English or Russian; none (still checking) is named like `biometric`.
QString corvaneBiometricKindName(std::optional<CorvaneBiometricKind> kind, bool russian);

class BiometricEnrollment {
public:
    explicit BiometricEnrollment(std::shared_ptr<qvbio::LocalAuthentication> service);

    // A face gives faceId, else a fingerprint touchId, else any enrolled kind biometric; nothing enrolled
    // or a failing question gives none.
    QCoro::Task<std::optional<CorvaneBiometricKind>> availableKind();
    // False when nothing is enrolled; otherwise the platform's answer to one biometric-only prompt.
    // A refusal, cancellation or lock-out reaches the caller as an exception.
    QCoro::Task<bool> confirm(QString reason);

private:
    std::shared_ptr<qvbio::LocalAuthentication> m_service;
};

} // namespace qv
