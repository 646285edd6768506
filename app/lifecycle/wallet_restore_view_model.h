#pragma once
// The view model of the restore page: which modes and inputs each type offers, the credentials built
// from the page's credential map through the coin proxies, and the derivations a Bitcoin or Litecoin
// phrase was used with.

#include "core/enum_text.h"
#include "lifecycle/restored_wallet.h"
#include "lifecycle/wallet_creation_vm.h"

#include <QList>
#include <QMap>
#include <QString>

#include <any>
#include <optional>

namespace qv {

// The page's inputs by key: "walletType" (WalletType), "derivationInfo" (DerivationInfo), "name",
// "seed", "passphrase", "private_key", "viewKey", "spendKey", "address", "scanSecret", "spendPubkey"
// (QString) and "height" (int). An absent key and a value holding nothing are the same.
using RestoreCredentialMap = QMap<QString, std::any>;

class WalletRestoreViewModel : public WalletCreationVM {
public:
    WalletRestoreViewModel(WalletType type, std::optional<RestoredWallet> restoredWallet,
                           std::optional<HardwareWalletType> hardwareWalletType,
                           std::shared_ptr<AppStore> appStore,
                           std::shared_ptr<WalletCreationService> creationService,
                           std::shared_ptr<SeedSettingsViewModel> seedSettings);

    const QList<WalletRestoreMode>& availableModes() const { return m_availableModes; }
    const std::optional<RestoredWallet>& restoredWallet() const { return m_restoredWallet; }

    reactive::Observable<WalletRestoreMode> mode;
    reactive::Observable<bool> hasPassphrase{false};
    reactive::Observable<bool> isButtonEnabled;
    reactive::Computed<bool> passphraseAvailable{[this] { return mode.get() == WalletRestoreMode::seed; }};

    bool hasSeedLanguageSelector() const;
    bool hasBlockchainHeightSelector() const;
    bool hasRestoreFromPrivateKey() const;
    bool onlyViewKeyRestore() const;

    // The candidates to choose from: for a Bitcoin or Litecoin phrase, what the type's current node
    // reports for each known derivation, most used first; otherwise none (and no network request).
    QCoro::Task<QList<DerivationInfo>> getDerivationInfo(RestoreCredentialMap credentials);

    QString toString() const;

protected:
    // The options are a RestoreCredentialMap.
    std::shared_ptr<WalletCredentials> getCredentials(const std::any& options) override;
    QCoro::Task<std::shared_ptr<WalletBase>> process(std::shared_ptr<WalletCredentials> credentials) override;

private:
    std::shared_ptr<AppStore> m_appStore;
    std::optional<RestoredWallet> m_restoredWallet;
    std::optional<HardwareWalletType> m_hardwareWalletType;
    QList<WalletRestoreMode> m_availableModes;
};

// The view model of the derivation choice page.
class WalletRestoreChooseDerivationViewModel {
public:
    explicit WalletRestoreChooseDerivationViewModel(QList<DerivationInfo> derivationInfos)
        : derivationInfos(std::move(derivationInfos)) {}

    reactive::Observable<QList<DerivationInfo>> derivationInfos;
    reactive::Observable<WalletRestoreMode> mode{WalletRestoreMode::seed};

    QCoro::Task<QList<DerivationInfo>> derivations() const;
};

} // namespace qv
