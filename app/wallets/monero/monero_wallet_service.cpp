#include "wallets/monero/monero_wallet_service.h"

#include "core/derivation_info.h"
#include "core/monero_keys_credentials.h"
#include "core/wallet_base.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core_services/block_heights.h"
#include "core_services/monero_wallet_files.h"
#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/library_pool.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_ledger.h"
#include "wallets/monero/monero_wallet_api.h"
#include "wallets/monero/monero_wallet_keys.h"
#include "wallets/monero/monero_wallet_manager.h"

#include <atomic_file/atomic_file.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/monero_mnemonic.h>
#include <qvcommon/random.h>

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace qv::monero {

namespace {

constexpr std::uint32_t kPolyseedCoin = 0; // Monero
constexpr qint64 kPolyseedCreationLead = 48 * 60 * 60;

template <class T>
T& credentialsOf(const std::shared_ptr<WalletCredentials>& credentials, const char* operation) {
    auto* typed = dynamic_cast<T*>(credentials.get());
    if (typed == nullptr)
        throw std::logic_error(std::string(operation) + " was given credentials of another kind");
    return *typed;
}

std::shared_ptr<WalletInfo> requireInfo(const WalletCredentials& credentials) {
    if (!credentials.walletInfo)
        throw std::logic_error("Monero credentials without a wallet record");
    return credentials.walletInfo;
}

QString qtext(const qvcommon::SecureString& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QString walletPathOf(const QString& name) {
    return pathForWalletDir(name, WalletType::monero) + QLatin1Char('/') + name;
}

bool isWrongPassword(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const WalletOpeningException& e) {
        return e.message().contains(QLatin1String("invalid password"), Qt::CaseInsensitive);
    } catch (...) {
        return false;
    }
}

// Renames those of the files that exist beside themselves with the mark, the attempt and the time, so the
// state that failed to open stays for its owner and nothing of it is lost when a spare copy replaces it.
// A name already taken gets a number: nothing set aside earlier is ever replaced.
void setFilesAside(const QString& base, const QStringList& suffixes, const QString& attempt) {
    const QString mark = QLatin1String(MoneroWalletService::kSetAsideMark) + attempt + QLatin1Char('-') +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (const QString& suffix : suffixes) {
        const QString file = base + suffix;
        if (!QFileInfo::exists(file))
            continue;
        QString target = file + mark;
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = file + mark + QLatin1Char('-') + QString::number(n);
        if (!QFile::rename(file, target))
            throw FileSystemError(QStringLiteral("Cannot set aside ") + file);
        printV(QStringLiteral("The file %1 that did not open is kept as %2").arg(file, target));
    }
}

// The lifecycle passes -1 for a height it does not know: the chain's start.
int heightOf(const WalletCredentials& credentials) {
    return std::max(0, credentials.height.value_or(0));
}

QString describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const QovaException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace

MoneroWalletService::MoneroWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo, Options options)
    : m_unspentCoinsInfo(std::move(unspentCoinsInfo)), m_options(std::move(options)) {}

QDateTime MoneroWalletService::now() const {
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTimeUtc();
}

QCoro::Task<std::shared_ptr<WalletBase>> MoneroWalletService::buildEngine(std::shared_ptr<WalletInfo> info,
                                                                          QString password) {
    auto wallet = std::make_shared<MoneroWallet>(info, m_unspentCoinsInfo, password,
                                                 info->getDerivationInfo(), m_options.engine);
    if (info->hardwareWalletType == HardwareWalletType::ledger) {
        // The connection the Ledger flow left with the relay; without it the library's commands reach no
        // device.
        std::shared_ptr<LedgerConnection> connection = ledger::deviceConnection();
        if (!connection)
            throw HardwareWalletNotConnectedException(QStringLiteral("Ledger not connected"));
        auto binding = wallet->setLedgerConnection(std::move(connection));
        co_await binding;
    }
    co_await wallet->init();
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
MoneroWalletService::create(std::shared_ptr<WalletCredentials> credentials, std::optional<bool> isTestnet) {
    (void)isTestnet;
    auto& c = credentialsOf<MoneroNewWalletCredentials>(credentials, "create");
    const std::shared_ptr<WalletInfo> info = requireInfo(c);
    const QString path = pathForWallet(c.name, WalletType::monero);
    const QString password = c.password.value_or(QString());
    const QString passphrase = c.passphrase.value_or(QString());

    switch (c.seedType) {
    case SeedType::bip39: {
        QString mnemonic;
        if (c.mnemonic && !c.mnemonic->isEmpty()) {
            mnemonic = *c.mnemonic;
        } else {
            const qvcommon::SecureBytes entropy = qvcommon::secureRandom(16);
            mnemonic = qtext(qvcommon::bip39::entropyToMnemonic(entropy));
        }
        auto wallet = co_await restoreFromBip39(mnemonic, passphrase, password, path, info, std::nullopt);
        co_return wallet;
    }
    case SeedType::polyseed: {
        const auto* language = qvcommon::polyseed::languageByName(utf8(c.language));
        if (language == nullptr)
            throw WalletCreationException(QStringLiteral("No polyseed language is named %1").arg(c.language));
        qvcommon::polyseed::Seed seed;
        const auto status = qvcommon::polyseed::Seed::create(
            0, static_cast<std::uint64_t>(now().toSecsSinceEpoch()),
            [](std::uint8_t* out, std::size_t size) {
                if (!qvcommon::secureRandomFill(out, size))
                    throw WalletCreationException(QStringLiteral("No random bytes for a new seed"));
            },
            seed);
        if (status != qvcommon::polyseed::Status::Ok)
            throw WalletCreationException(
                QStringLiteral("A new polyseed could not be made (%1)").arg(static_cast<int>(status)));
        if (!passphrase.isEmpty() && !seed.crypt(utf8(passphrase)))
            throw WalletCreationException(QStringLiteral("The passphrase cannot encrypt a polyseed"));
        const int height = static_cast<int>(getMoneroHeigthByDate(now().addSecs(-kPolyseedCreationLead)));
        auto wallet = co_await restoreFromPolyseed(path, password, seed, info, language, passphrase, height);
        co_return wallet;
    }
    case SeedType::legacy:
        break;
    }
    createWallet(c.language, passphrase, password, path);
    auto wallet = co_await buildEngine(info, password);
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>> MoneroWalletService::openWallet(QString name, QString password) {
    auto wallet = co_await openWalletTry(name, password, OpenWalletTry::initial);
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>> MoneroWalletService::openWalletTry(QString name, QString password,
                                                                            OpenWalletTry attempt) {
    const QString path = pathForWallet(name, WalletType::monero);
    const bool wasOpen = openedWalletsByPath().count(path) != 0;
    // Refused before any file is touched: a missing device is not damage to set the files aside for.
    if (const std::shared_ptr<WalletInfo> record = WalletInfo::get(name, WalletType::monero);
        record && record->hardwareWalletType == HardwareWalletType::ledger && !ledger::deviceConnection())
        throw HardwareWalletNotConnectedException(QStringLiteral("Ledger not connected"));
    std::exception_ptr failure;
    try {
        co_await loadWallet(password, path);
        const std::shared_ptr<WalletInfo> info = WalletInfo::get(name, WalletType::monero);
        if (!info)
            throw WalletNotFoundException(QStringLiteral("Wallet not found"));
        auto wallet = co_await buildEngine(info, password);
        co_return wallet;
    } catch (...) {
        failure = std::current_exception();
    }
    // A wallet this attempt opened but could not start is neither kept nor current; closed unstored, it
    // writes nothing over the files the next attempt reads or sets aside.
    if (const auto opened = openedWalletsByPath().find(path);
        !wasOpen && opened != openedWalletsByPath().end()) {
        void* const native = opened->second;
        openedWalletsByPath().erase(opened);
        if (currentWallet() == native)
            setCurrentWallet(nullptr);
        co_await closeWalletOnWorker(walletManager(), native, false);
    }
    // A wrong password is not damage: the files are the owner's, untouched, and the next try with the
    // right password opens them as they are.
    if (attempt == OpenWalletTry::cacheRemoved || isWrongPassword(failure))
        std::rethrow_exception(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const WalletNotFoundException&) {
        throw;
    } catch (...) {
    }
    printV(QStringLiteral("openWallet: %1 failed (%2), trying again").arg(name, describe(failure)));
    if (attempt == OpenWalletTry::initial) {
        const bool copies = co_await backupWalletFilesExists(name);
        if (copies)
            setFilesAside(path,
                          {QString(), QStringLiteral(".keys"), QStringLiteral(".address.txt"),
                           QStringLiteral(".background")},
                          QStringLiteral("restored"));
        co_await restoreOrResetWalletFiles(name);
        auto wallet = co_await openWalletTry(name, password, OpenWalletTry::cacheRestored);
        co_return wallet;
    }
    setFilesAside(path, {QString(), QStringLiteral(".background")}, QStringLiteral("cache"));
    co_await removeCache(name);
    auto wallet = co_await openWalletTry(name, password, OpenWalletTry::cacheRemoved);
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
MoneroWalletService::restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                     std::optional<bool> isTestnet) {
    (void)isTestnet;
    auto& c = credentialsOf<MoneroRestoreWalletFromKeysCredentials>(credentials, "restoreFromKeys");
    const std::shared_ptr<WalletInfo> info = requireInfo(c);
    const QString password = c.password.value_or(QString());
    try {
        const QString path = pathForWallet(c.name, WalletType::monero);
        restoreWalletFromKeys(c.address, password, path, heightOf(c), c.spendKey, c.viewKey);
    } catch (...) {
        printV(QStringLiteral("MoneroWalletsManager Error: ") + describe(std::current_exception()));
        throw;
    }
    auto wallet = co_await buildEngine(info, password);
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
MoneroWalletService::restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                     std::optional<bool> isTestnet) {
    (void)isTestnet;
    auto& c = credentialsOf<MoneroRestoreWalletFromSeedCredentials>(credentials, "restoreFromSeed");
    const std::shared_ptr<WalletInfo> info = requireInfo(c);
    const QString path = pathForWallet(c.name, WalletType::monero);
    const QString password = c.password.value_or(QString());
    const QString passphrase = c.passphrase.value_or(QString());
    const std::string phrase = utf8(c.mnemonic.trimmed());

    qvcommon::polyseed::Seed seed;
    const qvcommon::polyseed::Language* language = nullptr;
    const bool isPolyseed = qvcommon::polyseed::Seed::decode(phrase, kPolyseedCoin, seed, &language) ==
                                qvcommon::polyseed::Status::Ok &&
                            language != nullptr;
    const bool isBip39 = !isPolyseed && qvcommon::bip39::isValidMnemonic(phrase);
    const QString prefix = isPolyseed ? QStringLiteral("Polyseed restore failed: ")
                           : isBip39  ? QStringLiteral("Bip39 restore failed: ")
                                      : QStringLiteral("MoneroWalletsManager Error: ");
    std::exception_ptr failure;
    try {
        if (isPolyseed) {
            auto wallet =
                co_await restoreFromPolyseed(path, password, seed, info, language, passphrase, std::nullopt);
            co_return wallet;
        }
        if (isBip39) {
            auto wallet =
                co_await restoreFromBip39(c.mnemonic.trimmed(), passphrase, password, path, info, c.height);
            co_return wallet;
        }
        restoreWalletFromSeedSync(passphrase, password, path, heightOf(c), c.mnemonic.trimmed());
        auto wallet = co_await buildEngine(info, password);
        co_return wallet;
    } catch (...) {
        failure = std::current_exception();
    }
    printV(prefix + describe(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<std::shared_ptr<WalletBase>>
MoneroWalletService::restoreFromBip39(QString mnemonic, QString passphrase, QString password, QString path,
                                      std::shared_ptr<WalletInfo> info, std::optional<int> height) {
    const std::shared_ptr<DerivationInfo> derivation = info->getDerivationInfo();
    derivation->derivationType = DerivationType::bip39;
    derivation->derivationPath =
        QString::fromLatin1(qvcommon::monero_mnemonic::kBip39Path.data(),
                            static_cast<qsizetype>(qvcommon::monero_mnemonic::kBip39Path.size()));
    derivation->save();

    const QString legacy =
        qtext(qvcommon::monero_mnemonic::legacySeedFromBip39(utf8(mnemonic), utf8(passphrase)));
    const int restoreHeight = height.value_or(static_cast<int>(getMoneroHeigthByDate(now())));
    info->isRecovery = true;
    info->restoreHeight = restoreHeight;

    restoreWalletFromSeedSync(QString(), password, path, restoreHeight, legacy);
    void* const wallet = currentWallet();
    setCacheAttribute(wallet, kBip39SeedAttribute, mnemonic);
    setCacheAttribute(wallet, kPassphraseAttribute, passphrase);
    DRAZMEL(MONERO_Wallet_store)(wallet, path.toUtf8().constData());
    auto engine = co_await buildEngine(info, password);
    co_return engine;
}

QCoro::Task<std::shared_ptr<WalletBase>> MoneroWalletService::restoreFromPolyseed(
    QString path, QString password, qvcommon::polyseed::Seed seed, std::shared_ptr<WalletInfo> info,
    const qvcommon::polyseed::Language* language, QString passphrase, std::optional<int> height) {
    if (seed.encrypted() || passphrase.isEmpty()) {
        if (seed.encrypted() && !seed.crypt(utf8(passphrase)))
            throw WalletRestoreFromKeysException(
                QStringLiteral("The passphrase cannot decrypt the polyseed"));
        const int restoreHeight = height.value_or(static_cast<int>(getMoneroHeigthByDate(
            QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seed.birthdayTime()), Qt::UTC))));
        const qvcommon::SecureBytes key = seed.key(kPolyseedCoin, qvcommon::monero_mnemonic::kKeySize);
        const QString spendKey = QString::fromStdString(qvcommon::toHex(key));
        const QString phrase = qtext(seed.encode(*language, kPolyseedCoin));
        info->isRecovery = true;
        info->restoreHeight = restoreHeight;
        const QString english = QString::fromUtf8(language->englishName.data(),
                                                  static_cast<qsizetype>(language->englishName.size()));
        co_await restoreWalletFromSpendKeySync(english, password, path, restoreHeight, phrase, spendKey);
        void* const wallet = currentWallet();
        setCacheAttribute(wallet, kSeedAttribute, phrase);
        setCacheAttribute(wallet, kPassphraseAttribute, passphrase);
        DRAZMEL(MONERO_Wallet_store)(wallet, path.toUtf8().constData());
    } else {
        const QString phrase = qtext(seed.encode(*language, kPolyseedCoin));
        co_await restoreWalletFromPolyseedWithOffset(password, path, phrase, passphrase);
    }
    auto engine = co_await buildEngine(info, password);
    co_return engine;
}

QCoro::Task<std::shared_ptr<WalletBase>>
MoneroWalletService::restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) {
    auto& c =
        credentialsOf<MoneroRestoreWalletFromHardwareCredentials>(credentials, "restoreFromHardwareWallet");
    const std::shared_ptr<WalletInfo> info = requireInfo(c);
    const QString path = pathForWallet(c.name, WalletType::monero);
    const QString password = c.password.value_or(QString());
    const int height = heightOf(c);
    std::exception_ptr failure;
    try {
        if (auto* ledgerService = dynamic_cast<MoneroLedgerService*>(c.hardwareWalletService.get())) {
            ledger::enableLedgerExchange(ledgerService->connection);
            co_await restoreWalletFromHardwareWallet(password, path, height);
        } else if (auto* trezor = dynamic_cast<MoneroTrezorService*>(c.hardwareWalletService.get())) {
            const MoneroWatchCredentials watch = co_await trezor->getWatchCredentials();
            restoreWalletFromKeys(watch.address, password, path, height, QString(), watch.watchKey);
            if (c.passphrase && !c.passphrase->isEmpty())
                storePassphrase(*c.passphrase, path);
        } else {
            throw std::logic_error("restoreFromHardwareWallet was given no Monero device service");
        }
        auto wallet = co_await buildEngine(info, password);
        co_return wallet;
    } catch (...) {
        failure = std::current_exception();
    }
    printV(QStringLiteral("MoneroWalletsManager Error: ") + describe(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<void> MoneroWalletService::remove(QString name) {
    const QString dir = pathForWalletDir(name, WalletType::monero);
    const QString path = dir + QLatin1Char('/') + name;
    if (const auto open = openedWalletsByPath().find(path); open != openedWalletsByPath().end()) {
        void* const wallet = open->second;
        printV(QStringLiteral("closing wallet"));
        openedWalletsByPath().erase(open);
        // A removed wallet must not stay the one every call acts on.
        if (currentWallet() == wallet)
            setCurrentWallet(nullptr);
        co_await closeWalletOnWorker(walletManager(), wallet, true);
        printV(QStringLiteral("wallet closed"));
    }
    if (QFileInfo::exists(dir) && !qvfile::removeTree(dir))
        printV(QStringLiteral("Could not remove every file of the wallet \"%1\"").arg(name));
    const std::shared_ptr<WalletInfo> info = WalletInfo::get(name, WalletType::monero);
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    WalletInfo::delete_(*info);
}

QCoro::Task<void> MoneroWalletService::rename(QString currentName, QString password, QString newName) {
    const std::shared_ptr<WalletInfo> info = WalletInfo::get(currentName, WalletType::monero);
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    MoneroWallet engine(info, m_unspentCoinsInfo, password, info->getDerivationInfo(), m_options.engine);
    co_await engine.renameWalletFiles(newName);
    info->id = WalletBase::idFor(newName, WalletType::monero);
    info->name = newName;
    info->save();
}

QCoro::Task<QString> MoneroWalletService::getSeeds(QString name, QString password, WalletType type) {
    (void)type;
    void* opened = nullptr;
    QString seed;
    try {
        if (!WalletInfo::get(name, WalletType::monero))
            throw WalletNotFoundException(QStringLiteral("Wallet not found"));
        const QString path = walletPathOf(name);
        void* wallet = nullptr;
        if (const auto cached = openedWalletsByPath().find(path); cached != openedWalletsByPath().end()) {
            wallet = cached->second;
        } else {
            // Opened beside the current wallet, which stays current; closed again below.
            const std::uintptr_t manager = handleValue(walletManager());
            const QByteArray file = path.toUtf8(), secret = password.toUtf8();
            QFuture<std::uintptr_t> call = runLibraryCall([manager, file, secret] {
                return handleValue(DRAZMEL(MONERO_WalletManager_openWallet)(
                    handleFrom(manager), file.constData(), secret.constData(), 0));
            });
            const std::uintptr_t handle = co_await call;
            opened = handleFrom(handle);
            if (walletStatus(opened) != 0)
                throw WalletOpeningException(walletErrorString(opened));
            wallet = opened;
        }
        // The seed readers act on the current wallet: it is this one for the read alone, with no await
        // between, so nothing else ever sees the change.
        void* const previous = currentWallet();
        setCurrentWallet(wallet);
        try {
            seed = getSeed();
        } catch (...) {
            setCurrentWallet(previous);
            throw;
        }
        setCurrentWallet(previous);
    } catch (...) {
        printV(QStringLiteral("getSeeds: ") + describe(std::current_exception()));
        seed.clear();
    }
    if (opened != nullptr)
        co_await closeWalletOnWorker(walletManager(), opened, false);
    co_return seed;
}

bool MoneroWalletService::requireHardwareWalletConnection(const QString& name) {
    const std::shared_ptr<WalletInfo> info = WalletInfo::get(name, WalletType::monero);
    return info && info->hardwareWalletType == HardwareWalletType::ledger;
}

} // namespace qv::monero
