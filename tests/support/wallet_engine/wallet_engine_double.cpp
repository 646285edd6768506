#include "wallet_engine_double.h"

#include "core/qova_exception.h"
#include "core/transaction_exceptions.h"
#include "core/wallet_directories.h"
#include "core_services/xchacha20_file_utils.h"
#include "proxies/monero/monero.h"

#include <atomic_file/atomic_file.h>
#include <qvcommon/bip32.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvcommon/random.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace qv::test {

namespace {

std::shared_ptr<EncryptionFileUtils> fileUtils() {
    return encryptionFileUtilsFor(false);
}

QString bcAddress(qvcommon::ByteView program) {
    return QString::fromStdString(qvcommon::segwitAddressEncode("bc", 0, program));
}

DoubleWallet::Contents contentsFromFile(const QString& text) {
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    if (o.isEmpty())
        throw QovaException(QStringLiteral("The wallet file cannot be read"));
    DoubleWallet::Contents c;
    c.mnemonic = o.value(QStringLiteral("mnemonic")).toString();
    if (o.contains(QStringLiteral("passphrase")))
        c.passphrase = o.value(QStringLiteral("passphrase")).toString();
    if (o.contains(QStringLiteral("privateKey")))
        c.privateKey = o.value(QStringLiteral("privateKey")).toString();
    c.address = o.value(QStringLiteral("address")).toString();
    return c;
}

class DoubleWalletService : public WalletService {
public:
    DoubleWalletService(WalletType type, std::shared_ptr<WalletEngineDouble> engine)
        : WalletService(fileUtils()), m_type(type), m_engine(std::move(engine)) {}

    WalletType getType() const override { return m_type; }

    QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                    std::optional<bool>) override {
        m_engine->receive(credentials);
        const auto* extra = dynamic_cast<const DoubleCredentials*>(credentials.get());
        DoubleWallet::Contents contents;
        contents.mnemonic = extra && extra->mnemonic ? *extra->mnemonic : newDoublePhrase();
        contents.passphrase = credentials->passphrase;
        co_return co_await make(credentials, std::move(contents));
    }

    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool>) override {
        m_engine->receive(credentials);
        const auto* extra = dynamic_cast<const DoubleCredentials*>(credentials.get());
        if (!extra || !extra->mnemonic || extra->mnemonic->isEmpty())
            throw QovaException(QStringLiteral("A seed restore needs its phrase"));
        DoubleWallet::Contents contents;
        contents.mnemonic = *extra->mnemonic;
        contents.passphrase = credentials->passphrase;
        co_return co_await make(credentials, std::move(contents));
    }

    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool>) override {
        m_engine->receive(credentials);
        const auto* extra = dynamic_cast<const DoubleCredentials*>(credentials.get());
        const auto* moneroKeys =
            dynamic_cast<const MoneroRestoreWalletFromKeysCredentials*>(credentials.get());
        std::optional<QString> key;
        if (extra)
            key = extra->privateKey ? extra->privateKey : extra->viewKey;
        else if (moneroKeys)
            key = moneroKeys->spendKey;
        if (!key || key->isEmpty())
            throw QovaException(QStringLiteral("A keys restore needs a key"));
        DoubleWallet::Contents contents;
        if (extra)
            contents.privateKey = extra->privateKey;
        contents.address = doubleAddressForKey(*key);
        co_return co_await make(credentials, std::move(contents));
    }

    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) override {
        m_engine->receive(credentials);
        DoubleWallet::Contents contents;
        contents.address = doubleAddressForKey(QStringLiteral("device:") + credentials->name);
        co_return co_await make(credentials, std::move(contents));
    }

    QCoro::Task<std::shared_ptr<WalletBase>> openWallet(QString name, QString password) override {
        m_engine->countOpen(name);
        m_engine->throwOpenFault(name);
        const QString text = co_await fileUtils()->read(pathForWallet(name, m_type), password);
        DoubleWallet::Contents contents = contentsFromFile(text);
        std::shared_ptr<WalletInfo> info = WalletInfo::get(name, m_type);
        if (!info) {
            info = std::make_shared<WalletInfo>();
            info->name = name;
            info->type = m_type;
            info->id = WalletBase::idFor(name, m_type);
        }
        auto wallet = std::make_shared<DoubleWallet>(m_engine, info, m_type, std::move(contents), password);
        if (m_engine->script.openNotices.contains(name))
            wallet->openNotice = m_engine->script.openNotices.value(name);
        m_engine->keep(wallet);
        co_return wallet;
    }

    QCoro::Task<void> remove(QString name) override {
        qvfile::removeTree(QFileInfo(pathForWalletDir(name, m_type)).absoluteFilePath());
        // As the engines' services do: the record goes with the directory.
        const QString id = WalletBase::idFor(name, m_type);
        for (const auto& record : WalletInfo::getAll())
            if (record->id == id)
                WalletInfo::delete_(*record);
        co_return;
    }

    bool requireHardwareWalletConnection(const QString& name) override {
        return m_engine->script.needsDevice.contains(name);
    }

private:
    QCoro::Task<std::shared_ptr<WalletBase>> make(std::shared_ptr<WalletCredentials> credentials,
                                                  DoubleWallet::Contents contents) {
        if (!credentials->password)
            throw QovaException(QStringLiteral("The engine needs the wallet's password"));
        if (contents.address.isEmpty())
            contents.address = doubleAddressFor(contents.mnemonic, contents.passphrase);
        co_await fileUtils()->write(pathForWallet(credentials->name, m_type), *credentials->password,
                                    DoubleWallet::fileText(contents));
        if (m_engine->script.failCreateAfterWriting)
            throw QovaException(QStringLiteral("The engine failed after writing the wallet's files"));
        std::shared_ptr<WalletInfo> info = credentials->walletInfo;
        if (!info) {
            info = std::make_shared<WalletInfo>();
            info->name = credentials->name;
            info->type = m_type;
            info->id = WalletBase::idFor(credentials->name, m_type);
        }
        auto wallet = std::make_shared<DoubleWallet>(m_engine, info, m_type, std::move(contents),
                                                     *credentials->password);
        m_engine->keep(wallet);
        co_return wallet;
    }

    WalletType m_type;
    std::shared_ptr<WalletEngineDouble> m_engine;
};

} // namespace

