#pragma once
// The logic of the PIN set-up page: the PIN is entered twice and stored once both entries match; in the
// duress mode the duress PIN is stored instead, and one equal to the PIN is refused.

#include "auth/auth_service.h"
#include "secrets/secure_storage.h"
#include "settings/settings_store.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace qv {

class SetupPinCodeViewModel {
public:
    SetupPinCodeViewModel(std::shared_ptr<SettingsStore> settingsStore,
                          std::shared_ptr<AuthService> authService,
                          std::shared_ptr<SecureStorage> secureStorage, bool isDuressPin = false);
    SetupPinCodeViewModel(const SetupPinCodeViewModel&) = delete;
    SetupPinCodeViewModel& operator=(const SetupPinCodeViewModel&) = delete;

    bool isDuressPin() const { return m_isDuressPin; }
    const QString& originalPinCode() const { return m_originalPinCode; }
    const QString& repeatedPinCode() const { return m_repeatedPinCode; }

    qint64 pinCodeLength() const { return m_pinCodeLength; }
    // Empties both entries.
    void setPinCodeLength(qint64 length);

    bool isOriginalPinCodeFull() const { return m_originalPinCode.size() == m_pinCodeLength; }
    bool isRepeatedPinCodeFull() const { return m_repeatedPinCode.size() == m_pinCodeLength; }
    bool isPinCodeCorrect() const {
        return isOriginalPinCodeFull() && isRepeatedPinCodeFull() && m_originalPinCode == m_repeatedPinCode;
    }

    // The first entry until it is complete, then the repeat.
    QCoro::Task<> setPinCode(QString pinCode);
    // Throws QovaException when a complete duress entry is the PIN (both entries are emptied first).
    QCoro::Task<> setOriginalPinCode(QString pinCode);
    // Stores the PIN (or the duress PIN) when the two entries match; otherwise stores nothing.
    QCoro::Task<> setupPinCode();
    void reset();

private:
    QCoro::Task<bool> isStoredPin(QString pinCode);

    std::shared_ptr<SettingsStore> m_settingsStore;
    std::shared_ptr<AuthService> m_authService;
    std::shared_ptr<SecureStorage> m_secureStorage;
    bool m_isDuressPin;
    qint64 m_pinCodeLength;
    QString m_originalPinCode;
    QString m_repeatedPinCode;
};

} // namespace qv
