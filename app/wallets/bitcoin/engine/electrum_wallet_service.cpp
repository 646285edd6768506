#include "wallets/bitcoin/engine/electrum_wallet_service.h"

#include "core/wallet_directories.h"
#include "core/wallet_folders.h"
#include "core/wallet_info.h"
#include "core/wallet_keys_file.h"
#include "core_services/print_v.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"
#include "wallets/bitcoin/engine/electrum_wallet_snapshot.h"
#include "wallets/bitcoin/payjoin/payjoin_storage.h"

#include <atomic_file/atomic_file.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace qv {
namespace {

bool holdsFiles(const QString& dir) {
    return !QDir(dir)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty();
}

QString siblingOf(const QString& name, WalletType type, const char* suffix) {
    return pathForWalletTypeDir(type) + QLatin1Char('/') + name + QLatin1String(suffix);
}

} // namespace

BitcoinMnemonicIsIncorrectException::BitcoinMnemonicIsIncorrectException()
    : QovaException(QStringLiteral("Bitcoin mnemonic has incorrect format. Mnemonic should contain 12 or 24 "
                                   "words separated by space.")) {}

BitcoinCashMnemonicIsIncorrectException::BitcoinCashMnemonicIsIncorrectException()
    : QovaException(
          QStringLiteral("Bitcoin Cash mnemonic has incorrect format. Mnemonic should contain 12 or "
                         "24 words separated by space.")) {}

LitecoinMnemonicIsIncorrectException::LitecoinMnemonicIsIncorrectException()
    : QovaException(QStringLiteral(
          "Litecoin mnemonic has incorrect format. Mnemonic should contain 24 words separated by space.")) {}

ElectrumWalletService::ElectrumWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                             bool walletPasswordDirectInput,
                                             std::shared_ptr<qvbox::Box> payjoinSessions)
    : WalletService(encryptionFileUtilsFor(false)), m_unspentBox(std::move(unspentCoinsInfo)),
      m_payjoinSessions(std::move(payjoinSessions)),
      m_files(encryptionFileUtilsFor(walletPasswordDirectInput)) {
    if (!m_unspentBox)
        throw std::logic_error("A wallet service needs the box of coin records");
    m_coins = std::make_shared<UnspentCoinsStore>(m_unspentBox);
}

QString ElectrumWalletService::mnemonicOrNew(const std::optional<QString>& given,
                                             std::optional<int> seedPhraseLength) {
    if (given)
        return *given;
    return generateBip39Mnemonic(seedPhraseLength == 24 ? 32 : 16);
}

std::shared_ptr<DerivationInfo>
ElectrumWalletService::takeGivenDerivation(WalletInfo& info, const std::shared_ptr<DerivationInfo>& given) {
    auto derivation = info.getDerivationInfo();
    if (given) {
        if (given->derivationType)
            derivation->derivationType = given->derivationType;
        if (given->derivationPath)
            derivation->derivationPath = given->derivationPath;
        if (given->description)
            derivation->description = given->description;
        if (given->scriptType)
            derivation->scriptType = given->scriptType;
    }
    derivation->save();
    return derivation;
}

QCoro::Task<QString> ElectrumWalletService::newWalletMnemonic(const ElectrumNewWalletCredentials& request,
                                                              const DerivationInfo& derivation,
                                                              std::function<void()> refuse) {
    if (derivation.derivationType == DerivationType::bip39)
        co_return mnemonicOrNew(request.mnemonic, request.seedPhraseLength);
    if (request.mnemonic) {
        if (!validateMnemonic(*request.mnemonic))
            refuse();
        co_return *request.mnemonic;
    }
    co_return co_await generateElectrumMnemonic();
}

std::shared_ptr<WalletInfo> ElectrumWalletService::requireWalletInfo(const WalletCredentials& credentials) {
    if (!credentials.walletInfo)
        throw ArgumentException(QStringLiteral("The credentials carry no wallet record"));
    return credentials.walletInfo;
}

