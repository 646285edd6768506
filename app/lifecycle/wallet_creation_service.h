#pragma once
// The one gate through which a wallet comes into existence (created, or restored from a seed, keys or
// a device): the name must be free across all types, ignoring letter case, and the wallet's password is
// in the secure store before any wallet file is written.

#include "core/qova_exception.h"
#include "core/wallet_base.h"
#include "core/wallet_credentials.h"
#include "core/wallet_service.h"
#include "core/wallet_type.h"
#include "lifecycle/wallet_loading_service.h"
#include "secrets/key_service.h"
#include "settings/settings_store.h"

#include <prefs/preferences.h>

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>

namespace qv {

class WalletCreationException : public QovaException {
public:
    using QovaException::QovaException;
};

class WalletCreationService {
public:
    WalletCreationService(WalletType type, std::shared_ptr<qvprefs::Preferences> preferences,
                          std::shared_ptr<SettingsStore> settings, std::shared_ptr<KeyService> keyService,
                          WalletServiceFactory walletServices);

    WalletType walletType() const { return m_type; }
    // Binds the service to the type's wallet service. Without one (no proxy serves the type, or its
    // engine cannot make the service) creating fails after the password is stored, with that reason.
    void changeWalletType(WalletType type);

    bool exists(const QString& name) const;
    bool typeExists(WalletType type) const;
    // WalletCreationException "Wallet with name <name> already exists!" for a taken name.
    void checkIfExists(const QString& name) const;

    QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                    bool isTestnet);
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                                             bool isTestnet);
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                                             bool isTestnet);
    // Always with a newly generated password, whatever the credentials carry.
    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials);

private:
    enum class Kind { create, seed, keys, hardware };
    QCoro::Task<std::shared_ptr<WalletBase>> make(Kind kind, std::shared_ptr<WalletCredentials> credentials,
                                                  bool isTestnet);
    WalletService& service();

    WalletType m_type;
    std::shared_ptr<qvprefs::Preferences> m_preferences;
    std::shared_ptr<SettingsStore> m_settings;
    std::shared_ptr<KeyService> m_keyService;
    WalletServiceFactory m_walletServices;
    std::unique_ptr<WalletService> m_walletService;
    std::exception_ptr m_serviceError; // what the factory failed with for the current type
};

} // namespace qv
