#include "wallets/solana/solana_wallet_service.h"

#include "core/imported_nft.h"
#include "core/spl_token.h"
#include "core/wallet_directories.h"
#include "core/wallet_folders.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "core_services/xchacha20_file_utils.h"

#include "qvcommon/bip39.h"
#include "qvcommon/random.h"

#include <prefs/preferences.h>

#include <QFileInfo>

namespace qv {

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
    return pathForWalletTypeDir(WalletType::solana) + QLatin1Char('/') + name;
}

} // namespace

SolanaWalletService::SolanaWalletService(SolanaWallet::PreferencesSource preferences,
                                         std::shared_ptr<EncryptionFileUtils> files,
                                         reactive::Scheduler* scheduler)
    : WalletService(encryptionFileUtilsFor(false)), m_preferences(std::move(preferences)),
      m_files(files ? std::move(files) : encryptionFileUtilsFor(false)), m_scheduler(scheduler) {}

QCoro::Task<void> SolanaWalletService::prepare(SolanaWallet& wallet) {
    wallet.setScheduler(m_scheduler);
    co_await wallet.init();
    wallet.addInitialTokens();
    co_await wallet.save();
}

QCoro::Task<std::shared_ptr<WalletBase>>
SolanaWalletService::makeWallet(std::shared_ptr<WalletCredentials> credentials, SolanaWallet::Keys keys) {
    std::shared_ptr<WalletInfo> info = credentials->walletInfo;
    if (!info)
        throw ArgumentException(QStringLiteral("A new wallet needs its wallet information"));
    if (!credentials->password)
        throw ArgumentException(QStringLiteral("A new wallet needs its password"));
    const QString name = info->name;
    // Only what this call writes is taken back when it fails: never the files of a wallet that was there.
    const bool existed = QFileInfo::exists(walletDirOf(name));
    const bool recorded = WalletInfo::get(name, WalletType::solana) != nullptr;
    const bool hadTokens = !SPLToken::getAllForWallet(name).isEmpty();
    std::exception_ptr failure;
    try {
        info->derivationInfo = info->getDerivationInfo();
        info->save();
        auto wallet = std::make_shared<SolanaWallet>(info, std::move(keys), *credentials->password, m_files,
                                                     m_preferences);
        co_await prepare(*wallet);
        co_return wallet;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!existed && !removeWalletFolders(name, WalletType::solana))
        printV(QStringLiteral("A failed new Solana wallet \"%1\" left files behind").arg(name));
    if (!recorded) {
        if (auto stored = WalletInfo::get(name, WalletType::solana))
            WalletInfo::delete_(*stored);
    }
    if (!hadTokens && !WalletInfo::get(name, WalletType::solana))
        SPLToken::deleteAllForWallet(name);
    std::rethrow_exception(failure);
}

QCoro::Task<std::shared_ptr<WalletBase>>
SolanaWalletService::create(std::shared_ptr<WalletCredentials> credentials, std::optional<bool>) {
    auto request = std::dynamic_pointer_cast<SolanaNewWalletCredentials>(credentials);
    if (!request)
        throw ArgumentException(QStringLiteral("Not the credentials of a new Solana wallet"));
    std::optional<QString> mnemonic = request->mnemonic;
    if (!mnemonic) {
        const qvcommon::SecureBytes entropy =
            qvcommon::secureRandom(request->seedPhraseLength == 24 ? 32 : 16);
        const qvcommon::SecureString words = qvcommon::bip39::entropyToMnemonic(entropy);
        mnemonic = QString::fromUtf8(words.data(), qsizetype(words.size()));
    }
    SolanaWallet::Keys keys{mnemonic, request->passphrase, std::nullopt};
    auto wallet = co_await makeWallet(credentials, std::move(keys));
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
SolanaWalletService::restoreFromSeed(std::shared_ptr<WalletCredentials> credentials, std::optional<bool>) {
    auto request = std::dynamic_pointer_cast<SolanaRestoreWalletFromSeedCredentials>(credentials);
    if (!request)
        throw ArgumentException(QStringLiteral("Not the credentials of a Solana seed restore"));
    const QByteArray words = request->mnemonic.toUtf8();
    if (!qvcommon::bip39::isValidMnemonic(std::string_view(words.constData(), std::size_t(words.size()))))
        throw SolanaMnemonicIsIncorrectException();
    SolanaWallet::Keys keys{request->mnemonic, request->passphrase, std::nullopt};
    auto wallet = co_await makeWallet(credentials, std::move(keys));
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
SolanaWalletService::restoreFromKeys(std::shared_ptr<WalletCredentials> credentials, std::optional<bool>) {
    auto request = std::dynamic_pointer_cast<SolanaRestoreWalletFromPrivateKey>(credentials);
    if (!request)
        throw ArgumentException(QStringLiteral("Not the credentials of a Solana key restore"));
    const QString key = request->privateKey.trimmed();
    // A text that gives no key fails here, before anything is written.
    (void)SolanaWallet::getPrivateKey({std::nullopt, std::nullopt, key});
    SolanaWallet::Keys keys{std::nullopt, std::nullopt, key};
    auto wallet = co_await makeWallet(credentials, std::move(keys));
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
SolanaWalletService::restoreFromHardwareWallet(std::shared_ptr<WalletCredentials>) {
    throw UnimplementedError(QStringLiteral("restoreFromHardwareWallet"));
    co_return std::shared_ptr<WalletBase>();
}

QCoro::Task<std::shared_ptr<WalletBase>> SolanaWalletService::openOnce(QString name, QString password,
                                                                       std::shared_ptr<WalletInfo> info) {
    std::shared_ptr<SolanaWallet> wallet =
        co_await SolanaWallet::open(name, password, info, m_files, m_preferences);
    co_await prepare(*wallet);
    co_return wallet;
}

QCoro::Task<bool> SolanaWalletService::filesAreDamaged(QString name, QString password) {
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

QCoro::Task<std::shared_ptr<WalletBase>> SolanaWalletService::openWallet(QString name, QString password) {
    std::shared_ptr<WalletInfo> info = WalletInfo::get(name, WalletType::solana);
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
    setDamagedFilesAside(name, WalletType::solana);
    co_await restoreWalletFilesFromBackup(name);
    auto wallet = co_await openOnce(name, password, info);
    co_return wallet;
}

QCoro::Task<void> SolanaWalletService::remove(QString name) {
    // Looked up first: a name without a record deletes nothing.
    std::shared_ptr<WalletInfo> info = WalletInfo::get(name, WalletType::solana);
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    if (!removeWalletFolders(name, WalletType::solana))
        printV(QStringLiteral("Not every file of the Solana wallet \"%1\" could be removed").arg(name));
    WalletInfo::delete_(*info);
    if (!WalletInfo::get(name, WalletType::solana)) {
        SPLToken::deleteAllForWallet(name);
        ImportedNFT::deleteAllForWallet(name, {QStringLiteral("solana")});
    }
    if (const auto preferences = m_preferences ? m_preferences() : nullptr) {
        const QString prefix =
            QLatin1String(SolanaWallet::lastSyncedSignaturePrefix) + name + QLatin1Char('_');
        for (const QString& key : preferences->keys())
            if (key.startsWith(prefix))
                preferences->remove(key);
    }
    co_return;
}

} // namespace qv
