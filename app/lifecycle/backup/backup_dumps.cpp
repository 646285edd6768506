// The dumps of a staged backup are read and checked here, before anything of the installation changes.
// Kept apart from the rest of the service: it is outside input, and the fuzz target builds it alone.

#include "core/enum_text.h"
#include "core/wallet_enums.h"
#include "core_services/qova_backup.h"
#include "lifecycle/backup/backup_service.h"
#include "settings/preferences_key.h"

#include <atomic_file/atomic_file.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

#ifndef QV_KEYCHAIN_DUMP_PREFIX
#error "QV_KEYCHAIN_DUMP_PREFIX must be set by the build"
#endif

namespace qv::backup {

namespace {

const QString kPreferencesDump = QStringLiteral("~_preferences_dump");
const QString kKeychainDump = QStringLiteral("~_keychain_dump");
const QString kTransactionDescriptionsDump = QStringLiteral("~_transaction_descriptions_dump");
const QString& kCurrentWalletName = PreferencesKey::currentWalletName;
const QString& kCurrentWalletType = PreferencesKey::currentWalletType;
// A dump is read whole; none of a real installation comes near this.
constexpr qint64 kMaxDumpSize = 256LL * 1024 * 1024;

qvcommon::ByteView viewOf(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

[[noreturn]] void malformed(const QString& what) {
    throw InvalidBackupException(QStringLiteral("Invalid backup: ") + what);
}

std::optional<QByteArray> readDumpFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw InvalidBackupException(QStringLiteral("Invalid backup: cannot read ") + path);
    if (file.size() > kMaxDumpSize)
        malformed(QStringLiteral("a dump is too large"));
    return file.readAll();
}

QJsonObject parseObject(const QByteArray& bytes, const QString& what) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        malformed(what + QStringLiteral(" is not a JSON object"));
    return doc.object();
}

KeychainDump parseKeychain(const QJsonObject& json, bool versionOne) {
    KeychainDump dump;
    const QJsonValue wallets = json.value(QLatin1String("wallets"));
    const QJsonValue backupPassword = json.value(QLatin1String("BACKUP_CODE_PASSWORD"));
    if (!wallets.isArray())
        malformed(QStringLiteral("the keychain dump has no wallet list"));
    if (!backupPassword.isString())
        malformed(QStringLiteral("the keychain dump has no backup password"));
    dump.backupPassword = backupPassword.toString();
    for (const QJsonValue& value : wallets.toArray()) {
        const QJsonObject w = value.toObject();
        if (!value.isObject() || !w.value(QLatin1String("name")).isString() ||
            !w.value(QLatin1String("password")).isString())
            malformed(QStringLiteral("a wallet of the keychain dump lacks its name or password"));
        KeychainWallet wallet{w.value(QLatin1String("name")).toString(),
                              w.value(QLatin1String("type")).toString(),
                              w.value(QLatin1String("password")).toString(), std::nullopt};
        const QJsonValue hardware = w.value(QLatin1String("hardwareWalletType"));
        if (hardware.isDouble()) {
            const double d = hardware.toDouble();
            // Range first: a number beyond int would not survive the conversion.
            if (d != std::floor(d) || d < 0 || d > 1000 || !enumFromPosition<HardwareWalletType>(int(d)))
                malformed(QStringLiteral("a wallet of the keychain dump has an unknown hardware type"));
            wallet.hardwareWalletType = int(d);
        } else if (!hardware.isNull() && !hardware.isUndefined()) {
            malformed(QStringLiteral("a wallet of the keychain dump has an unknown hardware type"));
        }
        dump.wallets.push_back(std::move(wallet));
    }
    if (versionOne) {
        const QJsonValue pin = json.value(QLatin1String("pin"));
        if (!pin.isString())
            malformed(QStringLiteral("the keychain dump has no PIN"));
        dump.pin = pin.toString();
        return dump;
    }
    const QJsonObject all = json.value(QLatin1String("_all")).toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it.value().isString())
            dump.all.insert(it.key(), it.value().toString());
    }
    return dump;
}

} // namespace

QString keychainDumpPassword(const QString& backupPassword) {
    return QStringLiteral(QV_KEYCHAIN_DUMP_PREFIX) + backupPassword;
}

ParsedDumps BackupService::readDumps(const QString& filesDir, BackupVersion version,
                                     const QString& password) {
    // The dumps are deleted below, so the folder must be a real one of ours.
    qvfile::requireDeletablePath(filesDir);
    ParsedDumps out;
    out.version = version;
    const QString preferencesPath = filesDir + '/' + kPreferencesDump;
    const QString keychainPath = filesDir + '/' + kKeychainDump;
    const QString notesPath = filesDir + '/' + kTransactionDescriptionsDump;
    // Plain text of the backup: gone from the staging folder whatever is found in it.
    struct Remove {
        QStringList paths;
        ~Remove() {
            for (const QString& p : paths)
                QFile::remove(p);
        }
    } remove{{preferencesPath, keychainPath, notesPath}};

    if (const std::optional<QByteArray> bytes = readDumpFile(preferencesPath)) {
        out.preferences = parseObject(*bytes, QStringLiteral("the preferences dump"));
        const QJsonValue name = out.preferences->value(kCurrentWalletName);
        const QJsonValue type = out.preferences->value(kCurrentWalletType);
        if (!name.isString())
            malformed(QStringLiteral("the preferences dump has no current wallet name"));
        if (!type.isDouble() || type.toDouble() != std::floor(type.toDouble()) ||
            std::abs(type.toDouble()) > 1e6)
            malformed(QStringLiteral("the preferences dump has no current wallet type"));
        out.currentWalletName = name.toString();
        out.currentWalletType = type.toInt();
    }
    if (const std::optional<QByteArray> sealed = readDumpFile(keychainPath)) {
        const QString dumpPassword = keychainDumpPassword(password);
        if (version == BackupVersion::v1) {
            const qvcommon::SecureBytes plain = decryptV1(*sealed, dumpPassword);
            out.keychain = parseKeychain(
                parseObject(QByteArray(reinterpret_cast<const char*>(plain.data()), qsizetype(plain.size())),
                            QStringLiteral("the keychain dump")),
                true);
        } else {
            const qvcommon::SecureBytes plain = qova_backup::decrypt(dumpPassword, viewOf(*sealed));
            out.keychain = parseKeychain(
                parseObject(QByteArray(reinterpret_cast<const char*>(plain.data()), qsizetype(plain.size())),
                            QStringLiteral("the keychain dump")),
                false);
        }
    }
    // Version 1 carries no notes.
    if (version != BackupVersion::v1) {
        if (const std::optional<QByteArray> bytes = readDumpFile(notesPath)) {
            const QJsonObject notes = parseObject(*bytes, QStringLiteral("the transaction notes dump"));
            for (auto it = notes.begin(); it != notes.end(); ++it) {
                if (!it.value().isObject())
                    malformed(QStringLiteral("a transaction note is not an object"));
                try {
                    out.transactionDescriptions.emplace_back(
                        it.key(), TransactionDescription::fromJson(it.value().toObject()));
                } catch (const QovaException& e) {
                    malformed(e.message());
                }
            }
        }
    }
    return out;
}

} // namespace qv::backup
