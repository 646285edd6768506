#pragma once
// The common base of the view models that create or restore a wallet: the name and testnet switch the
// screens edit, one execution state, and the fixed sequence that turns the screen's input into a
// stored, opened and current wallet. A subclass supplies the credentials and the service call.

#include "app_core/app_store.h"
#include "core/derivation_info.h"
#include "core/wallet_base.h"
#include "core/wallet_credentials.h"
#include "core/wallet_type.h"
#include "forms/execution_state.h"
#include "lifecycle/wallet_creation_service.h"
#include "settings/seed_settings_view_model.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

class WalletCreationVM : public std::enable_shared_from_this<WalletCreationVM> {
public:
    WalletCreationVM(std::shared_ptr<AppStore> appStore,
                     std::shared_ptr<WalletCreationService> creationService,
                     std::shared_ptr<SeedSettingsViewModel> seedSettings, WalletType type, bool isRecovery);
    virtual ~WalletCreationVM() = default;
    WalletCreationVM(const WalletCreationVM&) = delete;
    WalletCreationVM& operator=(const WalletCreationVM&) = delete;

    reactive::Observable<QString> name;
    reactive::Observable<ExecutionState> state;
    reactive::Observable<std::optional<QString>> walletPassword;
    reactive::Observable<std::optional<QString>> repeatedWalletPassword;
    reactive::Observable<bool> _useTestnet{false};
    reactive::Computed<bool> useTestnet{[this] { return _useTestnet.get(); }};

    WalletType type() const { return m_type; }
    bool isRecovery() const { return m_isRecovery; }
    int zcashNetwork() const { return m_zcashNetwork; }
    void setZcashNetwork(int network) { m_zcashNetwork = network; }
    // True while a create runs; a second create meanwhile does nothing.
    bool isCreating() const { return m_creating; }

    // Runs the sequence once; every failure ends in the failure state with its text.
    QCoro::Task<> create(std::any options = {});
    bool nameExists(const QString& walletName) const { return m_creationService->exists(walletName); }
    void toggleUseTestnet(std::optional<bool> value = std::nullopt);

    DerivationInfo getDefaultCreateDerivation() const;
    std::optional<DerivationInfo> getCommonRestoreDerivation() const;
    bool isPolyseed(const QString& phrase) const;

    // The Polyseed format's own check of a phrase (set for Monero); without one, only the 14-word rule
    // applies.
    std::function<bool(const QString&)> polyseedCheck;

protected:
    virtual std::shared_ptr<WalletCredentials> getCredentials(const std::any& options) = 0;
    virtual QCoro::Task<std::shared_ptr<WalletBase>>
    process(std::shared_ptr<WalletCredentials> credentials) = 0;
    // Whether a new Bitcoin or Litecoin wallet's keys come from a BIP-39 phrase.
    virtual bool createsBip39Phrase() const;

    WalletCreationService& creationService() { return *m_creationService; }
    SeedSettingsViewModel& seedSettings() { return *m_seedSettings; }

private:
    QCoro::Task<> runSequence(std::any options);

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<WalletCreationService> m_creationService;
    std::shared_ptr<SeedSettingsViewModel> m_seedSettings;
    WalletType m_type;
    bool m_isRecovery;
    int m_zcashNetwork = 0;
    bool m_creating = false;
};

} // namespace qv
