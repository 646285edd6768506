#include "wallets/tron/tron_wallet_service.h"

#include "core/tron_token.h"
#include "core/wallet_directories.h"
#include "core/wallet_folders.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/tron/tron_wallet.h"

#include "qvcommon/bip39.h"
#include "qvcommon/random.h"

#include <QFileInfo>

namespace qv::tronwallet {

namespace {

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
QString walletDirOf(const QString& name) {
    return pathForWalletTypeDir(WalletType::tron) + QLatin1Char('/') + name;
}

} // namespace

TronWalletService::TronWalletService(std::shared_ptr<EncryptionFileUtils> files, PreferenceReader preferences,
                                     std::shared_ptr<HttpRequestClient> http)
    : WalletService(encryptionFileUtilsFor(false)),
      m_files(files ? std::move(files) : encryptionFileUtilsFor(false)),
      m_preferences(std::move(preferences)), m_http(std::move(http)) {}

QCoro::Task<std::shared_ptr<WalletBase>>
TronWalletService::makeWallet(std::shared_ptr<WalletCredentials> credentials, std::optional<QString> mnemonic,
                              std::optional<QString> privateKey) {
    std::shared_ptr<WalletInfo> info = credentials->walletInfo;
    if (!info)
        throw ArgumentException(QStringLiteral("A new wallet needs its wallet information"));
    const QString name = info->name;
    // Only what this call writes is taken back when it fails: never the files of a wallet that was there.
    const bool existed = QFileInfo::exists(walletDirOf(name));
    const bool recorded = WalletInfo::get(name, WalletType::tron) != nullptr;
    const bool hadTokens = !TronToken::getAllForWallet(name).isEmpty();
    std::exception_ptr failure;
    try {
        info->derivationInfo = info->getDerivationInfo();
        info->save();
        // A wallet restored from its key has no phrase, so no passphrase either.
        const std::optional<QString> passphrase = privateKey ? std::nullopt : credentials->passphrase;
        TronWallet::Keys keys{std::move(mnemonic), std::move(privateKey), passphrase};
        auto wallet = std::make_shared<TronWallet>(info, keys, credentials->password.value_or(QString()),
                                                   m_files, std::nullopt, m_http);
        wallet->preferenceReader = m_preferences;
        co_await wallet->init();
        wallet->addInitialTokens();
        co_await wallet->save();
        co_return wallet;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!existed && !removeWalletFolders(name, WalletType::tron))
        printV(QStringLiteral("A failed new Tron wallet \"%1\" left files behind").arg(name));
    if (!recorded) {
        if (auto stored = WalletInfo::get(name, WalletType::tron))
            WalletInfo::delete_(*stored);
    }
    if (!hadTokens && !WalletInfo::get(name, WalletType::tron))
        TronToken::deleteAllForWallet(name);
    std::rethrow_exception(failure);
}

QCoro::Task<std::shared_ptr<WalletBase>>
TronWalletService::create(std::shared_ptr<WalletCredentials> credentials, std::optional<bool>) {
    auto request = std::dynamic_pointer_cast<TronNewWalletCredentials>(credentials);
    if (!request)
        throw ArgumentException(QStringLiteral("Not the credentials of a new Tron wallet"));
    std::optional<QString> mnemonic = request->mnemonic;
    if (!mnemonic) {
        const qvcommon::SecureBytes entropy =
            qvcommon::secureRandom(request->seedPhraseLength == 24 ? 32 : 16);
        const qvcommon::SecureString words = qvcommon::bip39::entropyToMnemonic(entropy);
        mnemonic = QString::fromUtf8(words.data(), qsizetype(words.size()));
    }
    auto wallet = co_await makeWallet(credentials, mnemonic, std::nullopt);
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
TronWalletService::restoreFromSeed(std::shared_ptr<WalletCredentials> credentials, std::optional<bool>) {
    auto request = std::dynamic_pointer_cast<TronRestoreWalletFromSeedCredentials>(credentials);
    if (!request)
        throw ArgumentException(QStringLiteral("Not the credentials of a Tron seed restore"));
    const QByteArray words = request->mnemonic.toUtf8();
    if (!qvcommon::bip39::isValidMnemonic(std::string_view(words.constData(), std::size_t(words.size()))))
        throw TronMnemonicIsIncorrectException();
    auto wallet = co_await makeWallet(credentials, request->mnemonic, std::nullopt);
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
TronWalletService::restoreFromKeys(std::shared_ptr<WalletCredentials> credentials, std::optional<bool>) {
    auto request = std::dynamic_pointer_cast<TronRestoreWalletFromPrivateKey>(credentials);
    if (!request)
        throw ArgumentException(QStringLiteral("Not the credentials of a Tron key restore"));
    // A key that is no secp256k1 key fails here, before anything is written.
    (void)TronWallet::getPrivateKey({std::nullopt, request->privateKey, std::nullopt});
    auto wallet = co_await makeWallet(credentials, std::nullopt, request->privateKey.trimmed());
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
TronWalletService::restoreFromHardwareWallet(std::shared_ptr<WalletCredentials>) {
    throw UnimplementedError(QStringLiteral("restoreFromHardwareWallet"));
    co_return std::shared_ptr<WalletBase>();
}

QCoro::Task<std::shared_ptr<WalletBase>> TronWalletService::openOnce(QString name, QString password,
                                                                     std::shared_ptr<WalletInfo> info) {
    std::shared_ptr<TronWallet> wallet = co_await TronWallet::open(name, password, info, m_files, m_http);
    wallet->preferenceReader = m_preferences;
    co_await wallet->init();
    wallet->addInitialTokens();
    co_await wallet->save();
    co_return wallet;
}

QCoro::Task<bool> TronWalletService::filesAreDamaged(QString name, QString password) {
    const QString base = walletDirOf(name) + QLatin1Char('/') + name;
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

QCoro::Task<std::shared_ptr<WalletBase>> TronWalletService::openWallet(QString name, QString password) {
    std::shared_ptr<WalletInfo> info = WalletInfo::get(name, WalletType::tron);
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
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
    const bool damaged = co_await filesAreDamaged(name, password);
    if (!damaged)
        std::rethrow_exception(failure);
    printV(QStringLiteral("The files of the wallet \"%1\" do not load (%2): opening its backup copy")
               .arg(name, describe(failure)));
    setDamagedFilesAside(name, WalletType::tron);
    co_await restoreWalletFilesFromBackup(name);
    auto wallet = co_await openOnce(name, password, info);
    co_return wallet;
}

QCoro::Task<void> TronWalletService::remove(QString name) {
    // Looked up first: a name without a record deletes nothing.
    std::shared_ptr<WalletInfo> info = WalletInfo::get(name, WalletType::tron);
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    if (!removeWalletFolders(name, WalletType::tron))
        printV(QStringLiteral("Not every file of the Tron wallet \"%1\" could be removed").arg(name));
    WalletInfo::delete_(*info);
    if (!WalletInfo::get(name, WalletType::tron))
        TronToken::deleteAllForWallet(name);
    co_return;
}

} // namespace qv::tronwallet
