#pragma once
// Unlocking with a wallet's own password instead of the application PIN: the loadable kind opens the
// current wallet with the typed password and makes it current; the verifiable kind only checks the
// typed password against the wallet that is already open.

#include "app_core/app_store.h"
#include "forms/execution_state.h"
#include "lifecycle/wallet_loading_service.h"

#include <prefs/preferences.h>
#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <memory>

namespace qv {

class WalletUnlockViewModel {
public:
    explicit WalletUnlockViewModel(QString walletName) : m_walletName(std::move(walletName)) {}
    virtual ~WalletUnlockViewModel() = default;
    WalletUnlockViewModel(const WalletUnlockViewModel&) = delete;
    WalletUnlockViewModel& operator=(const WalletUnlockViewModel&) = delete;

    reactive::Observable<QString> password;
    reactive::Observable<ExecutionState> state;

    // The stored "current_wallet_name", empty when there is none.
    const QString& walletName() const { return m_walletName; }
    void setPassword(const QString& value) { password.set(value); }
    // The outcome goes to `state`; the task itself does not fail.
    virtual QCoro::Task<> unlock() = 0;

    // The wallet the preferences name as current: its name (empty when absent) and type code (0 when
    // absent).
    static QString storedWalletName(const qvprefs::Preferences& preferences);
    static int storedWalletTypeCode(const qvprefs::Preferences& preferences);

private:
    QString m_walletName;
};

class WalletUnlockLoadableViewModel : public WalletUnlockViewModel {
public:
    WalletUnlockLoadableViewModel(const qvprefs::Preferences& preferences, std::shared_ptr<AppStore> appStore,
                                  std::shared_ptr<WalletLoadingService> walletLoadingService);

    int walletTypeCode() const { return m_walletTypeCode; }
    QCoro::Task<> unlock() override;

private:
    int m_walletTypeCode;
    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<WalletLoadingService> m_loading;
};

class WalletUnlockVerifiableViewModel : public WalletUnlockViewModel {
public:
    WalletUnlockVerifiableViewModel(const qvprefs::Preferences& preferences,
                                    std::shared_ptr<AppStore> appStore);

    QCoro::Task<> unlock() override;

private:
    std::shared_ptr<AppStore> m_appStore;
};

} // namespace qv
