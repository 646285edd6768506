#pragma once
// The access gate around the whole application: a pause after the user was let in marks the
// application inactive and stops unattended background work; a resume after the PIN time-out shows the
// non-closable PIN page, then the TOTP code page when a code guards wallet access. The window's
// lifecycle signal (QGuiApplication::applicationStateChanged) drives paused() and resumed().

#include "app_core/authentication_store.h"
#include "auth/auth_navigation.h"
#include "auth/auth_service.h"
#include "core/wallet_base.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace qv {

// The background work that the gate stops and resumes; each may be empty.
struct RootGateHooks {
    // While the QR scanner page is presented a pause changes nothing.
    std::function<bool()> isQrScannerPresented;
    // Stops payjoin sessions of a Bitcoin wallet and trade monitoring.
    std::function<void()> stopUnattendedWork;
    // Resumes them (payjoin only when it is on) and runs the node and socket health checks.
    std::function<void()> resumeWork;
    // The user was let in again (the theme catches up with the platform's appearance).
    std::function<void()> unlocked;
};

class RootGate {
public:
    RootGate(AuthenticationStore& authenticationStore, SettingsStore& settingsStore, AuthService& authService,
             AuthNavigator* navigator, RootGateHooks hooks = {});
    ~RootGate();
    RootGate(const RootGate&) = delete;
    RootGate& operator=(const RootGate&) = delete;

    // Published on every change.
    reactive::Observable<bool> inactive{false};
    bool pagePending() const { return m_pagePending; }
    bool authRequired() const { return m_authRequired; }

    // At start: the first answer of requireAuth.
    QCoro::Task<> start();
    void paused();
    // The work is resumed at once; the PIN page follows once requireAuth has answered.
    QCoro::Task<> resumed();

private:
    void build();
    void resetGate();

    AuthenticationStore& m_authenticationStore;
    SettingsStore& m_settings;
    AuthService& m_authService;
    AuthNavigator* m_navigator;
    RootGateHooks m_hooks;
    bool m_pagePending = false;
    bool m_authRequired = true;
    bool m_resumed = true;
    // Lets callbacks and late answers see that the gate is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// On resume, for a wallet of the Electrum family: records its sync status in the socket health log,
// runs its socket health check and records the answer. Nothing for other wallets or none.
QCoro::Task<> checkSocketHealthOnResume(std::shared_ptr<WalletBase> wallet);

} // namespace qv
