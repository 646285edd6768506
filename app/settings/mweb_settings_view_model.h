#pragma once
// The MWEB pages of the current Litecoin wallet: MWEB on or off, the MWEB node address and the log.

#include "core/wallet_base.h"
#include "proxies/proxy_globals.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>

namespace qv {

class MwebSettingsViewModel {
public:
    // Fails (QovaException) without the Bitcoin proxy or for a wallet that is not a Litecoin wallet.
    // Takes the wallet's MWEB flag, also as the settings store's mwebAlwaysScan.
    MwebSettingsViewModel(SettingsStore& settingsStore, std::shared_ptr<WalletBase> wallet,
                          QString applicationSupportDir, Bitcoin* bitcoinProxy = qv::bitcoin());

    reactive::Observable<bool> mwebEnabled;
    reactive::Computed<QString> mwebNodeUri;
    // Why MWEB cannot work here, for the page to show; empty while it may. The switch still stores the
    // user's choice.
    reactive::Computed<QString> mwebStatus;

    // The wallet's switch runs on by itself; its failures do not reach the page.
    void setMwebEnabled(bool value);
    void setMwebNodeUri(const QString& value);
    QCoro::Task<QString> getAbbreviatedLogs() const;

private:
    SettingsStore& m_settingsStore;
    std::shared_ptr<WalletBase> m_wallet;
    Bitcoin* m_bitcoin;
    QString m_applicationSupportDir;
};

} // namespace qv