QString doubleAddressFor(const QString& mnemonic, const std::optional<QString>& passphrase) {
    const QByteArray phrase = mnemonic.toUtf8();
    const QByteArray extra = passphrase.value_or(QString()).toUtf8();
    const qvcommon::SecureBytes seed =
        qvcommon::bip39::toSeed(std::string_view(phrase.constData(), phrase.size()),
                                std::string_view(extra.constData(), extra.size()));
    const auto key =
        qvcommon::bip32::ExtendedKey::fromSeed(seed).derivePath(std::string_view("m/84'/0'/0'/0/0"));
    const qvcommon::Hash160 program = qvcommon::hash160(key.publicKey());
    return bcAddress(program);
}

QString doubleAddressForKey(const QString& key) {
    const QByteArray bytes = key.toUtf8();
    const qvcommon::Hash256 digest = qvcommon::sha256(qvcommon::ByteView(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    return bcAddress(qvcommon::ByteView(digest.data(), 20));
}

QString newDoublePhrase() {
    const qvcommon::SecureBytes entropy = qvcommon::secureRandom(16);
    const qvcommon::SecureString words = qvcommon::bip39::entropyToMnemonic(entropy);
    return QString::fromUtf8(words.data(), qsizetype(words.size()));
}

DoubleWallet::DoubleWallet(std::shared_ptr<WalletEngineDouble> engine, std::shared_ptr<WalletInfo> info,
                           WalletType type, Contents contents, QString password)
    : WalletBase(info, nullptr, type, info ? info->hardwareWalletType : std::nullopt), m_engine(engine),
      m_name(info ? info->name : QString()), m_contents(std::move(contents)), m_password(std::move(password)),
      m_addresses(info, m_contents.address) {
    // As every engine, from the start: the pages that list a wallet's transactions read it at once.
    setTransactionHistory(std::make_shared<StubHistory>());
}

WalletKeysData DoubleWallet::walletKeysData() const {
    WalletKeysData data;
    if (!m_contents.mnemonic.isEmpty())
        data.mnemonic = m_contents.mnemonic;
    data.privateKey = m_contents.privateKey;
    data.passphrase = m_contents.passphrase;
    return data;
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
DoubleWallet::createTransaction(std::shared_ptr<const TransactionCredentials>) {
    throw UnimplementedError(QStringLiteral("The wallet engine double does not send"));
    co_return std::shared_ptr<PendingTransaction>();
}

QString DoubleWallet::fileText(const Contents& c) {
    QJsonObject o{{QStringLiteral("mnemonic"), c.mnemonic}, {QStringLiteral("address"), c.address}};
    if (c.passphrase)
        o.insert(QStringLiteral("passphrase"), *c.passphrase);
    if (c.privateKey)
        o.insert(QStringLiteral("privateKey"), *c.privateKey);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QCoro::Task<void> DoubleWallet::save() {
    co_await fileUtils()->write(pathForWallet(m_name, type()), m_password, fileText(m_contents));
}

QCoro::Task<void> DoubleWallet::changePassword(QString password) {
    changedPasswords.append(password);
    if (const auto engine = m_engine.lock(); engine && engine->script.failChangePassword.contains(m_name))
        throw QovaException(QStringLiteral("The wallet's files could not be re-encrypted"));
    co_await fileUtils()->write(pathForWallet(m_name, type()), password, fileText(m_contents));
    m_password = password;
}

QCoro::Task<void> DoubleWallet::close(bool) {
    m_closed = true;
    if (const auto engine = m_engine.lock())
        engine->countClose(m_name);
    co_return;
}

std::unique_ptr<WalletService> WalletEngineDouble::service(WalletType type) {
    return std::make_unique<DoubleWalletService>(type, shared_from_this());
}

std::vector<std::shared_ptr<DoubleWallet>> WalletEngineDouble::openWallets() const {
    std::vector<std::shared_ptr<DoubleWallet>> out;
    for (const auto& w : m_wallets) {
        if (!w->isClosed())
            out.push_back(w);
    }
    return out;
}

void WalletEngineDouble::throwOpenFault(const QString& name) const {
    if (script.ledgerError.contains(name))
        throw QovaException(QString::fromLatin1(kDoubleLedgerError));
    if (script.needsDevice.contains(name))
        throw DeviceNotConnectedException();
}

void WalletEngineDouble::corruptFiles(const QString& name, WalletType type) {
    QFile file(pathForWallet(name, type));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw QovaException(QStringLiteral("Cannot corrupt ") + file.fileName());
    file.write(QByteArray(64, '\x5a'));
}

QString WalletEngineDouble::writeWalletFile(const QString& name, WalletType type, const QString& password,
                                            const DoubleWallet::Contents& contents) {
    DoubleWallet::Contents c = contents;
    if (c.address.isEmpty())
        c.address =
            c.mnemonic.isEmpty() ? doubleAddressForKey(name) : doubleAddressFor(c.mnemonic, c.passphrase);
    encryptionFileUtilsFor(false)->writeNow(pathForWallet(name, type), password, DoubleWallet::fileText(c));
    return c.address;
}

} // namespace qv::test
