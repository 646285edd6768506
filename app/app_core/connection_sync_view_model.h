#pragma once
// The connection settings of the current wallet: the built-in Tor, exchange status updates, the chain's
// history provider, the mempool fee service, the fiat and swap API modes and the domain look-ups. A thin
// observable layer over the settings store: every value is read from it and every change written to it.

#include "core/wallet_base.h"
#include "forms/parsed_address.h"
#include "proxies/proxy_globals.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace qv {

struct ConnectionSyncEnvironment {
    // Shows a one-button notice over the context's window; none: no notice.
    std::function<void(QObject* context, const QString& title, const QString& text)> showNotice;
    // The coin proxies; null when the family is out of the build.
    EVM* evm = qv::evm();
    Tron* tron = qv::tron();
};

class ConnectionSyncViewModel {
public:
    static QString torNoticeTitle() { return QStringLiteral("Tor connection"); }
    static QString torNoticeText();

    // The wallet must be there (the registry refuses to make one without a current wallet).
    ConnectionSyncViewModel(SettingsStore& settings, std::shared_ptr<WalletBase> wallet,
                            ConnectionSyncEnvironment environment = {});
    ConnectionSyncViewModel(const ConnectionSyncViewModel&) = delete;
    ConnectionSyncViewModel& operator=(const ConnectionSyncViewModel&) = delete;

    reactive::Computed<const ExchangeApiMode*> exchangeStatus;
    reactive::Computed<const FiatApiMode*> fiatApiMode;
    reactive::Computed<bool> disableAutomaticExchangeStatusUpdates;
    reactive::Computed<bool> builtinTor;
    reactive::Computed<bool> hasPowNodes;
    reactive::Computed<bool> useMempoolFeeAPI;
    reactive::Computed<bool> canUseMempoolFeeAPI;
    reactive::Computed<bool> useBlinkProtection;
    reactive::Computed<bool> useEtherscan;
    reactive::Computed<bool> usePolygonScan;
    reactive::Computed<bool> useBaseScan;
    reactive::Computed<bool> useRobinhoodScan;
    reactive::Computed<bool> useArbiScan;
    reactive::Computed<bool> useBscScan;
    reactive::Computed<bool> useTronGrid;
    reactive::Computed<bool> canUseEtherscan;
    reactive::Computed<bool> canUsePolygonScan;
    reactive::Computed<bool> canUseBaseScan;
    reactive::Computed<bool> canUseRobinhoodScan;
    reactive::Computed<bool> canUseArbiScan;
    reactive::Computed<bool> canUseBscScan;
    reactive::Computed<bool> canUseTronGrid;

    // The domain look-ups, one per name service.
    reactive::Computed<bool> lookupTwitter;
    reactive::Computed<bool> looksUpUnstoppableDomains;
    reactive::Computed<bool> looksUpOpenAlias;
    reactive::Computed<bool> looksUpYatService;
    reactive::Computed<bool> lookupsFio;
    reactive::Computed<bool> looksUpENS;
    reactive::Computed<bool> looksUpMastodon;
    reactive::Computed<bool> lookupsNostr;
    reactive::Computed<bool> lookupsThorChain;
    reactive::Computed<bool> looksUpWellKnown;
    reactive::Computed<bool> lookupsZanoAlias;
    reactive::Computed<bool> lookupsBip353;
    reactive::Computed<bool> lookupsZcashAddress;
    reactive::Computed<bool> lookupsZcashNames;
    reactive::Computed<bool> lookupsLNUrlPay;

    bool hasRescan() const;
    bool canUseBlinkProtection() const;
    WalletType walletType() const { return m_wallet->type(); }

    // False for the sources without a look-up.
    bool lookupValue(AddressSource source) const;
    void setLookupValue(AddressSource source, bool value);

    void setExchangeApiMode(const ExchangeApiMode* mode);
    void setFiatMode(const FiatApiMode* mode);
    void setUseMempoolFeeAPI(bool value);
    void setUseBlinkProtection(bool value);
    void setDisableAutomaticExchangeStatusUpdates(bool value);
    void setUseTronGrid(bool value);
    void setUseEtherscan(bool value);
    void setUsePolygonScan(bool value);
    void setUseBaseScan(bool value);
    void setUseRobinhoodScan(bool value);
    void setUseArbiScan(bool value);
    void setUseBscScan(bool value);
    // Stores the setting at once; the Tor start or stop (behind the context's full-screen dialog) and the
    // wallet's reconnection afterwards go on in the background, and the reconnection is skipped when the
    // setting was flipped back meanwhile. Their errors reach the global error handler.
    void setBuiltinTor(bool value, QObject* context);

    // The computed values by name and value, one per line.
    QString toString() const;

private:
    reactive::Observable<bool>* lookupField(AddressSource source) const;
    void setScanProvider(reactive::Observable<bool>& field, bool value);
    QCoro::Task<> switchTor(bool value, QPointer<QObject> context);

    SettingsStore& m_settings;
    std::shared_ptr<WalletBase> m_wallet;
    ConnectionSyncEnvironment m_env;
    std::optional<int> m_chainId;
};

} // namespace qv
