#include "lifecycle/wallet_creation_service.h"
#include "settings/preferences_key.h"

#include "core/enum_text.h"
#include "core/wallet_info.h"
#include "core/wallet_keys_file.h"
#include "settings/settings_enums.h"

namespace qv {

WalletCreationService::WalletCreationService(WalletType type,
                                             std::shared_ptr<qvprefs::Preferences> preferences,
                                             std::shared_ptr<SettingsStore> settings,
                                             std::shared_ptr<KeyService> keyService,
                                             WalletServiceFactory walletServices)
    : m_type(type), m_preferences(std::move(preferences)), m_settings(std::move(settings)),
      m_keyService(std::move(keyService)), m_walletServices(std::move(walletServices)) {
    changeWalletType(type);
}

void WalletCreationService::changeWalletType(WalletType type) {
    m_type = type;
    m_walletService.reset();
    m_serviceError = nullptr;
    // A family whose engine cannot make its service yet still offers its screens; the creation then
    // fails with the family's own reason.
    try {
        m_walletService = m_walletServices(type);
    } catch (...) {
        m_serviceError = std::current_exception();
    }
}

bool WalletCreationService::exists(const QString& name) const {
    const QString wanted = name.toLower();
    for (const std::shared_ptr<WalletInfo>& record : WalletInfo::getAll()) {
        if (record->name.toLower() == wanted)
            return true;
    }
    return false;
}

bool WalletCreationService::typeExists(WalletType type) const {
    for (const std::shared_ptr<WalletInfo>& record : WalletInfo::getAll()) {
        if (record->type == type)
            return true;
    }
    return false;
}

void WalletCreationService::checkIfExists(const QString& name) const {
    if (exists(name))
        throw WalletCreationException(QStringLiteral("Wallet with name ") + name +
                                      QStringLiteral(" already exists!"));
}

WalletService& WalletCreationService::service() {
    if (m_serviceError)
        std::rethrow_exception(m_serviceError);
    if (!m_walletService)
        throw BadWalletTypeException(QStringLiteral("No wallet service for ") + enumToString(m_type));
    return *m_walletService;
}

QCoro::Task<std::shared_ptr<WalletBase>>
WalletCreationService::create(std::shared_ptr<WalletCredentials> credentials, bool isTestnet) {
    co_return co_await make(Kind::create, std::move(credentials), isTestnet);
}

QCoro::Task<std::shared_ptr<WalletBase>>
WalletCreationService::restoreFromSeed(std::shared_ptr<WalletCredentials> credentials, bool isTestnet) {
    co_return co_await make(Kind::seed, std::move(credentials), isTestnet);
}

QCoro::Task<std::shared_ptr<WalletBase>>
WalletCreationService::restoreFromKeys(std::shared_ptr<WalletCredentials> credentials, bool isTestnet) {
    co_return co_await make(Kind::keys, std::move(credentials), isTestnet);
}

QCoro::Task<std::shared_ptr<WalletBase>>
WalletCreationService::restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) {
    co_return co_await make(Kind::hardware, std::move(credentials), false);
}

QCoro::Task<std::shared_ptr<WalletBase>>
WalletCreationService::make(Kind kind, std::shared_ptr<WalletCredentials> credentials, bool isTestnet) {
    checkIfExists(credentials->name);
    if (kind == Kind::hardware || !credentials->password)
        credentials->password = generateKey();
    // Before any file exists: a wallet whose password is not kept could never be opened again.
    co_await m_keyService->saveWalletPassword(*credentials->password, credentials->name);

    std::shared_ptr<WalletBase> wallet;
    switch (kind) {
    case Kind::create:
        switch (m_type) {
        case WalletType::monero:
        case WalletType::wownero:
        case WalletType::haven:
        case WalletType::banano:
        case WalletType::none:
            break;
        default:
            credentials->seedPhraseLength = seedPhraseLengthValue(m_settings->seedPhraseLength.get());
        }
        wallet = co_await service().create(credentials, isTestnet);
        break;
    case Kind::seed:
        wallet = co_await service().restoreFromSeed(credentials, isTestnet);
        break;
    case Kind::keys:
        wallet = co_await service().restoreFromKeys(credentials, isTestnet);
        break;
    case Kind::hardware:
        wallet = co_await service().restoreFromHardwareWallet(credentials);
        break;
    }
    if (!wallet)
        throw WalletCreationException(QStringLiteral("The wallet service made no wallet"));
    if (wallet->walletInfo() && wallet->walletInfo()->type == WalletType::monero)
        m_preferences->setBool(PreferencesKey::moneroWalletUpdateV1Key(wallet->walletInfo()->name), true);
    co_return wallet;
}

} // namespace qv
