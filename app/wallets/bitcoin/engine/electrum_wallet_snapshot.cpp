#include "wallets/bitcoin/engine/electrum_wallet_snapshot.h"

#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/wallet_directories.h"
#include "core/wallet_keys_data.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace qv {

namespace {

FormatException wrongKind(const char* key) {
    return FormatException(
        QStringLiteral("The wallet file's \"%1\" has the wrong kind").arg(QLatin1String(key)));
}

// A text, or none when the key is missing or null; anything else fails the load.
std::optional<QString> optionalText(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw wrongKind(key);
    return v.toString();
}

bool flag(const QJsonObject& json, const char* key, bool missing) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return missing;
    if (!v.isBool())
        throw wrongKind(key);
    return v.toBool();
}

// The text entries of an array; other entries are skipped.
QStringList texts(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        throw wrongKind(key);
    QStringList out;
    for (const QJsonValue& entry : v.toArray()) {
        if (entry.isString())
            out.append(entry.toString());
    }
    return out;
}

std::optional<int> decimal(const QJsonValue& v) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!v.isString() || !digits.match(v.toString()).hasMatch())
        return std::nullopt;
    return v.toString().toInt();
}

// An object of integers as stored; an older file's decimal text n as {"P2WPKH": n}; anything else,
// or nothing, as {"P2WPKH": 0}.
std::map<QString, int> indexMap(const QJsonValue& v) {
    const QString standard = QStringLiteral("P2WPKH");
    if (const auto n = decimal(v))
        return {{standard, *n}};
    if (v.isObject()) {
        std::map<QString, int> out;
        const QJsonObject object = v.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const double d = it->toDouble();
            if (!it->isDouble() || d != double(int(d)))
                return {{standard, 0}};
            out[it.key()] = int(d);
        }
        return out;
    }
    return {{standard, 0}};
}

} // namespace

ElectrumWalletSnapshot::~ElectrumWalletSnapshot() {
    wipeSecret(mnemonic);
    wipeSecret(passphrase);
}

ElectrumWalletSnapshot ElectrumWalletSnapshot::fromJSON(const QString& text, WalletType type,
                                                        const btc::Network* network) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        throw FormatException(QStringLiteral("The wallet file does not hold a JSON object"));
    const QJsonObject json = document.object();
    const auto currency = walletTypeToCryptoCurrency(type, std::nullopt, network && network->isTestnet);
    ElectrumWalletSnapshot s(currency);
    s.mnemonic = optionalText(json, "mnemonic");
    s.xpub = optionalText(json, "xpub");
    s.passphrase = optionalText(json, "passphrase").value_or(QString());
    for (const QString& record : texts(json, "addresses"))
        s.addresses.push_back(BitcoinAddressRecord::fromJSON(record, network));
    for (const QString& record : texts(json, "silent_addresses"))
        s.silentAddresses.push_back(BitcoinSilentPaymentAddressRecord::fromJSON(record, network));
    for (const QString& record : texts(json, "mweb_addresses"))
        s.mwebAddresses.push_back(BitcoinAddressRecord::fromJSON(record, network));
    s.alwaysScan = flag(json, "alwaysScan", false);
    s.useLightning = flag(json, "useLightning", true);
    s.cachedLightningAddress = optionalText(json, "cachedLightningAddress");
    if (const auto balance = ElectrumBalance::fromJSON(optionalText(json, "balance"), currency))
        s.balance = *balance;
    s.lightningBalance = ElectrumBalance::fromJSON(optionalText(json, "lightningBalance"),
                                                   CryptoCurrency::deserialize(currency_raw::btcln));
    const QJsonValue derivation = json.value(QStringLiteral("derivationTypeIndex"));
    if (!derivation.isUndefined() && !derivation.isNull()) {
        const double d = derivation.toDouble(-1);
        const auto values = enumValues<DerivationType>();
        if (!derivation.isDouble() || d != double(int(d)) || d < 0 || d >= double(values.size()))
            throw wrongKind("derivationTypeIndex");
        s.derivationType = values[std::size_t(d)];
    }
    s.derivationPath = optionalText(json, "derivationPath").value_or(QStringLiteral("m/0'"));
    s.regularAddressIndex = indexMap(json.value(QStringLiteral("account_index")));
    s.changeAddressIndex = indexMap(json.value(QStringLiteral("change_address_index")));
    s.silentAddressIndex = decimal(json.value(QStringLiteral("silent_address_index"))).value_or(0);
    s.addressPageType = optionalText(json, "address_page_type");
    return s;
}

QCoro::Task<ElectrumWalletSnapshot> ElectrumWalletSnapshot::load(std::shared_ptr<EncryptionFileUtils> files,
                                                                 QString name, WalletType type,
                                                                 QString password,
                                                                 const btc::Network* network) {
    const QString path = pathForWallet(name, type);
    QString text = co_await files->read(path, password);
    ElectrumWalletSnapshot snapshot = fromJSON(text, type, network);
    wipeSecret(text);
    co_return snapshot;
}

} // namespace qv
