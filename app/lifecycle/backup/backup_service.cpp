#include "lifecycle/backup/backup_service.h"

#include "app_core/start_up.h"
#include "auth/reset_service.h"
#include "core/enum_text.h"
#include "core/wallet_enums.h"
#include "core_services/print_v.h"
#include "core_services/qova_backup.h"
#include "secrets/encrypt.h"
#include "secrets/secret_store_key.h"
#include "secrets/secure_storage_key.h"
#include "settings/preferences_key.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace qv::backup {

namespace {

const QString& kCurrentWalletName = PreferencesKey::currentWalletName;
const QString& kCurrentWalletType = PreferencesKey::currentWalletType;
const QString& kCurrentTheme = PreferencesKey::currentTheme;
constexpr qint64 kDarkThemeCode = 1;

// Entries this installation keeps whatever the backup says: who may open it and how often one may try.
bool isKeptPreference(const QString& key) {
    return preferencesNotExported().contains(key) || ResetService::authenticationKeys().contains(key) ||
           key == PreferencesKey::banTimeout || key == PreferencesKey::banDuration ||
           key == PreferencesKey::pinFailedAttempts;
}

} // namespace

const QStringList& preferencesNotExported() {
    static const QStringList keys{QStringLiteral("current_pin_length"), QStringLiteral("show_camera_consent"),
                                  QStringLiteral("last_seen_app_version"),
                                  QStringLiteral("failed_token_trials")};
    return keys;
}

PreferencesNotRestoredException::PreferencesNotRestoredException(QStringList keys)
    : BackupServiceException(QStringLiteral("These settings of the backup could not be restored: ") +
                             keys.join(QStringLiteral(", "))),
      m_keys(std::move(keys)) {}

BackupService::BackupService(SecureStorage& secureStorage, qvprefs::Preferences& preferences,
                             std::function<std::shared_ptr<qvbox::Box>()> transactionDescriptions,
                             KeyService& keyService, BackupServiceEnvironment environment)
    : m_secureStorage(secureStorage), m_preferences(preferences),
      m_transactionDescriptions(std::move(transactionDescriptions)), m_keyService(keyService),
      m_env(std::move(environment)) {}

QByteArray BackupService::exportPreferencesJSON() const {
    QJsonObject out;
    for (const QString& key : m_preferences.keys()) {
        if (preferencesNotExported().contains(key))
            continue;
        const std::optional<qvprefs::Value> value = m_preferences.get(key);
        if (!value)
            continue;
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QStringList>)
                    out.insert(key, QJsonArray::fromStringList(v));
                else
                    out.insert(key, QJsonValue(v));
            },
            *value);
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

QCoro::Task<QByteArray> BackupService::exportKeychainDumpV2(QString backupPassword) {
    QJsonArray wallets;
    for (const std::shared_ptr<WalletInfo>& info : WalletInfo::getAll()) {
        QString password;
        try {
            password = co_await m_keyService.getWalletPassword(info->name);
        } catch (...) {
            // Exported empty, as a wallet whose password is unreadable is restored with none.
        }
        wallets.append(
            QJsonObject{{QStringLiteral("name"), info->name},
                        {QStringLiteral("type"), enumToString(info->type)},
                        {QStringLiteral("password"), password},
                        {QStringLiteral("hardwareWalletType"),
                         info->hardwareWalletType ? QJsonValue(enumPosition(*info->hardwareWalletType))
                                                  : QJsonValue(QJsonValue::Null)}});
    }
    const std::optional<QString> stored =
        co_await m_secureStorage.read(generateStoreKeyFor(SecretStoreKey::backupCodePassword));
    const QMap<QString, QString> entries = co_await m_secureStorage.readAll();
    QJsonObject all;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        all.insert(it.key(), it.value());
    // The keys in their fixed order, which a JSON object of Qt would sort.
    const auto compact = [](const auto& json) { return QJsonDocument(json).toJson(QJsonDocument::Compact); };
    QByteArray plain = "{\"wallets\":" + compact(wallets) + ",\"BACKUP_CODE_PASSWORD\":" +
                       (stored ? compact(QJsonArray{*stored}).mid(1).chopped(1) : QByteArray("null")) +
                       ",\"_all\":" + compact(all) + "}";
    qvcommon::Bytes bytes(plain.begin(), plain.end());
    plain.fill('\0');
    const qvcommon::Bytes sealed =
        co_await qova_backup::encryptAsync(keychainDumpPassword(backupPassword), std::move(bytes), false, 2);
    co_return QByteArray(reinterpret_cast<const char*>(sealed.data()), qsizetype(sealed.size()));
}

