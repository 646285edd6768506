#include "wallets/monero/monero_wallet_keys.h"

#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_wallet.h"
#include "wallets/monero/monero_wallet_api.h"

#include <polyseed/polyseed.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace qv::monero {

namespace {

constexpr std::uint32_t kPolyseedMonero = 0;

QString cacheAttribute(const char* key) {
    void* const w = currentWallet();
    return w == nullptr ? QString() : takeText(DRAZMEL(MONERO_Wallet_getCacheAttribute)(w, key));
}

using KeyReader = const char* (*)(void*);
QString readKey(KeyReader reader) {
    void* const w = currentWallet();
    return w == nullptr ? QString() : takeText(reader(w));
}

// A stored polyseed phrase encrypted with the passphrase (when it is not yet), in its own language.
QString encryptedPolyseed(const QString& stored, const QString& passphrase) {
    namespace ps = qvcommon::polyseed;
    ps::Seed seed;
    const ps::Language* language = nullptr;
    const QByteArray phrase = stored.toUtf8();
    const ps::Status status = ps::Seed::decode(
        std::string_view(phrase.constData(), std::size_t(phrase.size())), kPolyseedMonero, seed, &language);
    if (status != ps::Status::Ok || language == nullptr) {
        printV(QStringLiteral("getSeed: the stored seed does not read as a polyseed (status %1)")
                   .arg(static_cast<int>(status)));
        return stored;
    }
    if (!seed.encrypted()) {
        const QByteArray secret = passphrase.toUtf8();
        if (!seed.crypt(std::string_view(secret.constData(), std::size_t(secret.size())))) {
            printV("getSeed: the passphrase cannot be applied");
            return stored;
        }
    }
    const auto encoded = seed.encode(*language, kPolyseedMonero);
    return QString::fromUtf8(encoded.data(), static_cast<qsizetype>(encoded.size()));
}

} // namespace

QString getPassphrase() {
    return cacheAttribute("qovawallet.passphrase");
}
QString getSecretSpendKey() {
    return readKey(DRAZMEL(MONERO_Wallet_secretSpendKey));
}
QString getSecretViewKey() {
    return readKey(DRAZMEL(MONERO_Wallet_secretViewKey));
}
QString getPublicSpendKey() {
    return readKey(DRAZMEL(MONERO_Wallet_publicSpendKey));
}
QString getPublicViewKey() {
    return readKey(DRAZMEL(MONERO_Wallet_publicViewKey));
}

QString getSeedLanguage(const QString& language) {
    if (language == QLatin1String("Chinese (Traditional)") ||
        language == QLatin1String("Chinese (Simplified)"))
        return QStringLiteral("Chinese (simplified)");
    if (language == QLatin1String("Korean") || language == QLatin1String("Czech") ||
        language == QLatin1String("Japanese"))
        return QStringLiteral("English");
    return language;
}

QString getSeed() {
    void* const w = currentWallet();
    if (w == nullptr)
        return {};
    const QString stored = cacheAttribute("qovawallet.seed");
    const QString passphrase = getPassphrase();
    const QString polyseed = takeText(DRAZMEL(MONERO_Wallet_getPolyseed)(w, passphrase.toUtf8().constData()));
    if (!polyseed.isEmpty())
        return polyseed;
    if (stored.isEmpty()) {
        const QString bip39 = cacheAttribute("qovawallet.seed.bip39");
        return bip39.isEmpty() ? getSeedLegacy() : bip39;
    }
    if (passphrase.isEmpty())
        return stored;
    return encryptedPolyseed(stored, passphrase);
}

QString getSeedLegacy(const std::optional<QString>& language) {
    void* const w = currentWallet();
    if (w == nullptr)
        return {};
    const QByteArray offset = getPassphrase().toUtf8();
    const std::optional<QString> mapped =
        language ? std::optional<QString>(getSeedLanguage(*language)) : std::nullopt;
    auto read = [&] { return takeText(DRAZMEL(MONERO_Wallet_seed)(w, offset.constData())); };
    auto fail = [&](const QString& seed) {
        // The words themselves never go into the message.
        (void)seed;
        throw MoneroWalletException(walletErrorString(w));
    };
    QString seed = read();
    if (walletStatus(w) != 0 && walletErrorString(w).contains(QLatin1String("seed_language"))) {
        DRAZMEL(MONERO_Wallet_setSeedLanguage)(w, "English");
        seed = read();
    }
    if (mapped) {
        DRAZMEL(MONERO_Wallet_setSeedLanguage)(w, mapped->toUtf8().constData());
        if (walletStatus(w) != 0)
            fail(seed);
        const bool hadSeed = !seed.isEmpty();
        seed = read();
        // The library answers no words for a language it has no list of.
        if (hadSeed && seed.isEmpty() && walletStatus(w) == 0)
            throw MoneroWalletException(QStringLiteral("No seed in %1").arg(*mapped));
    }
    if (walletStatus(w) != 0)
        fail(seed);
    return seed;
}

