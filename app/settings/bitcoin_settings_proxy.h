#pragma once
// The calls of the Bitcoin coin proxy that the privacy, MWEB and silent-payments settings make on the
// current wallet. The proxy of the Electrum engine implements it; without that engine there is none,
// and the view models then leave the wallet's own flags alone.

#include "core/wallet_base.h"

#include "core/transaction_priority.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qv {

class BitcoinSettingsProxy {
public:
    virtual ~BitcoinSettingsProxy() = default;

    // A Bitcoin wallet answers true when it holds a mnemonic.
    virtual bool hasLightningSupport(WalletBase& wallet) = 0;
    // A Bitcoin wallet answers true when it holds a private key (it is not watch-only).
    virtual bool hasPayjoinSupport(WalletBase& wallet) = 0;

    // The wallet's current fee rate for a priority of its coin.
    virtual qint64 getFeeRate(WalletBase& wallet, const TransactionPriority& priority) = 0;
    // Ten times the current rate of the "Fast" priority; Bitcoin wallets only.
    virtual qint64 getMaxCustomFeeRate(WalletBase& wallet) = 0;
    // "<name> (<rate> <unit>/byte)" of the coin's priority; the "Custom" priority shows customRate
    // (0 when none is given).
    virtual QString labelWithRate(WalletBase& wallet, const TransactionPriority& priority, qint64 rate,
                                  std::optional<qint64> customRate) = 0;
    // True only for a Bitcoin wallet whose Lightning flag is on. Read inside computed values.
    virtual bool useLightning(WalletBase& wallet) = 0;
    // A Bitcoin wallet takes the value as its Lightning flag; other Electrum wallets stay unchanged.
    virtual void updateUseLightning(WalletBase& wallet, bool value) = 0;
    // On: payjoin receiving starts; off: the wallet's payjoin sessions are cleaned up. Bitcoin only.
    virtual QCoro::Task<> updatePayjoinState(WalletBase& wallet, bool value) = 0;

    // The Litecoin wallet's own MWEB flag.
    virtual bool getMwebEnabled(WalletBase& wallet) = 0;
    virtual QCoro::Task<> setMwebEnabled(WalletBase& wallet, bool value) = 0;

    // The wallet's always-scan flag for silent payments, false while unset. Read inside computed values.
    virtual bool getIsAlwaysScanningSP(WalletBase& wallet) = 0;
    virtual QCoro::Task<> setIsAlwaysScanningSP(WalletBase& wallet, bool value) = 0;
    virtual QCoro::Task<> setScanningActive(WalletBase& wallet, bool value) = 0;
};

} // namespace qv
