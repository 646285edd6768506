#include "auth/setup_pin_code_view_model.h"

#include "secrets/encrypt.h"
#include "secrets/secret_store_key.h"

namespace qv {

SetupPinCodeViewModel::SetupPinCodeViewModel(std::shared_ptr<SettingsStore> settingsStore,
                                             std::shared_ptr<AuthService> authService,
                                             std::shared_ptr<SecureStorage> secureStorage, bool isDuressPin)
    : m_settingsStore(std::move(settingsStore)), m_authService(std::move(authService)),
      m_secureStorage(std::move(secureStorage)), m_isDuressPin(isDuressPin),
      m_pinCodeLength(m_settingsStore->pinCodeLength.get()) {}

void SetupPinCodeViewModel::setPinCodeLength(qint64 length) {
    m_pinCodeLength = length;
    reset();
}

void SetupPinCodeViewModel::reset() {
    m_originalPinCode.clear();
    m_repeatedPinCode.clear();
}

QCoro::Task<> SetupPinCodeViewModel::setPinCode(QString pinCode) {
    if (isOriginalPinCodeFull()) {
        m_repeatedPinCode = std::move(pinCode);
        co_return;
    }
    co_await setOriginalPinCode(std::move(pinCode));
}

QCoro::Task<bool> SetupPinCodeViewModel::isStoredPin(QString pinCode) {
    const std::optional<QString> stored =
        co_await m_secureStorage->read(generateStoreKeyFor(SecretStoreKey::pinCodePassword));
    if (!stored || stored->isEmpty())
        co_return false;
    bool same = false;
    try {
        same = co_await verifyPinCode(std::move(pinCode), *stored);
    } catch (const SecretEncodingException&) {
        // An entry that is no PIN hash matches no entry.
    }
    co_return same;
}

QCoro::Task<> SetupPinCodeViewModel::setOriginalPinCode(QString pinCode) {
    m_originalPinCode = pinCode;
    if (!m_isDuressPin || pinCode.size() != m_pinCodeLength)
        co_return;
    const bool isThePin = co_await isStoredPin(std::move(pinCode));
    if (isThePin) {
        reset();
        throw QovaException(QStringLiteral("Duress PIN cannot be the same as regular PIN"));
    }
}

QCoro::Task<> SetupPinCodeViewModel::setupPinCode() {
    if (!isPinCodeCorrect())
        co_return;
    if (m_isDuressPin) {
        // Checked again here: the check of the first entry may still be running when the repeat is
        // complete, and a duress PIN equal to the PIN would never wipe anything.
        const QString duressPin = m_repeatedPinCode;
        const bool isThePin = co_await isStoredPin(duressPin);
        if (isThePin) {
            reset();
            throw QovaException(QStringLiteral("Duress PIN cannot be the same as regular PIN"));
        }
        co_await m_authService->setDuressPin(duressPin);
        co_return;
    }
    co_await m_authService->setPassword(m_repeatedPinCode);
    m_authService->saveLastAuthTime();
    m_settingsStore->pinCodeLength.set(m_pinCodeLength);
}

} // namespace qv