QVariantMap getAllUnspent() {
    QVariantMap result;
    void* const w = currentWallet();
    if (w == nullptr)
        return result;
    void* const coins = DRAZMEL(MONERO_Wallet_coins)(w);
    if (coins == nullptr)
        return result;
    DRAZMEL(MONERO_Coins_refresh)(coins);
    const int count = DRAZMEL(MONERO_Coins_count)(coins);
    result.insert(QStringLiteral("_count"), QVariantMap{{QString::number(count), count}});
    for (int i = 0; i < count; ++i) {
        void* const coin = DRAZMEL(MONERO_Coins_coin)(coins, i);
        if (coin == nullptr)
            continue;
        const QString account = QString::number(DRAZMEL(MONERO_CoinsInfo_subaddrAccount)(coin));
        QVariantMap entry{
            {QStringLiteral("address"), takeText(DRAZMEL(MONERO_CoinsInfo_address)(coin))},
            {QStringLiteral("hash"), takeText(DRAZMEL(MONERO_CoinsInfo_hash)(coin))},
            {QStringLiteral("keyImage"), takeText(DRAZMEL(MONERO_CoinsInfo_keyImage)(coin))},
            {QStringLiteral("value"),
             QVariant::fromValue<qulonglong>(DRAZMEL(MONERO_CoinsInfo_amount)(coin))},
            {QStringLiteral("isFrozen"), DRAZMEL(MONERO_CoinsInfo_frozen)(coin)},
            {QStringLiteral("isUnlocked"), DRAZMEL(MONERO_CoinsInfo_unlocked)(coin)},
            {QStringLiteral("isSpent"), DRAZMEL(MONERO_CoinsInfo_spent)(coin)},
        };
        QVariantMap byHandle = result.value(account).toMap();
        byHandle.insert(QStringLiteral("0x") + QString::number(handleValue(coin), 16), entry);
        result.insert(account, byHandle);
    }
    return result;
}

// ---- engine members ----

MoneroWalletKeys MoneroWallet::keys() const {
    return MoneroWalletKeys{getAddress(0, 0),    getSecretSpendKey(), getSecretViewKey(),
                            getPublicSpendKey(), getPublicViewKey(),  getPassphrase()};
}

QString MoneroWallet::seed() const {
    return getSeed();
}
QString MoneroWallet::passphrase() const {
    return getPassphrase();
}

WalletKeysData MoneroWallet::walletKeysData() const {
    WalletKeysData data;
    const QString words = getSeed();
    if (!words.isEmpty())
        data.mnemonic = words;
    const QString offset = getPassphrase();
    if (!offset.isEmpty())
        data.passphrase = offset;
    return data;
}

std::optional<int> MoneroWallet::restoreHeight() const {
    const auto first = m_history->transactions.values();
    if (!first.empty() && first.front() && first.front()->height())
        return *first.front()->height();
    void* const w = currentWallet();
    if (w == nullptr)
        return std::nullopt;
    return static_cast<int>(DRAZMEL(MONERO_Wallet_getRefreshFromBlockHeight)(w));
}

QCoro::Task<QString> MoneroWallet::signMessage(QString message, std::optional<QString> address) {
    void* const w = currentWallet();
    if (w == nullptr)
        throw MoneroWalletException(QStringLiteral("no wallet is open"));
    const QString signature = takeText(DRAZMEL(MONERO_Wallet_signMessage)(
        w, message.toUtf8().constData(), address.value_or(QString()).toUtf8().constData()));
    co_return signature;
}

QCoro::Task<bool> MoneroWallet::verifyMessage(QString message, QString signature,
                                              std::optional<QString> address) {
    void* const w = currentWallet();
    if (w == nullptr)
        co_return false;
    const bool valid = DRAZMEL(MONERO_Wallet_verifySignedMessage)(
        w, message.toUtf8().constData(), address.value_or(QString()).toUtf8().constData(),
        signature.toUtf8().constData());
    co_return valid;
}

QVariantMap MoneroWallet::getWalletCacheDebug() const {
    try {
        void* const w = currentWallet();
        if (w == nullptr)
            throw MoneroWalletException(QStringLiteral("no wallet is open"));
        const QString json = takeText(DRAZMEL(MONERO_Wallet_serializeCacheToJson)(w));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw MoneroWalletException(QStringLiteral("the cache is not a JSON object: ") +
                                        error.errorString());
        QVariantMap map = document.object().toVariantMap();
        map.insert(QStringLiteral("qova:unspent"), getAllUnspent());
        return map;
    } catch (const std::exception& e) {
        return QVariantMap{{QStringLiteral("error"), QString::fromUtf8(e.what())}};
    }
}

} // namespace qv::monero
