#include "core/wallet_keys_file.h"

#include "core/enum_text.h"
#include "core/wallet_base.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"

#include <qvcommon/random.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace qv {
namespace {

Q_LOGGING_CATEGORY(lcKeysFile, "qv.keys")

// One JSON text value, escaped as JSON escapes it.
QByteArray jsonText(const QString& text) {
    QJsonArray array;
    array.append(text);
    QByteArray wrapped = QJsonDocument(array).toJson(QJsonDocument::Compact);
    QByteArray out = wrapped.mid(1, wrapped.size() - 2);
    std::fill(wrapped.begin(), wrapped.end(), '\0');
    return out;
}

std::optional<QString> member(const QJsonObject& object, const char* name) {
    const auto it = object.constFind(QLatin1String(name));
    if (it == object.constEnd() || it->isNull())
        return std::nullopt;
    if (!it->isString())
        throw FormatException(QStringLiteral("The .keys member %1 is not a text").arg(QLatin1String(name)));
    return it->toString();
}

WalletKeysData decodeKeys(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FormatException(QStringLiteral("The .keys file does not hold a JSON object"));
    return walletKeysDataFromJson(document.object());
}

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

QCoro::Task<void> writeKeys(QString path, QString password, WalletKeysData data,
                            std::shared_ptr<EncryptionFileUtils> utils) {
    qCInfo(lcKeysFile).noquote() << "Saving .keys file '" + path + "'";
    QString json = walletKeysDataToJson(data);
    co_await utils->write(path, password, json);
    wipeSecret(json);
}

} // namespace

QString walletKeysDataToJson(const WalletKeysData& data) {
    QByteArray out = "{";
    auto add = [&out](const char* name, const std::optional<QString>& value, bool always) {
        if (!value && !always)
            return;
        if (out.size() > 1)
            out += ',';
        out += '"';
        out += name;
        out += "\":";
        if (value) {
            QByteArray text = jsonText(*value);
            out += text;
            std::fill(text.begin(), text.end(), '\0');
        } else {
            out += "null";
        }
    };
    add("privateKey", data.privateKey, true);
    add("mnemonic", data.mnemonic, true);
    add("altMnemonic", data.altMnemonic, false);
    add("passphrase", data.passphrase, false);
    add("xPub", data.xPub, false);
    add("scanSecret", data.scanSecret, false);
    add("spendPubkey", data.spendPubkey, false);
    out += '}';
    QString text = QString::fromUtf8(out);
    std::fill(out.begin(), out.end(), '\0');
    return text;
}

WalletKeysData walletKeysDataFromJson(const QJsonObject& object) {
    WalletKeysData data;
    data.privateKey = member(object, "privateKey");
    data.mnemonic = member(object, "mnemonic");
    data.altMnemonic = member(object, "altMnemonic");
    data.passphrase = member(object, "passphrase");
    data.xPub = member(object, "xPub");
    data.scanSecret = member(object, "scanSecret");
    data.spendPubkey = member(object, "spendPubkey");
    return data;
}

QString WalletKeysFile::makePath(const WalletBase& wallet) {
    return pathForWallet(wallet.walletInfo()->name, wallet.walletInfo()->type);
}

QString WalletKeysFile::makeKeysFilePath(const WalletBase& wallet) {
    return makePath(wallet) + QStringLiteral(".keys");
}

QCoro::Task<void> WalletKeysFile::saveKeysFile(const WalletBase& wallet, QString password,
                                               std::shared_ptr<EncryptionFileUtils> utils, bool backup) {
    // Everything the write needs is taken now: the wallet is not touched after the first suspension.
    const QString path = makeKeysFilePath(wallet) + (backup ? QStringLiteral(".backup") : QString());
    const QString name = wallet.walletInfo()->name;
    WalletKeysData data = wallet.walletKeysData();
    std::exception_ptr failure;
    try {
        co_await writeKeys(path, password, std::move(data), utils);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        if (backup) {
            qCWarning(lcKeysFile).noquote()
                << "Failed to save .keys.backup file '" + path + "': " + errorText(e);
            co_return;
        }
        throw WalletKeysFileWriteException(
            QStringLiteral("Failed to save the .keys file of wallet \"%1\": %2").arg(name, errorText(e)));
    }
}

QCoro::Task<void> WalletKeysFile::createKeysFile(QString name, WalletType type, QString password,
                                                 WalletKeysData data,
                                                 std::shared_ptr<EncryptionFileUtils> utils) {
    std::exception_ptr failure;
    try {
        const QString path = pathForWallet(name, type) + QStringLiteral(".keys");
        co_await writeKeys(path, password, std::move(data), utils);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        throw WalletKeysFileWriteException(
            QStringLiteral("Failed to save the .keys file of wallet \"%1\": %2").arg(name, errorText(e)));
    }
}

QCoro::Task<WalletKeysData> WalletKeysFile::readKeysFile(QString name, WalletType type, QString password,
                                                         std::shared_ptr<EncryptionFileUtils> utils) {
    const QString path = pathForWallet(name, type) + QStringLiteral(".keys");
    if (QFileInfo::exists(path)) {
        try {
            QString text = co_await utils->read(path, password);
            WalletKeysData data = decodeKeys(text);
            wipeSecret(text);
            co_return data;
        } catch (...) {
            // Falls through to the spare copy.
        }
    }
    qCInfo(lcKeysFile) << "Failed to read .keys file. Trying .keys.backup file...";
    const QString backupPath = path + QStringLiteral(".backup");
    if (!QFileInfo::exists(backupPath))
        throw WalletOpenException(
            QStringLiteral("No .keys nor a .keys.backup file found for %1 %2").arg(name, enumToString(type)));
    QString text = co_await utils->read(backupPath, password);
    WalletKeysData data = decodeKeys(text);
    wipeSecret(text);
    qCInfo(lcKeysFile) << "Restoring .keys from .keys.backup";
    // The keys are in hand; a ".keys" file that cannot be written again only costs the next open
    // another detour through the spare copy.
    try {
        co_await createKeysFile(name, type, password, data, utils);
    } catch (const std::exception& e) {
        qCWarning(lcKeysFile).noquote() << "Failed to restore .keys from .keys.backup: " + errorText(e);
    }
    co_return data;
}

bool WalletKeysFile::hasKeysFile(const QString& name, WalletType type) {
    try {
        const QString path = pathForWallet(name, type) + QStringLiteral(".keys");
        return QFileInfo(path).isFile() || QFileInfo(path + QStringLiteral(".backup")).isFile();
    } catch (...) {
        return false;
    }
}

QString generateKey() {
    const qvcommon::SecureBytes key = qvcommon::secureRandom(512);
    const qvcommon::SecureBytes tail = qvcommon::secureRandom(8);
    QByteArray keyBytes(reinterpret_cast<const char*>(key.data()), qsizetype(key.size()));
    QByteArray tailBytes(reinterpret_cast<const char*>(tail.data()), qsizetype(tail.size()));
    QByteArray encoded = keyBytes.toBase64() + tailBytes.toBase64();
    const QString password = QString::fromLatin1(encoded);
    for (QByteArray* b : {&keyBytes, &tailBytes, &encoded})
        std::fill(b->begin(), b->end(), '\0');
    return password;
}

} // namespace qv
