#include "lifecycle/wallet_restore_view_model.h"

#include "core/qova_exception.h"
#include "core/wallet_keys_file.h"
#include "lifecycle/proxy_access.h"
#include "proxies/proxy_globals.h"

namespace qv {

namespace {

template <class T> std::optional<T> valueOf(const RestoreCredentialMap& map, const QString& key) {
    const auto found = map.constFind(key);
    if (found == map.constEnd() || !found->has_value())
        return std::nullopt;
    if (const T* value = std::any_cast<T>(&*found))
        return *value;
    if (const auto* optional = std::any_cast<std::optional<T>>(&*found))
        return *optional;
    throw ArgumentException(QStringLiteral("The restore input \"%1\" has the wrong kind").arg(key));
}

std::optional<QString> text(const RestoreCredentialMap& map, const char* key) {
    return valueOf<QString>(map, QString::fromLatin1(key));
}

// Named after the input, never with its value.
QString required(const RestoreCredentialMap& map, const char* key) {
    const std::optional<QString> value = text(map, key);
    if (!value)
        throw ArgumentException(QStringLiteral("The restore needs its \"%1\"").arg(QString::fromLatin1(key)));
    return *value;
}

QList<WalletRestoreMode> modesOf(WalletType type) {
    switch (type) {
    case WalletType::monero:
        return {WalletRestoreMode::seed, WalletRestoreMode::keys, WalletRestoreMode::txids};
    case WalletType::none:
        return {};
    case WalletType::bitcoinCash:
    case WalletType::zano:
    case WalletType::dogecoin:
        return {WalletRestoreMode::seed};
    default:
        return {WalletRestoreMode::seed, WalletRestoreMode::keys};
    }
}

template <class... T> bool oneOf(WalletType type, T... types) {
    return ((type == types) || ...);
}

} // namespace

WalletRestoreViewModel::WalletRestoreViewModel(WalletType type, std::optional<RestoredWallet> restoredWallet,
                                               std::optional<HardwareWalletType> hardwareWalletType,
                                               std::shared_ptr<AppStore> appStore,
                                               std::shared_ptr<WalletCreationService> creationService,
                                               std::shared_ptr<SeedSettingsViewModel> seedSettings)
    : WalletCreationVM(appStore, creationService, seedSettings, type, true),
      mode(restoredWallet ? restoredWallet->restoreMode : WalletRestoreMode::seed),
      isButtonEnabled(restoredWallet.has_value()), m_appStore(std::move(appStore)),
      m_restoredWallet(std::move(restoredWallet)), m_hardwareWalletType(hardwareWalletType),
      m_availableModes(modesOf(type)) {
    creationService->changeWalletType(type);
    if (m_restoredWallet && m_restoredWallet->restoreMode == WalletRestoreMode::seed)
        seedSettings->setPassphrase(m_restoredWallet->passphrase);
}

bool WalletRestoreViewModel::hasSeedLanguageSelector() const {
    return oneOf(type(), WalletType::monero, WalletType::haven, WalletType::wownero);
}

bool WalletRestoreViewModel::hasBlockchainHeightSelector() const {
    return oneOf(type(), WalletType::monero, WalletType::haven, WalletType::wownero, WalletType::zcash,
                 WalletType::zano);
}

bool WalletRestoreViewModel::hasRestoreFromPrivateKey() const {
    return isEvmWalletType(type()) || oneOf(type(), WalletType::nano, WalletType::banano, WalletType::solana,
                                            WalletType::tron, WalletType::zcash);
}

bool WalletRestoreViewModel::onlyViewKeyRestore() const {
    return oneOf(type(), WalletType::bitcoin, WalletType::decred);
}

std::shared_ptr<WalletCredentials> WalletRestoreViewModel::getCredentials(const std::any& options) {
    const auto* map = std::any_cast<RestoreCredentialMap>(&options);
    if (!map)
        throw ArgumentException(QStringLiteral("The restore needs its inputs"));
    const std::optional<QString> typed = reactive::untracked([&] { return walletPassword.get(); });
    const QString password = typed ? *typed : generateKey();
    const std::optional<QString> passphrase = text(*map, "passphrase");
    const int height = valueOf<int>(*map, QStringLiteral("height")).value_or(0);
    const QString walletName = required(*map, "name");
    reactive::runInAction([&] { name.set(walletName); });
    const std::optional<DerivationInfo> derivation =
        valueOf<DerivationInfo>(*map, QStringLiteral("derivationInfo"));
    const WalletType walletType = type();
    const WalletRestoreMode current = reactive::untracked([&] { return mode.get(); });

    std::shared_ptr<WalletCredentials> credentials;
    if (current == WalletRestoreMode::seed) {
        const QString seed = required(*map, "seed");
        switch (walletType) {
        case WalletType::monero:
            credentials = requireProxy(monero(), walletType)
                              .createMoneroRestoreWalletFromSeedCredentials(
                                  height, seed, walletName, passphrase.value_or(QString()), password);
            break;
        case WalletType::bitcoin:
        case WalletType::litecoin: {
            if (!derivation || !derivation->derivationPath || !derivation->derivationType)
                throw ArgumentException(QStringLiteral("The restore needs its chosen derivation"));
            credentials = requireProxy(bitcoin(), walletType)
                              .createBitcoinRestoreWalletFromSeedCredentials(
                                  *derivation->derivationPath, *derivation->derivationType, seed, walletName,
                                  passphrase, password);
            break;
        }
        case WalletType::bitcoinCash:
            credentials = requireProxy(bitcoinCash(), walletType)
                              .createBitcoinCashRestoreWalletFromSeedCredentials(seed, walletName, passphrase,
                                                                                 password);
            break;
        case WalletType::dogecoin:
            credentials =
                requireProxy(dogecoin(), walletType)
                    .createDogeCoinRestoreWalletFromSeedCredentials(seed, walletName, passphrase, password);
            break;
        case WalletType::solana:
            credentials =
                requireProxy(solana(), walletType)
                    .createSolanaRestoreWalletFromSeedCredentials(seed, walletName, passphrase, password);
            break;
        case WalletType::tron:
            credentials =
                requireProxy(tron(), walletType)
                    .createTronRestoreWalletFromSeedCredentials(seed, walletName, passphrase, password);
            break;
        case WalletType::zcash:
            credentials = requireProxy(zcash(), walletType)
                              .createZcashRestoreWalletFromSeedCredentials(
                                  height, seed, walletName, zcashNetwork(), passphrase, password);
            break;
        default:
            if (!isEvmWalletType(walletType))
                throwUnexpectedType(walletType);
            credentials =
                requireProxy(evm(), walletType)
                    .createEVMRestoreWalletFromSeedCredentials(seed, walletName, passphrase, password);
        }
    } else if (current == WalletRestoreMode::keys) {
        switch (walletType) {
        case WalletType::monero: {
            requireProxy(monero(), walletType);
            auto keys = std::make_shared<MoneroRestoreWalletFromKeysCredentials>();
            keys->name = walletName;
            keys->password = password;
            keys->height = height;
            keys->hardwareWalletType = m_hardwareWalletType;
            keys->address = required(*map, "address");
            keys->spendKey = required(*map, "spendKey");
            keys->viewKey = required(*map, "viewKey");
            credentials = keys;
            break;
        }
        case WalletType::bitcoin:
            credentials = requireProxy(bitcoin(), walletType)
                              .createBitcoinWalletFromKeys(m_hardwareWalletType, walletName, password,
                                                           required(*map, "viewKey"));
            break;
        case WalletType::litecoin:
            credentials = requireProxy(bitcoin(), walletType)
                              .createLitecoinWalletFromKeys(
                                  m_hardwareWalletType, walletName, password, required(*map, "scanSecret"),
                                  required(*map, "spendPubkey"), required(*map, "viewKey"));
            break;
        case WalletType::solana:
            credentials = requireProxy(solana(), walletType)
                              .createSolanaRestoreWalletFromPrivateKey(walletName, password,
                                                                       required(*map, "private_key"));
            break;
        case WalletType::tron:
            credentials = requireProxy(tron(), walletType)
                              .createTronRestoreWalletFromPrivateKey(walletName, password,
                                                                     required(*map, "private_key"));
            break;
        case WalletType::zcash:
            credentials = requireProxy(zcash(), walletType)
                              .createZcashRestoreWalletFromPrivateKey(height, walletName, password,
                                                                      required(*map, "private_key"));
            break;
        default:
            if (!isEvmWalletType(walletType))
                throwUnexpectedType(walletType);
            credentials = requireProxy(evm(), walletType)
                              .createEVMRestoreWalletFromPrivateKey(walletName, password,
                                                                    required(*map, "private_key"));
        }
    } else {
        throwUnexpectedType(walletType);
    }
    if (!credentials)
        throwUnexpectedType(walletType);
    return credentials;
}

QCoro::Task<std::shared_ptr<WalletBase>>
WalletRestoreViewModel::process(std::shared_ptr<WalletCredentials> credentials) {
    const bool testnet = reactive::untracked([&] { return useTestnet.get(); });
    if (reactive::untracked([&] { return mode.get(); }) == WalletRestoreMode::keys)
        co_return co_await creationService().restoreFromKeys(credentials, testnet);
    co_return co_await creationService().restoreFromSeed(credentials, testnet);
}

QCoro::Task<QList<DerivationInfo>>
WalletRestoreViewModel::getDerivationInfo(RestoreCredentialMap credentials) {
    const std::optional<WalletType> walletType =
        valueOf<WalletType>(credentials, QStringLiteral("walletType"));
    const std::optional<QString> seed = text(credentials, "seed");
    if (!walletType || !seed || (*walletType != WalletType::bitcoin && *walletType != WalletType::litecoin))
        co_return QList<DerivationInfo>();
    Bitcoin& proxy = requireProxy(bitcoin(), *walletType);
    const Node node = m_appStore->settingsStore->getCurrentNode(*walletType);
    co_return co_await proxy.getDerivationsFromMnemonic(*seed, node, text(credentials, "passphrase"));
}

QString WalletRestoreViewModel::toString() const {
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("mode: ") + enumToString(mode.get()) + QStringLiteral(",\nhasPassphrase: ") +
           flag(hasPassphrase.get()) + QStringLiteral(",\nisButtonEnabled: ") + flag(isButtonEnabled.get()) +
           QStringLiteral(",\npassphraseAvailable: ") + flag(passphraseAvailable.get()) +
           QStringLiteral("\n    ");
}

QCoro::Task<QList<DerivationInfo>> WalletRestoreChooseDerivationViewModel::derivations() const {
    co_return derivationInfos.get();
}

} // namespace qv
