#include "auth/wallet_unlock_view_model.h"

#include "core/qova_exception.h"
#include "settings/preferences_key.h"

#include <openssl/crypto.h>

namespace qv {

namespace {

// Passwords are compared without an early exit on the first differing character.
bool samePassword(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return x.size() == y.size() &&
           CRYPTO_memcmp(x.constData(), y.constData(), static_cast<std::size_t>(x.size())) == 0;
}

} // namespace

QString WalletUnlockViewModel::storedWalletName(const qvprefs::Preferences& preferences) {
    return preferences.getString(PreferencesKey::currentWalletName).value_or(QString());
}

int WalletUnlockViewModel::storedWalletTypeCode(const qvprefs::Preferences& preferences) {
    return static_cast<int>(preferences.getInt(PreferencesKey::currentWalletType).value_or(0));
}

WalletUnlockLoadableViewModel::WalletUnlockLoadableViewModel(
    const qvprefs::Preferences& preferences, std::shared_ptr<AppStore> appStore,
    std::shared_ptr<WalletLoadingService> walletLoadingService)
    : WalletUnlockViewModel(storedWalletName(preferences)),
      m_walletTypeCode(storedWalletTypeCode(preferences)), m_appStore(std::move(appStore)),
      m_loading(std::move(walletLoadingService)) {}

QCoro::Task<> WalletUnlockLoadableViewModel::unlock() {
    state.set(ExecutionState::initialState());
    try {
        const WalletType type = deserializeFromInt(m_walletTypeCode);
        std::shared_ptr<WalletBase> wallet =
            co_await m_loading->load(type, walletName(), false, password.get());
        co_await m_appStore->changeCurrentWallet(std::move(wallet));
        state.set(ExecutionState::success());
    } catch (const std::exception& error) {
        // The application's exceptions carry their message as UTF-8 in what().
        state.set(ExecutionState::failure(QString::fromUtf8(error.what())));
    }
}

WalletUnlockVerifiableViewModel::WalletUnlockVerifiableViewModel(const qvprefs::Preferences& preferences,
                                                                 std::shared_ptr<AppStore> appStore)
    : WalletUnlockViewModel(storedWalletName(preferences)), m_appStore(std::move(appStore)) {}

QCoro::Task<> WalletUnlockVerifiableViewModel::unlock() {
    // A repeated outcome (the same wrong password twice) must still reach the page.
    state.set(ExecutionState::initialState());
    try {
        const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
        if (!wallet)
            throw QovaException(QStringLiteral("No wallet is open"));
        state.set(samePassword(wallet->password(), password.get())
                      ? ExecutionState::success()
                      : ExecutionState::failure(QStringLiteral("Invalid password")));
    } catch (const std::exception& error) {
        state.set(
            ExecutionState::failure(QStringLiteral("Invalid password\n") + QString::fromUtf8(error.what())));
    }
    co_return;
}

} // namespace qv
