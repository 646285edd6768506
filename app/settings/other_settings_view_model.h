#pragma once
// The "other settings" page of the current wallet: the default fee priority of its coin (with the
// custom Bitcoin fee rate), the Nano representative row, the hardware signer kind of an air-gapped
// wallet, message signing and the Bitcoin log files. Construction repairs a stored fee priority that
// the coin no longer offers.

#include "core/wallet_base.h"
#include "proxies/proxy_globals.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

// The fee priorities offered for a wallet type (and EVM chain), in display order; empty for a chain
// without priorities. The send subsystem provides it.
using PriorityListFunction =
    std::function<QList<const TransactionPriority*>(WalletType type, std::optional<int> chainId)>;

class OtherSettingsViewModel {
public:
    // appVersion answers the application's version text later. The Bitcoin proxy is null when the
    // family is out of the build: the fee labels are then the priorities' own texts.
    OtherSettingsViewModel(SettingsStore& settingsStore, std::shared_ptr<WalletBase> wallet,
                           PriorityListFunction priorityForWalletType,
                           std::function<QCoro::Task<QString>()> appVersion,
                           Bitcoin* bitcoinProxy = qv::bitcoin());
    ~OtherSettingsViewModel();
    OtherSettingsViewModel(const OtherSettingsViewModel&) = delete;
    OtherSettingsViewModel& operator=(const OtherSettingsViewModel&) = delete;

    const WalletType walletType;
    const std::optional<int> chainId;
    reactive::Observable<QString> currentVersion;

    // Fails with BadWalletTypeException when the store holds no priority for the type and chain.
    reactive::Computed<const TransactionPriority*> transactionPriority;
    reactive::Computed<bool> displayTransactionPriority;
    reactive::Computed<double> customBitcoinFeeRate;
    reactive::Computed<bool> changeRepresentativeEnabled;
    reactive::Computed<bool> changeHardwareWalletTypeEnabled;

    bool hasSignVerify() const { return m_wallet->canSignMessages(); }
    bool hasPayjoin() const { return m_wallet->hasPayjoinSupport(); }
    bool hasLightning() const { return m_wallet->hasLightningSupport(); }
    // Bitcoin wallets only.
    std::optional<qint64> maxCustomFeeRate() const;
    QString getDisplayPriority(const TransactionPriority& priority) const;
    QString getDisplayBitcoinPriority(const TransactionPriority& priority, qint64 customRate) const;
    // Where Bitcoin's "Custom" priority sits in the type's list; none for other coins.
    std::optional<int> customPriorityItemIndex() const;

    // Bitcoin also keeps the custom rate, rounded half away from zero; the chain id plays no part.
    void onDisplayBitcoinPrioritySelected(const TransactionPriority* priority, double customRate);
    QCoro::Task<> onHardwareWalletTypeChanged(HardwareWalletType type);

    std::optional<QString> getPayjoinLog() const { return logFile(QStringLiteral("payjoin.log")); }
    std::optional<QString> getLightningLog() const { return logFile(QStringLiteral("lightning.log")); }

private:
    std::optional<QString> logFile(const QString& name) const;
    bool isElectrumWallet() const;

    SettingsStore& m_settingsStore;
    std::shared_ptr<WalletBase> m_wallet;
    PriorityListFunction m_priorityForWalletType;
    Bitcoin* m_bitcoin;
    reactive::Observable<std::optional<HardwareWalletType>> m_hardwareWalletType;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
