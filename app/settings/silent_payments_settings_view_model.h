#pragma once
// The silent-payments pages of the current Bitcoin wallet: always scanning, and the log.

#include "core/wallet_base.h"
#include "settings/bitcoin_settings_proxy.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>

namespace qv {

class SilentPaymentsSettingsViewModel {
public:
    // bitcoin may be null (no Electrum engine in the build): the switch then reads off and does nothing.
    SilentPaymentsSettingsViewModel(SettingsStore& settingsStore, std::shared_ptr<WalletBase> wallet,
                                    BitcoinSettingsProxy* bitcoin, QString applicationSupportDir);

    reactive::Computed<bool> silentPaymentsAlwaysScan;

    // Neither wallet call is waited for.
    void setSilentPaymentsAlwaysScan(bool value);
    QCoro::Task<QString> getAbbreviatedLogs() const;

private:
    SettingsStore& m_settingsStore;
    std::shared_ptr<WalletBase> m_wallet;
    BitcoinSettingsProxy* m_bitcoin;
    QString m_applicationSupportDir;
};

} // namespace qv
