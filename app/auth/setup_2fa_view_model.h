#pragma once
// Everything the two-factor pages need: the shared TOTP secret and its provisioning URI, the code check
// with failure counting and timed bans, the on/off switch, the nine per-action switches and the presets
// that set them in one step. The values live in the settings store.

#include "auth/auth_service.h"
#include "forms/execution_state.h"
#include "settings/settings_enums.h"
#include "settings/settings_store.h"

#include <prefs/preferences.h>
#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qv {

// The nine actions that a TOTP code can guard.
enum class VerboseControlSettings {
    accessWallet,
    sendsToContacts,
    sendsToNonContacts,
    sendsToInternalWallets,
    exchangesToInternalWallets,
    exchangesToExternalWallets,
    addingContacts,
    creatingNewWallets,
    securityAndBackupSettings
};

class Setup2FAViewModel {
public:
    // nowMs: wall-clock milliseconds since the epoch; the system clock when empty.
    Setup2FAViewModel(SettingsStore& settingsStore, qvprefs::Preferences& preferences,
                      AuthService& authService, std::function<qint64()> nowMs = {});

    // The members each preset turns on, in order; None turns none on.
    static QList<VerboseControlSettings> presetMembers(const Qova2FAPresetsOptions& preset);

    reactive::Observable<ExecutionState> state;
    reactive::Observable<QString> enteredOTPCode;
    // The switches turned on through this view model since it was made, repeats included.
    reactive::Observable<QList<VerboseControlSettings>> selected2FASettings;
    reactive::Observable<qint64> failureCounter;
    reactive::Observable<QString> totpAuthUrl;

    reactive::Computed<QString> totpSecretKey;
    reactive::Computed<bool> useTOTP2FA;
    reactive::Computed<const Qova2FAPresetsOptions*> selectedQova2FAPreset;
    bool isRequired(VerboseControlSettings member) const;

    void generateSecretKey();
    void setTOTPSecretKey(const QString& secret);
    void setUseTOTP2FA(bool value);
    // Whether the typed code is accepted. During a ban every code is refused and nothing is counted.
    // Throws FormatException for a stored secret that is not Base32.
    QCoro::Task<bool> totp2FAAuth(QString code, bool isForSetup);
    // The user has seen the accepted code: state success (which restarts the PIN time-out), count 0.
    void success();
    std::optional<qint64> banDuration();
    void adjustTokenTrialNumber(qint64 n);

    // One switch: writes the setting and follows whether the switches still form a preset.
    void toggleControl(VerboseControlSettings member, bool value = true);
    void setAllControlsToFalse();
    void selectQovaPreset(const Qova2FAPresetsOptions& preset);
    bool checkIfTheCurrentSettingMatchesAnyOfThePresets() const;

private:
    reactive::Observable<bool>& field(VerboseControlSettings member) const;
    bool matches(const Qova2FAPresetsOptions& preset) const;
    qint64 now() const;

    SettingsStore& m_settings;
    qvprefs::Preferences& m_preferences;
    AuthService& m_authService;
    std::function<qint64()> m_nowMs;
    reactive::Disposer m_saveOnSuccess;
};

} // namespace qv
