#pragma once
// Names of every entry the application keeps in the secure key store. Stored installs and backups carry
// these texts: a name here never changes.

#include <QString>

namespace qv::SecureStorageKey {

// ---- secrets ----

// The hashed PIN, and the hashed duress PIN when one is set.
inline const QString pinCodePassword = QStringLiteral("PIN_CODE_PASSWORD");
inline const QString duressPinCodePassword = QStringLiteral("DURESS_PIN_CODE_PASSWORD");
// The password of the application backups, made on first start.
inline const QString backupCodePassword = QStringLiteral("BACKUP_CODE_PASSWORD");
// Followed by the wallet name in upper case: that wallet's password.
inline const QString moneroWalletPasswordPrefix = QStringLiteral("MONERO_WALLET_PASSWORD_");
// The key of the encrypted boxes: 32 decimal byte values joined by ",".
inline const QString transactionDescriptionsBoxKey = QStringLiteral("transactionDescriptionsBoxKey");
// The key sealing node passwords in the database, in the same form; it travels in a backup with the
// database it belongs to.
inline const QString nodePasswordKey = QStringLiteral("nodePasswordKey");
// The password of the Zcash engine's database.
inline const QString zcashDatabasePassword = QStringLiteral("com.qovawallet.qv_zcash/zec.db");
// The TOTP secret of two-factor authentication.
inline const QString totpSecretKey = QStringLiteral("totp_secret_key");

// ---- the gift-card session ----

// The e-mail of the last sign-in request, as the service returned it; kept after a sign-out.
inline const QString qovaPayEmail = QStringLiteral("qova_pay_email_v2");
// The signed-in user's name shown in the shop, and the session token sent as "Token " and the token.
inline const QString qovaPayUsername = QStringLiteral("qova_pay_username_v2");
inline const QString qovaPayUserToken = QStringLiteral("qova_pay_user_token_v2");

// ---- security settings, kept as text ("true"/"false" or a decimal number) ----

inline const QString allowBiometricalAuthentication = QStringLiteral("allow_biometrical_authentication");
inline const QString enableDuressPin = QStringLiteral("enable_duress_pin");
inline const QString useTotp2fa = QStringLiteral("use_totp_2fa");
inline const QString shouldRequireTotp2faForAccessingWallets =
    QStringLiteral("should_require_totp_2fa_for_accessing_wallets");
inline const QString shouldRequireTotp2faForSendsToContact =
    QStringLiteral("should_require_totp_2fa_for_sends_to_contact");
inline const QString shouldRequireTotp2faForSendsToNonContact =
    QStringLiteral("should_require_totp_2fa_for_sends_to_non_contact");
inline const QString shouldRequireTotp2faForSendsToInternalWallets =
    QStringLiteral("should_require_totp_2fa_for_sends_to_internal_wallets");
inline const QString shouldRequireTotp2faForExchangesToInternalWallets =
    QStringLiteral("should_require_totp_2fa_for_exchanges_to_internal_wallets");
inline const QString shouldRequireTotp2faForExchangesToExternalWallets =
    QStringLiteral("should_require_totp_2fa_for_exchanges_to_external_wallets");
inline const QString shouldRequireTotp2faForAddingContacts =
    QStringLiteral("should_require_totp_2fa_for_adding_contacts");
inline const QString shouldRequireTotp2faForCreatingNewWallets =
    QStringLiteral("should_require_totp_2fa_for_creating_new_wallets");
inline const QString shouldRequireTotp2faForAllSecurityAndBackupSettings =
    QStringLiteral("should_require_totp_2fa_for_all_security_and_backup_settings");
// The raw value of the chosen two-factor preset.
inline const QString selectedQova2faPreset = QStringLiteral("selected_qova_2fa_preset");
// Minutes after which the PIN is asked again.
inline const QString pinTimeoutDuration = QStringLiteral("pin_timeout_duration");
// Milliseconds since the epoch of the last successful PIN entry.
inline const QString lastAuthTimeMilliseconds = QStringLiteral("last_auth_time_milliseconds");
// The key of the Trezor pairing file, drawn anew at every save of the file.
inline const QString trezorThpStateKey = QStringLiteral("com.qovawallet.trezor/thp_state");

} // namespace qv::SecureStorageKey
