#include "auth/root_gate.h"

#include "core/sync_status.h"
#include "core/wallet_info.h"
#include "core_services/socket_health_logger.h"

namespace qv {

RootGate::RootGate(AuthenticationStore& authenticationStore, SettingsStore& settingsStore,
                   AuthService& authService, AuthNavigator* navigator, RootGateHooks hooks)
    : m_authenticationStore(authenticationStore), m_settings(settingsStore), m_authService(authService),
      m_navigator(navigator), m_hooks(std::move(hooks)) {}

RootGate::~RootGate() {
    *m_alive = false;
}

QCoro::Task<> RootGate::start() {
    std::shared_ptr<bool> alive = m_alive;
    const bool required = co_await m_authService.requireAuth();
    if (!*alive)
        co_return;
    m_authRequired = required;
    build();
}

void RootGate::paused() {
    if (m_hooks.isQrScannerPresented && m_hooks.isQrScannerPresented())
        return;
    m_resumed = false;
    const AuthenticationState state = m_authenticationStore.state.get();
    if (!inactive.get() &&
        (state == AuthenticationState::allowed || state == AuthenticationState::allowedCreate)) {
        m_authRequired = false;
        inactive.set(true);
        build();
    }
    if (m_hooks.stopUnattendedWork)
        m_hooks.stopUnattendedWork();
}

QCoro::Task<> RootGate::resumed() {
    m_resumed = true;
    std::shared_ptr<bool> alive = m_alive;
    auto check = m_authService.requireAuth();
    if (m_hooks.resumeWork)
        m_hooks.resumeWork();
    const bool required = co_await std::move(check);
    if (!*alive)
        co_return;
    m_authRequired = required;
    if (!required && m_resumed)
        inactive.set(false);
    build();
}

void RootGate::build() {
    if (!inactive.get() || !m_authRequired || m_pagePending)
        return;
    m_pagePending = true;
    if (!m_navigator)
        return; // stays pending until the next reset
    std::shared_ptr<bool> alive = m_alive;
    AuthPageCompletion onPin = [this, alive](bool authenticated, AuthPageHandle& pinPage) {
        if (!authenticated || !*alive)
            return;
        resetGate();
        if (m_settings.useTOTP2FA.get() && m_settings.shouldRequireTOTP2FAForAccessingWallet.get()) {
            TotpAuthArgumentsModel totp;
            totp.onTotpAuthenticationFinished = [this, alive](bool accepted, AuthPageHandle& totpPage) {
                if (!accepted || !*alive)
                    return;
                resetGate();
                // No deep link names a route here, so the user goes back where the pause found them.
                [[maybe_unused]] auto detached = totpPage.pop();
            };
            pinPage.replaceWith(QStringLiteral("/totp_auth_code_page"), std::move(totp));
            return;
        }
        [[maybe_unused]] auto detached = pinPage.pop();
    };
    m_navigator->push(QStringLiteral("/auth_not_closable"), std::move(onPin));
}

void RootGate::resetGate() {
    m_pagePending = false;
    inactive.set(false);
    if (m_hooks.unlocked)
        m_hooks.unlocked();
}

QCoro::Task<> checkSocketHealthOnResume(std::shared_ptr<WalletBase> wallet) {
    if (!wallet)
        co_return;
    const WalletType type = wallet->type();
    if (!isElectrumWalletType(type))
        co_return;
    const QString name = wallet->walletInfo() ? wallet->walletInfo()->name : QString();
    const auto statusText = [&wallet] {
        const SyncStatusPtr status = wallet->syncStatus.get();
        return status ? status->toString() : QString();
    };
    SocketHealthLogger::instance().logHealthCheck(statusText(), QStringLiteral("app_resume"), name, type,
                                                  false);
    const bool healthy = co_await wallet->checkSocketHealth();
    SocketHealthLogger::instance().logHealthCheck(
        statusText(), QStringLiteral("app_resume_socket_health_check"), name, type, true, healthy);
}

} // namespace qv