QCoro::Task<std::shared_ptr<WalletBase>>
ElectrumWalletService::makeWallet(const WalletCredentials& credentials,
                                  std::function<QCoro::Task<std::shared_ptr<ElectrumWalletBase>>()> build) {
    const WalletType type = getType();
    const std::shared_ptr<WalletInfo> info = requireWalletInfo(credentials);
    const QString dir = pathForWalletDir(credentials.name, type);
    // A ".keys" file left there would be read before the new wallet's own: the old seed would open.
    if (holdsFiles(dir))
        throw WalletExistsException(
            QStringLiteral("The directory of the wallet \"%1\" still holds files of an earlier wallet")
                .arg(credentials.name));
    const bool recordWasStored = info->walletInfoId != 0;

    std::shared_ptr<ElectrumWalletBase> wallet;
    std::exception_ptr failure;
    try {
        wallet = co_await build();
        co_await wallet->save();
        co_await wallet->init();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return wallet;

    if (wallet) {
        try {
            co_await wallet->close(false);
        } catch (const std::exception& e) {
            // The start's own failure is what the caller is told, below.
            printV(QStringLiteral("open: closing the wallet that did not start failed: ") +
                   QString::fromUtf8(e.what()));
        } catch (...) {
            printV(QStringLiteral("open: closing the wallet that did not start failed"));
        }
        wallet.reset();
    }
    if (!qvfile::removeTree(dir))
        printV(
            QStringLiteral("Could not remove every file of the failed wallet \"%1\"").arg(credentials.name));
    if (!recordWasStored && info->walletInfoId != 0) {
        WalletInfo::delete_(*info);
        info->walletInfoId = 0;
    }
    std::rethrow_exception(failure);
}

QCoro::Task<std::shared_ptr<WalletBase>> ElectrumWalletService::openWallet(QString name, QString password) {
    const std::shared_ptr<WalletInfo> info = WalletInfo::get(name, getType());
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    // Built without pathForWallet, which would make the directory of a wallet whose files are gone.
    requireWalletName(name);
    const QString walletFile = siblingOf(name, getType(), "") + QLatin1Char('/') + name;

    // A wallet file that is missing or does not load is never rebuilt from the keys while its backup
    // copy may hold the addresses and history: the backup would then be overwritten with the rebuilt
    // state.
    std::exception_ptr failure;
    bool setAside = false;
    if (QFileInfo::exists(walletFile)) {
        try {
            auto wallet = co_await openEngine(name, password, info);
            co_await wallet->init();
            try {
                co_await saveBackup(name);
            } catch (const std::exception& e) {
                printV(QStringLiteral("Could not keep a backup of the wallet \"%1\": %2")
                           .arg(name, QString::fromUtf8(e.what())));
            }
            co_return wallet;
        } catch (...) {
            failure = std::current_exception();
        }
        const bool damaged = co_await filesAreDamaged(name, password, info);
        if (!damaged)
            std::rethrow_exception(failure);
        printV(QStringLiteral("The files of the wallet \"%1\" do not load (%2): opening its backup copy")
                   .arg(name, describeError(failure)),
               {}, LogLevel::error);
        setDamagedFilesAside(name, getType());
        setAside = true;
    } else if (WalletKeysFile::hasKeysFile(name, getType())) {
        printV(QStringLiteral("The wallet file of \"%1\" is missing: opening its backup copy").arg(name), {},
               LogLevel::error);
    }

    co_await restoreWalletFilesFromBackup(name);
    try {
        auto wallet = co_await openEngine(name, password, info);
        co_await wallet->init();
        printV(QStringLiteral("The wallet \"%1\" opened from its backup copy").arg(name), {},
               LogLevel::error);
        // The state is the backup's own now, not one rebuilt from the keys.
        try {
            clearRebuiltFromKeys(name, getType());
        } catch (const std::exception& e) {
            printV(QString::fromUtf8(e.what()), {}, LogLevel::error);
        }
        co_return wallet;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!WalletKeysFile::hasKeysFile(name, getType()))
        std::rethrow_exception(failure);

    // Neither copy loads: the keys alone open the wallet, whose addresses and history the next sync
    // finds again. Its damaged file is kept aside; the backup copy stays as it is until that sync has
    // completed (marked before the first write of the rebuilt state).
    // What lies there now is the backup's copy (still in the backup folder) or the file set aside above,
    // which a second setting aside would replace.
    if (QFileInfo::exists(walletFile)) {
        if (!setAside)
            setDamagedFilesAside(name, getType());
        setAside = true;
        if (!QFile::remove(walletFile))
            std::rethrow_exception(failure);
    }
    markRebuiltFromKeys(name, getType());
    auto wallet = co_await openEngine(name, password, info);
    co_await wallet->init();
    printV(
        QStringLiteral("The wallet \"%1\" opened from its keys alone: neither its file nor its backup copy "
                       "loads (%2)")
            .arg(name, describeError(failure)),
        {}, LogLevel::error);
    // Short enough to be read whole in the alert; the log holds the full path.
    QString notice = QStringLiteral("The wallet \"%1\" could not be read from its file or its backup copy "
                                    "and was opened from its keys: its addresses and transactions come back "
                                    "once it has synced.")
                         .arg(name);
    if (setAside) {
        notice += QStringLiteral(" Its damaged files are kept beside it, in \"%1.failed\".").arg(name);
        printV(QStringLiteral("The damaged files of \"%1\" are kept in %2")
                   .arg(name, QDir::toNativeSeparators(siblingOf(name, getType(), ".failed"))),
               {}, LogLevel::error);
    }
    wallet->openNotice = notice;
    co_return wallet;
}

QCoro::Task<bool> ElectrumWalletService::filesAreDamaged(QString name, QString password,
                                                         std::shared_ptr<WalletInfo> info) {
    const WalletType type = getType();
    const QString base = pathForWallet(name, type);
    const QStringList paths{base, base + QStringLiteral(".keys"), base + QStringLiteral(".keys.backup")};
    bool passwordOpens = false;
    bool damaged = false;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            continue;
        QString text;
        try {
            text = co_await m_files->read(path, password);
        } catch (...) {
            damaged = true;
            continue;
        }
        passwordOpens = true;
        try {
            if (path == base) {
                ElectrumWalletSnapshot::fromJSON(text, type, &fileNetwork(*info));
            } else {
                const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
                if (!doc.isObject())
                    throw FormatException(QStringLiteral("The keys file holds no object"));
                walletKeysDataFromJson(doc.object());
            }
        } catch (...) {
            damaged = true;
        }
        wipeSecret(text);
    }
    // Nothing opens under the password: a wrong password, which must fail as itself.
    co_return passwordOpens&& damaged;
}

QCoro::Task<void> ElectrumWalletService::remove(QString name) {
    const WalletType type = getType();
    removeWalletFolders(name, type);
    const std::shared_ptr<WalletInfo> info = WalletInfo::get(name, type);
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    WalletInfo::delete_(*info);

    std::vector<std::int64_t> keys;
    for (const auto& [key, record] : m_coins->entriesOf(info->id))
        keys.push_back(key);
    if (!keys.empty())
        m_coins->removeAll(keys);
    if (m_payjoinSessions)
        payjoin::PayjoinStorage(m_payjoinSessions).removeSessionsOf(info->id);
    co_return;
}

} // namespace qv
