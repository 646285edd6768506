#include "wallets/zcash/zcash_wallet_service.h"

#include "core/bad_mnemonic_exception.h"
#include "core/wallet_base.h"
#include "core/wallet_directories.h"
#include "core/wallet_folders.h"
#include "core/wallet_info.h"
#include "core_services/block_heights.h"
#include "core_services/print_v.h"
#include "wallets/zcash/zcash_wallet.h"

#include "qvcommon/bip39.h"
#include "qvcommon/random.h"

#include <atomic_file/atomic_file.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QUuid>

namespace qv::zcashwallet {

namespace {

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

QString typeDir() {
    return pathForWalletTypeDir(WalletType::zcash);
}

QString walletDirOf(const QString& name) {
    requireWalletName(name);
    return typeDir() + QLatin1Char('/') + name;
}

QString walletPathOf(const QString& name) {
    return walletDirOf(name) + QLatin1Char('/') + name;
}

QString newMnemonic(std::optional<int> words) {
    const qvcommon::SecureBytes entropy = qvcommon::secureRandom(words == 24 ? 32 : 16);
    const qvcommon::SecureString phrase = qvcommon::bip39::entropyToMnemonic(entropy);
    return QString::fromUtf8(phrase.data(), qsizetype(phrase.size()));
}

// A read-only connection of its own to the older database, closed when it goes.
class LegacyDatabase {
public:
    explicit LegacyDatabase(const QString& path)
        : m_name(QStringLiteral("zcash-legacy-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw MigrationException(QStringLiteral("Cannot open the older Zcash database: ") +
                                     db.lastError().text());
    }
    ~LegacyDatabase() {
        { QSqlDatabase::database(m_name, false).close(); }
        QSqlDatabase::removeDatabase(m_name);
    }
    LegacyDatabase(const LegacyDatabase&) = delete;
    LegacyDatabase& operator=(const LegacyDatabase&) = delete;
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// Only the one account being carried over: the other accounts' seeds stay in the file.
std::optional<VantrelAccountInfo> readLegacyAccount(const LegacyDatabase& legacy, std::int64_t id) {
    QSqlQuery query(legacy.db());
    query.prepare(QStringLiteral("SELECT id_account, name, seed, aindex FROM accounts WHERE id_account = ?"));
    query.addBindValue(qlonglong(id));
    if (!query.exec())
        throw MigrationException(QStringLiteral("Cannot read the older Zcash accounts: ") +
                                 query.lastError().text());
    if (!query.next())
        return std::nullopt;
    const auto typed = [&](int column, QMetaType::Type type) {
        const QVariant value = query.value(column);
        if (value.isNull() || value.metaType().id() != type)
            throw MigrationException(
                QStringLiteral("The older Zcash account row has an unexpected column %1").arg(column));
        return value;
    };
    VantrelAccountInfo row;
    row.id = typed(0, QMetaType::LongLong).toLongLong();
    row.name = typed(1, QMetaType::QString).toString();
    row.seed = typed(2, QMetaType::QString).toString();
    (void)typed(3, QMetaType::LongLong);
    return row;
}

// The engine account that an earlier migration of the wallet made from this seed, when storing its
// binding failed: carrying the seed over again would give the wallet a second account.
QCoro::Task<std::optional<std::uint32_t>> migratedAccount(QString name, ZenvikApiSeed seed) {
    const zenvik::Coin shared = ZcashWallet::sharedCoin();
    for (const zenvik::Account& account : co_await zenvik::api::account::listAccounts(shared)) {
        if (QString::fromStdString(account.name) != name)
            continue;
        const std::optional<zenvik::Seed> stored =
            co_await zenvik::api::account::getAccountSeed(account.id, shared);
        if (stored && QString::fromStdString(stored->mnemonic).trimmed() == seed.seed &&
            QString::fromStdString(stored->phrase) == seed.passphrase)
            co_return account.id;
    }
    co_return std::nullopt;
}

} // namespace

ZenvikApiSeed ZenvikApiSeed::fromVantrelSeed(const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '));
    if (words.size() != 13 && words.size() != 25)
        return {text, QString()};
    const QString phrase = words.mid(0, words.size() - 1).join(QLatin1Char(' '));
    return {phrase, text.mid(phrase.size() + 1)};
}

ZcashWalletService::ZcashWalletService() = default;

std::shared_ptr<WalletInfo> ZcashWalletService::requireRecord(const WalletCredentials& credentials) {
    if (!credentials.password || !credentials.walletInfo)
        throw ArgumentException(QStringLiteral("A Zcash wallet needs its password and wallet record"));
    return credentials.walletInfo;
}

QCoro::Task<std::shared_ptr<WalletBase>> ZcashWalletService::openAndInit(QString name,
                                                                         std::shared_ptr<WalletInfo> info) {
    std::shared_ptr<ZcashWallet> wallet = co_await ZcashWallet::open(name, info);
    co_await wallet->init();
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
ZcashWalletService::create(std::shared_ptr<WalletCredentials> credentials, std::optional<bool>) {
    auto request = std::dynamic_pointer_cast<ZcashNewWalletCredentials>(credentials);
    if (!request)
        throw ArgumentException(QStringLiteral("Not the credentials of a new Zcash wallet"));
    const ZcashNetwork network = ZcashWallet::networkForCredentials(*request);
    co_await ZcashWallet::initEngine(network);
    if (request->walletInfo)
        request->walletInfo->network = ZcashWallet::networkName(network);
    QString mnemonic = request->mnemonic.value_or(QString());
    if (mnemonic.isEmpty())
        mnemonic = newMnemonic(request->seedPhraseLength);
    const std::uint32_t id = co_await ZcashWallet::restoreZcashWalletFromSeed(
        ZcashWallet::birthHeightForNetwork(network), request->name, request->passphrase, mnemonic);
    ZcashWallet::saveAccountId(request->name, id);
    const std::shared_ptr<WalletInfo> info = requireRecord(*request);
    auto wallet = co_await openAndInit(request->name, info);
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
ZcashWalletService::restoreFromSeed(std::shared_ptr<WalletCredentials> credentials, std::optional<bool>) {
    auto request = std::dynamic_pointer_cast<ZcashFromSeedWalletCredentials>(credentials);
    if (!request)
        throw ArgumentException(QStringLiteral("Not the credentials of a Zcash seed restore"));
    if (request->seed.isEmpty())
        throw BadMnemonicException(QStringLiteral("Seed is missing"));
    const QByteArray words = request->seed.toUtf8();
    if (!qvcommon::bip39::isValidMnemonic(std::string_view(words.constData(), std::size_t(words.size()))))
        throw BadMnemonicException(QStringLiteral("Seed is not valid bip39"));
    const ZcashNetwork network = ZcashWallet::networkForCredentials(*request);
    co_await ZcashWallet::initEngine(network);
    if (request->walletInfo)
        request->walletInfo->network = ZcashWallet::networkName(network);
    if (!request->height)
        throw ArgumentException(QStringLiteral("A restored Zcash wallet needs its height"));
    const std::uint32_t id = co_await ZcashWallet::restoreZcashWalletFromSeed(
        std::uint32_t(std::max(0, *request->height)), request->name, request->passphrase, request->seed);
    ZcashWallet::saveAccountId(request->name, id);
    const std::shared_ptr<WalletInfo> info = requireRecord(*request);
    auto wallet = co_await openAndInit(request->name, info);
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
ZcashWalletService::restoreFromKeys(std::shared_ptr<WalletCredentials> credentials, std::optional<bool>) {
    auto request = std::dynamic_pointer_cast<ZcashFromKeysWalletCredentials>(credentials);
    if (!request)
        throw ArgumentException(QStringLiteral("Not the credentials of a Zcash key restore"));
    co_await ZcashWallet::initEngine(ZcashNetwork::mainnet);
    if (request->walletInfo)
        request->walletInfo->network = QStringLiteral("mainnet");
    if (request->privateKey.isEmpty())
        throw BadKeysException(QStringLiteral("Key is required for wallet restoration"));
    static const QRegularExpression keyForm(QStringLiteral("^secret-extended-key-main1[a-z0-9]+$"));
    if (!keyForm.match(request->privateKey).hasMatch())
        throw BadKeysException(QStringLiteral("Key is not in secret-extended-key-main1 format"));
    if (!request->height)
        throw ArgumentException(QStringLiteral("A restored Zcash wallet needs its height"));
    const std::uint32_t id = co_await ZcashWallet::restoreZcashWalletFromSeed(
        std::uint32_t(std::max(0, *request->height)), request->name, request->passphrase,
        request->privateKey);
    ZcashWallet::saveAccountId(request->name, id);
    const std::shared_ptr<WalletInfo> info = requireRecord(*request);
    auto wallet = co_await openAndInit(request->name, info);
    printV(QStringLiteral("height: %1").arg(*request->height));
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>>
ZcashWalletService::restoreFromHardwareWallet(std::shared_ptr<WalletCredentials>) {
    throw UnimplementedError(
        QStringLiteral("Restoring a Zcash wallet from a hardware wallet is not yet supported!"));
    co_return std::shared_ptr<WalletBase>();
}

bool ZcashWalletService::isWalletExit(const QString& name) {
    return QFileInfo::exists(ZcashWallet::bindingFilePath(name)) || QFileInfo::exists(walletPathOf(name));
}

QCoro::Task<std::shared_ptr<WalletBase>> ZcashWalletService::openWallet(QString name, QString) {
    std::shared_ptr<WalletInfo> info = WalletInfo::get(name, WalletType::zcash);
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    co_await ZcashWallet::initEngine(ZcashWallet::networkFor(*info));
    if (isWalletExit(name) && !QFileInfo::exists(ZcashWallet::bindingFilePath(name)))
        co_await migrateOldSqliteToZenvikApi2(name);
    std::exception_ptr failure;
    try {
        // The shielding ids of the history join here once the history view is built.
        auto wallet = co_await openAndInit(name, info);
        co_await saveBackup(name);
        co_return wallet;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const WalletLockedException&) {
        throw; // a backup cannot unlock it
    } catch (const std::exception& e) {
        printV(QStringLiteral("Opening the Zcash wallet \"%1\" failed (%2): trying its backup copy")
                   .arg(name, text(e)));
    }
    co_await restoreWalletFilesFromBackup(name);
    auto wallet = co_await openAndInit(name, info);
    co_return wallet;
}

QCoro::Task<void> ZcashWalletService::remove(QString name) {
    // Looked up first: a name without a record deletes nothing. The folders go with their backup copies
    // even when the wallet's own folder is missing, or a later wallet of the name could be restored
    // from them.
    std::shared_ptr<WalletInfo> info = WalletInfo::get(name, WalletType::zcash);
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    if (!removeWalletFolders(name, WalletType::zcash))
        printV(QStringLiteral("Not every file of the Zcash wallet \"%1\" could be removed").arg(name));
    WalletInfo::delete_(*info);
    co_return;
}

QString ZcashWalletService::getDbDataPathLegacyVantrel() {
    return QDir(typeDir()).filePath(QStringLiteral("zec.db"));
}

QCoro::Task<std::optional<std::int64_t>> ZcashWalletService::getLegacyZcashAccountIdForName(QString name) {
    const QString path = walletPathOf(name);
    if (!QFileInfo::exists(path)) {
        const std::vector<zenvik::Account> accounts =
            co_await zenvik::api::account::listAccounts(ZcashWallet::sharedCoin());
        for (const zenvik::Account& account : accounts) {
            if (QString::fromStdString(account.name) == name)
                co_return std::int64_t(account.id);
        }
    }
    QByteArray content;
    try {
        content = qvfile::readWholeFile(path);
    } catch (const qvfile::FileError& e) {
        throw FileSystemError(text(e));
    }
    bool ok = false;
    const qlonglong id = QString::fromUtf8(content).trimmed().toLongLong(&ok);
    co_return ok ? std::optional<std::int64_t>(id) : std::nullopt;
}

std::uint32_t ZcashWalletService::legacyBirthHeight(const QString& databasePath, std::int64_t accountId) {
    std::int64_t birth = ZcashHeight::getBlockHeightByTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    LegacyDatabase legacy(databasePath);
    QSqlQuery query(legacy.db());
    // The id is bound, never written into the statement.
    query.prepare(QStringLiteral("SELECT height FROM transactions WHERE account = ?"));
    query.addBindValue(qlonglong(accountId));
    if (!query.exec())
        throw MigrationException(QStringLiteral("Cannot read the older Zcash transactions: ") +
                                 query.lastError().text());
    while (query.next()) {
        bool ok = false;
        const qlonglong height = query.value(0).toString().toLongLong(&ok);
        if (ok)
            birth = std::min<std::int64_t>(birth, height);
    }
    return std::uint32_t(std::max<std::int64_t>(0, birth));
}

QCoro::Task<void> ZcashWalletService::migrateOldSqliteToZenvikApi2(QString name) {
    const QString path = getDbDataPathLegacyVantrel();
    const QString notFound = QStringLiteral("migration not finished (wallet name: %1 not found)").arg(name);
    if (!QFileInfo::exists(path))
        throw MigrationException(notFound);
    const std::optional<std::int64_t> legacyId = co_await getLegacyZcashAccountIdForName(name);
    if (!legacyId)
        throw MigrationException(notFound);
    std::optional<VantrelAccountInfo> row;
    {
        LegacyDatabase legacy(path);
        row = readLegacyAccount(legacy, *legacyId);
    }
    if (!row)
        throw MigrationException(notFound);
    printV(QStringLiteral("migrating account: ") + row->name + QStringLiteral(" - ") + name);
    const ZenvikApiSeed seed = ZenvikApiSeed::fromVantrelSeed(row->seed);
    std::optional<std::uint32_t> id = co_await migratedAccount(name, seed);
    if (!id)
        id = co_await ZcashWallet::restoreZcashWalletFromSeed(legacyBirthHeight(path, row->id), name,
                                                              seed.passphrase, seed.seed);
    ZcashWallet::saveAccountId(name, *id);
}

} // namespace qv::zcashwallet
