#include "auth/setup_2fa_view_model.h"

#include "auth/auth_ban.h"
#include "auth/totp.h"

#include <QDateTime>

namespace qv {

namespace {
using V = VerboseControlSettings;
}

QList<VerboseControlSettings> Setup2FAViewModel::presetMembers(const Qova2FAPresetsOptions& preset) {
    if (&preset == &Qova2FAPresetsOptions::narrow())
        return {V::addingContacts, V::sendsToNonContacts, V::creatingNewWallets,
                V::securityAndBackupSettings};
    if (&preset == &Qova2FAPresetsOptions::normal())
        return {V::sendsToContacts, V::sendsToNonContacts, V::sendsToInternalWallets,
                V::securityAndBackupSettings, V::exchangesToInternalWallets};
    if (&preset == &Qova2FAPresetsOptions::aggressive())
        return {V::accessWallet, V::securityAndBackupSettings};
    return {};
}

Setup2FAViewModel::Setup2FAViewModel(SettingsStore& settingsStore, qvprefs::Preferences& preferences,
                                     AuthService& authService, std::function<qint64()> nowMs)
    : totpSecretKey([&s = settingsStore] { return s.totpSecretKey.get(); }),
      useTOTP2FA([&s = settingsStore] { return s.useTOTP2FA.get(); }),
      selectedQova2FAPreset([&s = settingsStore] { return s.selectedQova2FAPreset.get(); }),
      m_settings(settingsStore), m_preferences(preferences), m_authService(authService),
      m_nowMs(std::move(nowMs)) {
    const Qova2FAPresetsOptions* stored = m_settings.selectedQova2FAPreset.get();
    if (stored && stored != &Qova2FAPresetsOptions::none())
        selectQovaPreset(*stored);
    // A code accepted anywhere also restarts the PIN time-out.
    m_saveOnSuccess = reactive::reaction([this] { return state.get(); },
                                         [this](const ExecutionState& s) {
                                             if (s.kind == ExecutionState::Kind::executedSuccessfully)
                                                 m_authService.saveLastAuthTime();
                                         });
}

qint64 Setup2FAViewModel::now() const {
    return m_nowMs ? m_nowMs() : QDateTime::currentMSecsSinceEpoch();
}

reactive::Observable<bool>& Setup2FAViewModel::field(VerboseControlSettings member) const {
    SettingsStore& s = m_settings;
    switch (member) {
    case V::accessWallet:
        return s.shouldRequireTOTP2FAForAccessingWallet;
    case V::sendsToContacts:
        return s.shouldRequireTOTP2FAForSendsToContact;
    case V::sendsToNonContacts:
        return s.shouldRequireTOTP2FAForSendsToNonContact;
    case V::sendsToInternalWallets:
        return s.shouldRequireTOTP2FAForSendsToInternalWallets;
    case V::exchangesToInternalWallets:
        return s.shouldRequireTOTP2FAForExchangesToInternalWallets;
    case V::exchangesToExternalWallets:
        return s.shouldRequireTOTP2FAForExchangesToExternalWallets;
    case V::addingContacts:
        return s.shouldRequireTOTP2FAForAddingContacts;
    case V::creatingNewWallets:
        return s.shouldRequireTOTP2FAForCreatingNewWallets;
    case V::securityAndBackupSettings:
        break;
    }
    return s.shouldRequireTOTP2FAForAllSecurityAndBackupSettings;
}

bool Setup2FAViewModel::isRequired(VerboseControlSettings member) const {
    return field(member).get();
}

void Setup2FAViewModel::generateSecretKey() {
    reactive::Action action;
    const QString secret = generateRandomBase32SecretKey();
    totpAuthUrl.set(QStringLiteral("otpauth://totp/Corvane%20Wallet:") + m_settings.deviceName() +
                    QStringLiteral("?secret=") + secret +
                    QStringLiteral("&issuer=Corvane%20Wallet&algorithm=SHA512&digits=8&period=30"));
    setTOTPSecretKey(secret);
}

void Setup2FAViewModel::setTOTPSecretKey(const QString& secret) {
    reactive::Action action;
    m_settings.totpSecretKey.set(secret);
}

void Setup2FAViewModel::setUseTOTP2FA(bool value) {
    reactive::Action action;
    m_settings.useTOTP2FA.set(value);
}

std::optional<qint64> Setup2FAViewModel::banDuration() {
    return banRemaining(m_preferences, now());
}

void Setup2FAViewModel::adjustTokenTrialNumber(qint64 n) {
    reactive::Action action;
    failureCounter.set(n);
    m_settings.numberOfFailedTokenTrials.set(n);
}

QCoro::Task<bool> Setup2FAViewModel::totp2FAAuth(QString code, bool isForSetup) {
    state.set(ExecutionState::initialState());
    failureCounter.set(m_settings.numberOfFailedTokenTrials.get());
    std::optional<qint64> ban = banDuration();
    if (!ban) {
        const bool ok =
            verify(code, m_settings.totpSecretKey.get(), QDateTime::fromMSecsSinceEpoch(now(), Qt::UTC));
        if (isForSetup)
            setUseTOTP2FA(ok);
        if (ok)
            co_return true;
        adjustTokenTrialNumber(m_settings.numberOfFailedTokenTrials.get() + 1);
        if (failureCounter.get() < 3) {
            state.set(ExecutionState::failure(QStringLiteral("Incorrect code")));
            co_return false;
        }
        const qint64 length = (failureCounter.get() - 3) * 180000;
        startBan(m_preferences, now(), length);
        ban = length;
    }
    state.set(ExecutionState::banned(QStringLiteral("Banned for %1 minutes").arg(banMinutesLeft(*ban))));
    co_return false;
}

void Setup2FAViewModel::success() {
    reactive::Action action;
    state.set(ExecutionState::success());
    adjustTokenTrialNumber(0);
}

void Setup2FAViewModel::toggleControl(VerboseControlSettings member, bool value) {
    reactive::Action action;
    field(member).set(value);
    QList<VerboseControlSettings> selected = selected2FASettings.get();
    if (value)
        selected.append(member);
    else
        selected.removeOne(member);
    selected2FASettings.set(selected);
    if (!checkIfTheCurrentSettingMatchesAnyOfThePresets())
        m_settings.selectedQova2FAPreset.set(&Qova2FAPresetsOptions::none());
}

void Setup2FAViewModel::setAllControlsToFalse() {
    reactive::Action action;
    for (V member : {V::accessWallet, V::sendsToContacts, V::sendsToNonContacts, V::addingContacts,
                     V::creatingNewWallets, V::exchangesToInternalWallets, V::exchangesToExternalWallets,
                     V::sendsToInternalWallets, V::securityAndBackupSettings})
        toggleControl(member, false);
    selected2FASettings.set({});
}

void Setup2FAViewModel::selectQovaPreset(const Qova2FAPresetsOptions& preset) {
    reactive::Action action;
    setAllControlsToFalse();
    for (V member : presetMembers(preset))
        toggleControl(member, true);
    m_settings.selectedQova2FAPreset.set(&preset);
}

bool Setup2FAViewModel::matches(const Qova2FAPresetsOptions& preset) const {
    const QList<V> members = presetMembers(preset);
    const QList<V>& selected = selected2FASettings.get();
    if (selected.size() != members.size())
        return false;
    for (V m : members) {
        if (!selected.contains(m))
            return false;
    }
    return true;
}

bool Setup2FAViewModel::checkIfTheCurrentSettingMatchesAnyOfThePresets() const {
    return matches(Qova2FAPresetsOptions::normal()) || matches(Qova2FAPresetsOptions::narrow()) ||
           matches(Qova2FAPresetsOptions::aggressive());
}

} // namespace qv
