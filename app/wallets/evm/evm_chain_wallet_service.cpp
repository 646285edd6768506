#include "wallets/evm/evm_chain_wallet_service.h"

#include "core/erc20_token.h"
#include "core/file_system_error.h"
#include "core/imported_nft.h"
#include "core/wallet_directories.h"
#include "core/wallet_folders.h"
#include "core/wallet_info.h"
#include "core/wallet_keys_file.h"
#include "core_services/print_v.h"
#include "core_services/xchacha20_file_utils.h"
#include "qvcommon/bip39.h"
#include "qvcommon/random.h"
#include "wallets/evm/evm_chain_registry.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/hardware/evm_chain_hardware_services.h"
#include "wallets/evm/utils/evm_address.h"

#include <atomic_file/atomic_file.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace qv::evmchain {

namespace {

const ChainConfig& chainOfType(WalletType type) {
    const ChainConfig* config = EvmChainRegistry::instance().getChainConfigByWalletType(type);
    if (!config)
        throw BadWalletTypeException(QStringLiteral("Chain config not found for wallet type: ") +
                                     enumToString(type));
    return *config;
}

QStringList importedNftChains() {
    QStringList chains;
    for (const ChainConfig* c : EvmChainRegistry::instance().getAllChains())
        chains << c->shortName;
    return chains;
}

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

QString describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return text(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The wallet's directory without making it (pathForWalletDir would).
QString walletDirOf(const QString& name, WalletType type) {
    return pathForWalletTypeDir(type) + QLatin1Char('/') + name;
}

} // namespace

EVMChainWalletService::EVMChainWalletService(WalletType type, std::shared_ptr<EncryptionFileUtils> files,
                                             PreferenceReader preferences, PreferenceWriter writer)
    : WalletService(encryptionFileUtilsFor(false)), m_type(type),
      m_files(files ? std::move(files) : encryptionFileUtilsFor(false)),
      m_preferences(std::move(preferences)), m_preferenceWriter(std::move(writer)) {}

std::shared_ptr<WalletInfo> EVMChainWalletService::findWalletByName(const QString& name) {
    for (WalletType type : EvmChainRegistry::instance().getRegisteredWalletTypes()) {
        if (auto info = WalletInfo::get(name, type))
            return info;
    }
    return nullptr;
}

QCoro::Task<std::shared_ptr<WalletBase>>
EVMChainWalletService::makeWallet(std::shared_ptr<WalletCredentials> credentials,
                                  std::optional<QString> mnemonic, std::optional<QString> privateKey) {
    std::shared_ptr<WalletInfo> info = credentials->walletInfo;
    if (!info)
        throw ArgumentException(QStringLiteral("A new wallet needs its wallet information"));
    const ChainConfig& chain = chainOfType(info->type);
    const QString name = info->name;
    const WalletType type = info->type;
    // Only what this call writes is taken back when it fails: never the files of a wallet that was there.
    const bool existed = QFileInfo::exists(walletDirOf(name, type));
    const bool recorded = WalletInfo::get(name, type) != nullptr;
    std::exception_ptr failure;
    try {
        std::shared_ptr<DerivationInfo> derivation = info->getDerivationInfo();
        if (!derivation->derivationPath || derivation->derivationPath->isEmpty()) {
            derivation->derivationPath = QStringLiteral("m/44'/60'/0'/0");
            derivation->derivationType = DerivationType::bip39;
        }
        info->derivationInfo = derivation;
        info->save();
        EVMChainWallet::Keys keys{std::move(mnemonic), std::move(privateKey), credentials->passphrase};
        auto wallet = std::make_shared<EVMChainWallet>(info, keys, credentials->password.value_or(QString()),
                                                       m_files, chain.chainId);
        wallet->preferenceReader = m_preferences;
        wallet->preferenceWriter = m_preferenceWriter;
        co_await wallet->init();
        co_await wallet->save();
        co_return wallet;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!existed && !removeWalletFolders(name, type))
        printV(QStringLiteral("A failed new EVM wallet \"%1\" left files behind").arg(name));
    if (!recorded) {
        if (auto stored = WalletInfo::get(name, type))
            WalletInfo::delete_(*stored);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<std::shared_ptr<WalletBase>>
EVMChainWalletService::create(std::shared_ptr<WalletCredentials> credentials, std::optional<bool>) {
    auto request = std::dynamic_pointer_cast<EVMChainNewWalletCredentials>(credentials);
    if (!request)
        throw ArgumentException(QStringLiteral("Not the credentials of a new EVM wallet"));
    std::optional<QString> mnemonic = request->mnemonic;
    if (!mnemonic) {
        const qvcommon::SecureBytes entropy =
            qvcommon::secureRandom(request->seedPhraseLength == 24 ? 32 : 16);
        const qvcommon::SecureString words = qvcommon::bip39::entropyToMnemonic(entropy);
        mnemonic = QString::fromUtf8(words.data(), qsizetype(words.size()));
    }
    co_return co_await makeWallet(credentials, mnemonic, std::nullopt);
}

QCoro::Task<std::shared_ptr<WalletBase>>
EVMChainWalletService::restoreFromSeed(std::shared_ptr<WalletCredentials> credentials, std::optional<bool>) {
    auto request = std::dynamic_pointer_cast<EVMChainRestoreWalletFromSeedCredentials>(credentials);
    if (!request)
        throw ArgumentException(QStringLiteral("Not the credentials of an EVM seed restore"));
    const QByteArray words = request->mnemonic.toUtf8();
    if (!qvcommon::bip39::isValidMnemonic(std::string_view(words.constData(), std::size_t(words.size()))))
        throw EVMChainMnemonicIsIncorrectException();
    co_return co_await makeWallet(credentials, request->mnemonic, std::nullopt);
}

QCoro::Task<std::shared_ptr<WalletBase>>
EVMChainWalletService::restoreFromKeys(std::shared_ptr<WalletCredentials> credentials, std::optional<bool>) {
    auto request = std::dynamic_pointer_cast<EVMChainRestoreWalletFromPrivateKey>(credentials);
    if (!request)
        throw ArgumentException(QStringLiteral("Not the credentials of an EVM key restore"));
    // A key that is no secp256k1 key fails here, before anything is written.
    (void)EvmKeySigner(EVMChainWallet::getPrivateKey({std::nullopt, request->privateKey, std::nullopt}));
    co_return co_await makeWallet(credentials, std::nullopt, request->privateKey);
}

QCoro::Task<std::shared_ptr<WalletBase>>
EVMChainWalletService::restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) {
    auto request = std::dynamic_pointer_cast<EVMChainRestoreWalletFromHardware>(credentials);
    if (!request || !request->walletInfo)
        throw ArgumentException(QStringLiteral("Not the credentials of an EVM hardware restore"));
    const std::optional<HardwareWalletType> device =
        request->hardwareWalletType ? request->hardwareWalletType : request->walletInfo->hardwareWalletType;
    if (!device)
        throw ArgumentException(QStringLiteral("A hardware restore needs the kind of device"));
    const QString address = QString::fromStdString(request->hwAccountData.address);
    if (!parseAddress(address.trimmed().toStdString()))
        throw ArgumentException(QStringLiteral("The device gave no EVM address"));
    std::shared_ptr<DerivationInfo> derivation = request->walletInfo->getDerivationInfo();
    derivation->derivationType = DerivationType::bip39;
    // The path the device showed the account at is the one it signs for (a BitBox02 counts accounts
    // in the address index); an account without one is at the account level of its index.
    const QString shown = QString::fromStdString(request->hwAccountData.derivationPath);
    derivation->derivationPath =
        shown.isEmpty() ? evmAccountPath(request->hwAccountData.accountIndex) : shown;
    request->walletInfo->derivationInfo = derivation;
    request->walletInfo->hardwareWalletType = device;
    request->walletInfo->address = address;
    co_return co_await makeWallet(credentials, std::nullopt, std::nullopt);
}

QCoro::Task<std::shared_ptr<WalletBase>> EVMChainWalletService::openOnce(QString name, QString password,
                                                                         std::shared_ptr<WalletInfo> info) {
    std::shared_ptr<EVMChainWallet> wallet = co_await EVMChainWallet::open(name, password, info, m_files);
    wallet->preferenceReader = m_preferences;
    wallet->preferenceWriter = m_preferenceWriter;
    co_await wallet->init();
    co_await wallet->save();
    co_return wallet;
}

QCoro::Task<bool> EVMChainWalletService::filesAreDamaged(QString name, QString password, WalletType type) {
    const QString base = walletDirOf(name, type) + QLatin1Char('/') + name;
    for (const QString& path :
         {base, base + QStringLiteral(".keys"), base + QStringLiteral(".keys.backup")}) {
        if (!QFileInfo::exists(path))
            continue;
        bool read = true;
        try {
            co_await m_files->read(path, password);
        } catch (const std::exception&) {
            read = false;
        }
        if (read)
            co_return true;
    }
    // No file opens with the password: a wrong password, which must fail as itself.
    co_return false;
}

QCoro::Task<std::shared_ptr<WalletBase>> EVMChainWalletService::openWallet(QString name, QString password) {
    std::shared_ptr<WalletInfo> info = findWalletByName(name);
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    const WalletType type = info->type;
    std::exception_ptr failure;
    try {
        auto wallet = co_await openOnce(name, password, info);
        try {
            co_await saveBackup(name);
        } catch (const std::exception& e) {
            printV(QStringLiteral("Could not keep a backup of the wallet \"%1\": %2").arg(name, text(e)));
        }
        co_return wallet;
    } catch (...) {
        failure = std::current_exception();
    }
    const bool damaged = co_await filesAreDamaged(name, password, type);
    if (!damaged)
        std::rethrow_exception(failure);
    printV(QStringLiteral("The files of the wallet \"%1\" do not load (%2): opening its backup copy")
               .arg(name, describe(failure)));
    // The damaged files are kept beside the wallet, then the backup copy takes their place.
    setDamagedFilesAside(name, type);
    co_await restoreWalletFilesFromBackup(name);
    co_return co_await openOnce(name, password, info);
}

QCoro::Task<void> EVMChainWalletService::rename(QString currentName, QString password, QString newName) {
    if (currentName == newName)
        co_return;
    co_await WalletService::rename(currentName, password, newName);
    const QStringList chains = importedNftChains();
    if (findWalletByName(currentName)) {
        // Another EVM wallet keeps the old name and its rows: the renamed one gets copies of them.
        for (const auto& token : Erc20Token::selectList(QStringLiteral("walletName = ?"), {currentName})) {
            Erc20Token::Changes changes;
            changes.walletName = newName;
            token->copyWith(changes)->save();
        }
        for (const QString& chain : chains) {
            for (ImportedNFT nft : ImportedNFT::getAllForWallet(currentName, chain)) {
                nft.id = 0;
                nft.walletName = newName;
                nft.save();
            }
        }
    } else {
        Erc20Token::renameWallet(currentName, newName);
        ImportedNFT::renameWallet(currentName, newName, chains);
    }
}

QCoro::Task<void> EVMChainWalletService::remove(QString name) {
    std::shared_ptr<WalletInfo> info = findWalletByName(name);
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    if (!removeWalletFolders(name, info->type))
        printV(QStringLiteral("Not every file of the EVM wallet \"%1\" could be removed").arg(name));
    WalletInfo::delete_(*info);
    if (!findWalletByName(name)) {
        Erc20Token::deleteAllForWallet(name);
        ImportedNFT::deleteAllForWallet(name, importedNftChains());
    }
    co_return;
}

} // namespace qv::evmchain
