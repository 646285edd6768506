#pragma once
// The pages before and around the recovery phrase: the three acknowledgements before a new wallet's
// phrase is shown, the warning before the keys, and the confirmations of skipping the phrase or
// dismissing its reminder.

#include "core/wallet_type.h"
#include "ui/new/settings/seed_page_parts.h"

#include <functional>
#include <memory>

namespace qv {
class AuthService;
class DashboardViewModel;
class SettingsStore;
} // namespace qv

namespace qv::newui {

// "/pre_seed_page": before the phrase of the wallet just made. Its route refuses every back request.
class PreSeedPage : public QWidget {
    Q_OBJECT
public:
    static QString showPhraseButtonKey() { return QStringLiteral("pre_seed_page_button_key"); }
    static QString skipButtonKey() { return QStringLiteral("pre_seed_page_skip_button_key"); }
    static QString onlyWayKey() { return QStringLiteral("pre_seed_page_only_way_checkbox_key"); }
    static QString writeDownKey() { return QStringLiteral("pre_seed_page_write_down_checkbox_key"); }
    static QString neverShareKey() { return QStringLiteral("pre_seed_page_never_share_checkbox_key"); }
    static QString hintKey() { return QStringLiteral("pre_seed_page_hint"); }

    // `type` is the new wallet's.
    explicit PreSeedPage(WalletType type, QWidget* parent = nullptr);

    bool allAccepted() const { return m_onlyWay && m_writeDown && m_neverShare; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // The content in the current language; made again on a language change.
    void build();
    void rebuild();
    void skip();

    WalletType m_type;
    bool m_onlyWay = false;
    bool m_writeDown = false;
    bool m_neverShare = false;
    SeedPageScaffold* m_scaffold = nullptr;
    QWidget* m_hint = nullptr;
    SeedCheckboxRow* m_rows[3] = {};
};

// The confirmation of skipping the phrase (isSkip) or dismissing its reminder; "Go back" pops it.
class SeedVerificationConfirmPage : public QWidget {
    Q_OBJECT
public:
    SeedVerificationConfirmPage(bool isSkip, std::function<void()> onConfirm, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();

    bool m_isSkip;
    std::function<void()> m_onConfirm;
};

// Pushed as a plain page route on the context's navigator.
void pushSkipSeedVerificationPage(QWidget* context, std::function<void()> onConfirm);
void pushDismissSeedVerificationPage(QWidget* context, std::function<void()> onConfirm);

// Opened from the home page's reminder while the current wallet's phrase is not backed up: shows the
// phrase behind the PIN, or turns the reminder off for good after a confirmation.
class SeedBackupReminderPage : public QWidget {
    Q_OBJECT
public:
    static QString showPhraseButtonKey() { return QStringLiteral("seed_backup_reminder_page_button_key"); }
    static QString dismissButtonKey() {
        return QStringLiteral("seed_backup_reminder_page_dismiss_button_key");
    }

    SeedBackupReminderPage(std::shared_ptr<DashboardViewModel> dashboardViewModel,
                           std::shared_ptr<AuthService> authService, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    void dismiss();

    std::shared_ptr<DashboardViewModel> m_dashboardViewModel;
    std::shared_ptr<AuthService> m_authService;
};

// Pushes the reminder page as a plain page route on the context's navigator.
void pushSeedBackupReminderPage(QWidget* context, std::shared_ptr<DashboardViewModel> dashboardViewModel,
                                std::shared_ptr<AuthService> authService);

// "/show_keys_disclaimer": the warning before the keys page, which opens through the authentication step.
class ShowKeysDisclaimerPage : public QWidget {
    Q_OBJECT
public:
    static QString showKeysButtonKey() { return QStringLiteral("show_keys_disclaimer_page_button_key"); }
    static QString backButtonKey() { return QStringLiteral("show_keys_disclaimer_page_back_button_key"); }

    ShowKeysDisclaimerPage(std::shared_ptr<AuthService> authService,
                           std::shared_ptr<SettingsStore> settingsStore, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();

    std::shared_ptr<AuthService> m_authService;
    std::shared_ptr<SettingsStore> m_settingsStore;
};

} // namespace qv::newui