QByteArray BackupService::exportTransactionDescriptionsJSON() const {
    QJsonObject out;
    const std::shared_ptr<qvbox::Box> box = m_transactionDescriptions ? m_transactionDescriptions() : nullptr;
    if (box) {
        for (const qvbox::Key& key : box->keys()) {
            const std::optional<qvbox::Value> value = box->get(key);
            const auto record = value ? value->as<TransactionDescription>() : nullptr;
            if (!record)
                continue;
            const QString text = std::holds_alternative<std::int64_t>(key)
                                     ? QString::number(std::get<std::int64_t>(key))
                                     : QString::fromStdString(std::get<std::string>(key));
            out.insert(text, record->toJson());
        }
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

QCoro::Task<BackupDumps> BackupService::exportDumps(QString backupPassword) {
    BackupDumps dumps;
    dumps.keychain = co_await exportKeychainDumpV2(backupPassword);
    dumps.preferences = exportPreferencesJSON();
    dumps.transactionDescriptions = exportTransactionDescriptionsJSON();
    co_return dumps;
}

QMap<QString, QString> BackupService::secureEntriesForFiles(const ParsedDumps& dumps) {
    QMap<QString, QString> out;
    if (!dumps.keychain)
        return out;
    for (const QString& key : {SecureStorageKey::transactionDescriptionsBoxKey,
                               SecureStorageKey::nodePasswordKey, SecureStorageKey::zcashDatabasePassword}) {
        const auto it = dumps.keychain->all.constFind(key);
        if (it != dumps.keychain->all.constEnd())
            out.insert(key, it.value());
    }
    return out;
}

QCoro::Task<> BackupService::applyDumps(ParsedDumps dumps) {
    if (dumps.keychain)
        co_await importKeychain(*dumps.keychain);
    co_await verifyWallets();
    if (dumps.keychain)
        verifyHardwareWallets(*dumps.keychain);
    QStringList notWritten;
    if (dumps.preferences)
        notWritten = importPreferences(dumps);
    importTransactionDescriptions(dumps.transactionDescriptions);
    if (!notWritten.isEmpty())
        throw PreferencesNotRestoredException(notWritten);
}

QCoro::Task<> BackupService::importKeychain(const KeychainDump& dump) {
    co_await m_secureStorage.write(generateStoreKeyFor(SecretStoreKey::backupCodePassword),
                                   dump.backupPassword);
    for (const KeychainWallet& wallet : dump.wallets)
        co_await importWalletKeychainInfo(wallet.name, wallet.password);
    const QString walletPrefix = generateStoreKeyFor(SecretStoreKey::moneroWalletPassword);
    for (auto it = dump.all.begin(); it != dump.all.end(); ++it) {
        if (!it.key().startsWith(QLatin1String("MONERO_WALLET_")))
            continue;
        try {
            if (!it.key().startsWith(walletPrefix))
                throw QovaException(QStringLiteral("not a wallet password entry"));
            co_await importWalletKeychainInfo(it.key().mid(walletPrefix.size()),
                                              decodeWalletPassword(it.value()));
        } catch (...) {
            printV(QStringLiteral("Error importing wallet (") + it.key() + QStringLiteral(") password: ") +
                       describeError(std::current_exception()),
                   {}, LogLevel::error);
        }
    }
    if (dump.pin)
        co_await m_secureStorage.write(generateStoreKeyFor(SecretStoreKey::pinCodePassword),
                                       co_await hashPinCode(*dump.pin));
}

QCoro::Task<> BackupService::importWalletKeychainInfo(const QString& name, const QString& password) {
    co_await m_keyService.saveWalletPassword(password, name);
}

QCoro::Task<> BackupService::verifyWallets() {
    if (m_env.runRecordMigrations)
        co_await m_env.runRecordMigrations();
    const QList<WalletType> available =
        m_env.availableWalletTypes ? m_env.availableWalletTypes() : QList<WalletType>();
    m_restoredWallets.clear();
    for (const std::shared_ptr<WalletInfo>& info : WalletInfo::getAll()) {
        if (available.contains(info->type))
            m_restoredWallets.append(info);
    }
    if (m_restoredWallets.isEmpty())
        printV(QStringLiteral("Correct wallets not detected"));
}

void BackupService::verifyHardwareWallets(const KeychainDump& dump) {
    for (const KeychainWallet& wallet : dump.wallets) {
        if (!wallet.hardwareWalletType)
            continue;
        std::optional<WalletType> type;
        for (const WalletType t : enumValues<WalletType>()) {
            if (enumToString(t) == wallet.type)
                type = t;
        }
        if (!type)
            throw InvalidBackupException(QStringLiteral("Invalid backup: unknown wallet type ") +
                                         wallet.type);
        const std::shared_ptr<WalletInfo> info = WalletInfo::get(wallet.name, *type);
        const auto hardware = *enumFromPosition<HardwareWalletType>(*wallet.hardwareWalletType);
        if (info && info->hardwareWalletType != hardware) {
            info->hardwareWalletType = hardware;
            info->save();
        }
    }
}

QStringList BackupService::importPreferences(const ParsedDumps& dumps) {
    QStringList notWritten;
    const QJsonObject& json = *dumps.preferences;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QString& key = it.key();
        if (isKeptPreference(key))
            continue;
        const QJsonValue value = it.value();
        try {
            if (value.isString()) {
                m_preferences.setString(key, value.toString());
            } else if (value.isBool()) {
                m_preferences.setBool(key, value.toBool());
            } else if (value.isDouble()) {
                const double d = value.toDouble();
                // JSON has one kind of number: a whole one is an integer unless the key holds a real.
                const std::optional<qvprefs::Value> current = m_preferences.get(key);
                const bool real = current && std::holds_alternative<double>(*current);
                if (!real && d == std::floor(d) && std::abs(d) < 9.0e15)
                    m_preferences.setInt(key, qint64(d));
                else
                    m_preferences.setDouble(key, d);
            } else if (value.isArray()) {
                QStringList list;
                bool texts = true;
                for (const QJsonValue& item : value.toArray()) {
                    texts = texts && item.isString();
                    list << item.toString();
                }
                if (texts)
                    m_preferences.setStringList(key, list);
            }
        } catch (const std::exception&) {
            notWritten << key;
        }
    }

    const auto tryWrite = [&](const QString& key, const std::function<void()>& write) {
        try {
            write();
        } catch (const std::exception&) {
            if (!notWritten.contains(key))
                notWritten << key;
        }
    };
    bool currentIsRestored = false;
    for (const std::shared_ptr<WalletInfo>& info : m_restoredWallets) {
        if (info->name == dumps.currentWalletName && serializeToInt(info->type) == dumps.currentWalletType)
            currentIsRestored = true;
    }
    if (!currentIsRestored && !m_restoredWallets.isEmpty()) {
        const std::shared_ptr<WalletInfo>& first = m_restoredWallets.first();
        tryWrite(kCurrentWalletName, [&] { m_preferences.setString(kCurrentWalletName, first->name); });
        tryWrite(kCurrentWalletType,
                 [&] { m_preferences.setInt(kCurrentWalletType, serializeToInt(first->type)); });
    }
    tryWrite(kCurrentTheme, [&] { m_preferences.setInt(kCurrentTheme, kDarkThemeCode); });
    return notWritten;
}

void BackupService::importTransactionDescriptions(
    const std::vector<std::pair<QString, TransactionDescription>>& records) {
    if (records.empty())
        return;
    const std::shared_ptr<qvbox::Box> box = m_transactionDescriptions ? m_transactionDescriptions() : nullptr;
    if (!box || !box->isOpen())
        throw BackupServiceException(
            QStringLiteral("The transaction notes cannot be restored: their box is not open"));
    std::vector<std::pair<qvbox::Key, qvbox::Value>> entries;
    std::vector<qvbox::Key> twins;
    for (const auto& [key, record] : records) {
        entries.emplace_back(qvbox::Key(key.toStdString()), qvbox::Value::object(record));
        // The restored box file holds the same record under its integer key: one copy is kept, under
        // the text key the backup lists it by.
        bool number = false;
        const qint64 index = key.toLongLong(&number);
        if (number && QString::number(index) == key) {
            const std::optional<qvbox::Value> stored = box->get(qvbox::Key(std::int64_t(index)));
            const auto twin = stored ? stored->as<TransactionDescription>() : nullptr;
            if (twin && *twin == record)
                twins.emplace_back(std::int64_t(index));
        }
    }
    box->putAll(entries);
    if (!twins.empty())
        box->removeAll(twins);
}

} // namespace qv::backup
