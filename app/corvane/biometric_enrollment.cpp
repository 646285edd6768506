#include "corvane/biometric_enrollment.h"


#include <algorithm>

namespace qv {

QString corvaneBiometricKindName(std::optional<CorvaneBiometricKind> kind, bool russian) {
    switch (kind.value_or(CorvaneBiometricKind::biometric)) {
    case CorvaneBiometricKind::faceId:
        return QStringLiteral("Face ID");
    case CorvaneBiometricKind::touchId:
        return QStringLiteral("Touch ID");
    case CorvaneBiometricKind::face:
        return russian ? QStringLiteral("распознавание лица") : QStringLiteral("face unlock");
    case CorvaneBiometricKind::fingerprint:
        return russian ? QStringLiteral("вход по отпечатку") : QStringLiteral("fingerprint unlock");
    case CorvaneBiometricKind::biometric:
        break;
    }
    return russian ? QStringLiteral("биометрический вход") : QStringLiteral("biometric unlock");
}

BiometricEnrollment::BiometricEnrollment(std::shared_ptr<qvbio::LocalAuthentication> service)
    : m_service(std::move(service)) {}

QCoro::Task<std::optional<CorvaneBiometricKind>> BiometricEnrollment::availableKind() {
    std::vector<qvbio::BiometricType> types;
    try {
        types = co_await m_service->getAvailableBiometrics();
    } catch (...) {
        co_return std::nullopt;
    }
    const auto has = [&](qvbio::BiometricType type) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    if (types.empty())
        co_return std::nullopt;
    if (has(qvbio::BiometricType::face))
        co_return CorvaneBiometricKind::faceId;
    if (has(qvbio::BiometricType::fingerprint))
        co_return CorvaneBiometricKind::touchId;
    co_return CorvaneBiometricKind::biometric;
}

QCoro::Task<bool> BiometricEnrollment::confirm(QString reason) {
    const std::optional<CorvaneBiometricKind> kind = co_await availableKind();
    if (!kind)
        co_return false;
    qvbio::AuthenticationOptions options;
    options.biometricOnly = true;
    options.stickyAuth = true;
    options.sensitiveTransaction = true;
    options.useErrorDialogs = false;
    QCoro::Task<bool> prompt = m_service->authenticateWith(std::move(reason), options);
    co_return co_await std::move(prompt);
}

} // namespace qv
