#pragma once
// The silent-payments pages of the current Bitcoin wallet: always scanning, and the log.

#include "core/wallet_base.h"
#include "proxies/proxy_globals.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>

namespace qv {

class SilentPaymentsSettingsViewModel {
public:
    // bitcoin may be null (no Electrum engine in the build): the switch then reads off and does nothing.
    SilentPaymentsSettingsViewModel(SettingsStore& settingsStore, std::shared_ptr<WalletBase> wallet,
                                    QString applicationSupportDir, Bitcoin* bitcoinProxy = qv::bitcoin());

    reactive::Computed<bool> silentPaymentsAlwaysScan;

    // Neither wallet call is waited for.
    void setSilentPaymentsAlwaysScan(bool value);
    QCoro::Task<QString> getAbbreviatedLogs() const;

private:
    SettingsStore& m_settingsStore;
    std::shared_ptr<WalletBase> m_wallet;
    Bitcoin* m_bitcoin;
    QString m_applicationSupportDir;
};

} // namespace qv
