#include "lifecycle/restore_from_qr_code.h"

#include "core/enum_text.h"
#include "core_services/key_utils.h"

#include <qvcommon/bip39.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace qv {

namespace {

struct TypeKey {
    const char* key;
    WalletType type;
};

// Longest first, so that "bitcoincash" wins over "bitcoin" and "monero_wallet" over "monero".
const std::vector<TypeKey>& typeKeysLongestFirst() {
    static const std::vector<TypeKey> keys = [] {
        std::vector<TypeKey> table = {
            {"monero", WalletType::monero},
            {"monero-wallet", WalletType::monero},
            {"monero_wallet", WalletType::monero},
            {"bitcoin", WalletType::bitcoin},
            {"bitcoin-wallet", WalletType::bitcoin},
            {"bitcoin_wallet", WalletType::bitcoin},
            {"litecoin", WalletType::litecoin},
            {"litecoin-wallet", WalletType::litecoin},
            {"litecoin_wallet", WalletType::litecoin},
            {"ethereum-wallet", WalletType::ethereum},
            {"polygon-wallet", WalletType::polygon},
            {"base-wallet", WalletType::base},
            {"arbitrum-wallet", WalletType::arbitrum},
            {"bsc-wallet", WalletType::bsc},
            {"robinhood-wallet", WalletType::robinhood},
            {"nano-wallet", WalletType::nano},
            {"nano_wallet", WalletType::nano},
            {"bitcoincash", WalletType::bitcoinCash},
            {"bitcoincash-wallet", WalletType::bitcoinCash},
            {"bitcoincash_wallet", WalletType::bitcoinCash},
            {"solana-wallet", WalletType::solana},
            {"tron", WalletType::tron},
            {"tron-wallet", WalletType::tron},
            {"tron_wallet", WalletType::tron},
            {"wownero", WalletType::wownero},
            {"wownero-wallet", WalletType::wownero},
            {"wownero_wallet", WalletType::wownero},
            {"zano", WalletType::zano},
            {"zano-wallet", WalletType::zano},
            {"zano_wallet", WalletType::zano},
            {"decred", WalletType::decred},
            {"decred-wallet", WalletType::decred},
            {"decred_wallet", WalletType::decred},
            {"dogecoin", WalletType::dogecoin},
            {"dogecoin-wallet", WalletType::dogecoin},
            {"dogecoin_wallet", WalletType::dogecoin},
            {"zcash", WalletType::zcash},
            {"zcash-wallet", WalletType::zcash},
            {"zcash_wallet", WalletType::zcash},
        };
        std::stable_sort(table.begin(), table.end(), [](const TypeKey& a, const TypeKey& b) {
            return std::strlen(a.key) > std::strlen(b.key);
        });
        return table;
    }();
    return keys;
}

bool touchesAlphanumeric(const QString& text, qsizetype at) {
    return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber();
}

// Whether the key stands in the text with no letter or digit right before or after it: a phrase
// holding "strong" does not name Tron.
bool containsStandaloneKey(const QString& text, const QString& key) {
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        if (!touchesAlphanumeric(text, at - 1) && !touchesAlphanumeric(text, at + key.size()))
            return true;
    }
    return false;
}

std::optional<QJsonObject> jsonObject(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool isVersionZero(const QJsonObject& object) {
    const QJsonValue version = object.value(QStringLiteral("version"));
    return version.isDouble() && version.toDouble() == 0;
}

bool hasViewOnlyAttributes(const QJsonObject& object) {
    for (const char* name : {"primaryAddress", "privateViewKey", "restoreHeight"}) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isUndefined() || value.isNull())
            return false;
    }
    return true;
}

bool isViewOnlyDocument(const QString& text) {
    const auto object = jsonObject(text);
    return object && isVersionZero(*object) && hasViewOnlyAttributes(*object);
}

// A JSON value as text: strings as they are, numbers in decimal.
std::optional<QString> jsonText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return std::nullopt;
}

bool nonEmpty(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

QString decodeComponent(const QString& component) {
    QByteArray bytes = component.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

QString encodeComponent(const QString& component) {
    // Unreserved characters stay; a blank becomes "+", everything else is percent-encoded.
    QByteArray encoded = component.toUtf8().toPercentEncoding(QByteArray(" "));
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

int decimalHeight(const std::optional<QString>& text) {
    if (!text)
        return 0;
    bool ok = false;
    const int height = text->toInt(&ok);
    if (!ok)
        throw FormatException(QStringLiteral("Invalid restore height"));
    return height;
}

std::optional<QString> keyPrefix(const QString& text) {
    for (const char* prefix : {"xpub", "zpub"})
        if (text.startsWith(QLatin1String(prefix)))
            return QString::fromLatin1(prefix);
    return std::nullopt;
}

} // namespace

QString cutKeyOrigin(const QString& scanned) {
    if (!scanned.startsWith(QLatin1Char('[')))
        return scanned;
    const qsizetype close = scanned.indexOf(QLatin1Char(']'));
    return close < 0 ? scanned : scanned.mid(close + 1);
}

bool ScanRecord::has(const QString& name) const {
    return std::any_of(parameters.cbegin(), parameters.cend(),
                       [&](const auto& p) { return p.first == name; });
}

std::optional<QString> ScanRecord::value(const QString& name) const {
    for (const auto& parameter : parameters)
        if (parameter.first == name)
            return parameter.second;
    return std::nullopt;
}

void ScanRecord::set(const QString& name, std::optional<QString> value) {
    for (auto& parameter : parameters) {
        if (parameter.first == name) {
            parameter.second = std::move(value);
            return;
        }
    }
    parameters.append({name, std::move(value)});
}

QList<QPair<QString, std::optional<QString>>> parseQueryParameters(const QString& query) {
    ScanRecord collected;
    for (const QString& part : query.split(QLatin1Char('&'))) {
        if (part.isEmpty())
            continue;
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals == 0)
            continue;
        if (equals < 0)
            collected.set(decodeComponent(part), QString());
        else
            collected.set(decodeComponent(part.left(equals)), decodeComponent(part.mid(equals + 1)));
    }
    return collected.parameters;
}

QString encodeQueryParameters(const QList<QPair<QString, QString>>& parameters) {
    QStringList parts;
    for (const auto& [name, value] : parameters)
        parts.append(value.isEmpty() ? encodeComponent(name)
                                     : encodeComponent(name) + QLatin1Char('=') + encodeComponent(value));
    return parts.join(QLatin1Char('&'));
}

std::optional<QString> extractSeedPhrase(const QString& text) {
    // Longest first: a run of 12 words is found inside every longer phrase, and a phrase cut to its
    // first 12 words can restore a different (empty) wallet.
    static const std::array<int, 8> counts = {26, 25, 24, 18, 16, 14, 13, 12};
    for (int count : counts) {
        const QRegularExpression pattern(
            QStringLiteral("(?<=\\W|^)((?:\\w+\\s+){%1}\\w+)(?=\\W|$)").arg(count - 1));
        const QRegularExpressionMatch match = pattern.match(text);
        if (match.hasMatch())
            return match.captured(1).trimmed();
    }
    return std::nullopt;
}

std::optional<WalletType> extractWalletType(const QString& text) {
    const QString lower = text.toLower();
    std::optional<WalletType> candidate;
    for (const TypeKey& key : typeKeysLongestFirst()) {
        if (containsStandaloneKey(lower, QLatin1String(key.key))) {
            candidate = key.type;
            break;
        }
    }
    if (keyPrefix(text))
        return WalletType::bitcoin;
    if (!candidate)
        return isViewOnlyDocument(text) ? std::optional<WalletType>(WalletType::monero) : std::nullopt;
    return candidate;
}

namespace {

WalletRestoreMode modeOfSeedRecord(const ScanRecord& record, const QString& seed,
                                   const RestoreCodeLookups& lookups) {
    if (record.type == WalletType::monero || record.type == WalletType::wownero)
        return WalletRestoreMode::seed;
    const QStringList words = lookups.englishWordList(record.type);
    for (const QString& word : seed.split(QLatin1Char(' '))) {
        if (!words.contains(word))
            throw ScanValueException(QStringLiteral(
                "Unexpected restore mode: mnemonic_seed is invalid or doesn't match wallet type"));
    }
    if (isEvmWalletType(record.type) && !qvcommon::bip39::isValidMnemonic(seed.toStdString()))
        throw BadMnemonicException(
            QStringLiteral("EVM mnemonic has an invalid checksum. Please check the seed phrase for typos."));
    return WalletRestoreMode::seed;
}

WalletRestoreMode modeOf(const ScanRecord& record, const RestoreCodeLookups& lookups) {
    if (record.has(QStringLiteral("tx_payment_id"))) {
        if (nonEmpty(record.value(QStringLiteral("tx_payment_id"))))
            return WalletRestoreMode::txids;
        throw ScanValueException(QStringLiteral("Unexpected restore mode: tx_payment_id is invalid"));
    }
    if (record.has(QStringLiteral("xpub")) || record.has(QStringLiteral("zpub")))
        return WalletRestoreMode::keys;
    if (const auto seed = record.value(QStringLiteral("seed")))
        return modeOfSeedRecord(record, *seed, lookups);
    const bool hasSpend = record.has(QStringLiteral("spend_key"));
    const bool hasView = record.has(QStringLiteral("view_key"));
    if (hasSpend || hasView) {
        if (nonEmpty(record.value(QStringLiteral("spend_key"))) ||
            nonEmpty(record.value(QStringLiteral("view_key"))))
            return WalletRestoreMode::keys;
        throw ScanValueException(QStringLiteral("Unexpected restore mode: spend_key or view_key is invalid"));
    }
    const WalletType type = record.type;
    const auto keyed = [&](const char* name, WalletRestoreMode mode, const char* failure) {
        if (nonEmpty(record.value(QLatin1String(name))))
            return mode;
        throw ScanValueException(QLatin1String(failure));
    };
    if (isEvmWalletType(type) && record.has(QStringLiteral("private_key")))
        return keyed("private_key", WalletRestoreMode::keys, "Unexpected restore mode: private_key");
    if ((type == WalletType::nano || type == WalletType::banano) && record.has(QStringLiteral("hexSeed")))
        return keyed("hexSeed", WalletRestoreMode::seed, "Unexpected restore mode: hexSeed");
    if ((type == WalletType::solana || type == WalletType::tron) && record.has(QStringLiteral("private_key")))
        return keyed("private_key", WalletRestoreMode::keys, "Unexpected restore mode: private_key");
    if (type == WalletType::monero) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(record.rawQr.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            throw FormatException(error.errorString());
        const QJsonObject object = document.object();
        if (isVersionZero(object)) {
            if (hasViewOnlyAttributes(object))
                return WalletRestoreMode::keys;
            throw UnimplementedError(QStringLiteral("Missing one or more attributes in the JSON"));
        }
        throw UnimplementedError(QStringLiteral("Found view-only restore with unsupported version"));
    }
    throw ScanValueException(QStringLiteral("Unexpected restore mode: restore params are invalid"));
}

} // namespace

WalletRestoreMode determineWalletRestoreMode(const ScanRecord& record, const RestoreCodeLookups& lookups) {
    return modeOf(record, lookups);
}

RestoredWallet readRestoreCode(const QString& scanned, std::optional<WalletType> chosenType,
                               const RestoreCodeLookups& lookups) {
    const QString text = cutKeyOrigin(scanned);
    const std::optional<WalletType> found = extractWalletType(text);
    const std::optional<QString> prefix = keyPrefix(text);

    ScanRecord record;
    if (!found) {
        if (!chosenType)
            throw ScanValueException(QStringLiteral("Failed to determine wallet type."));
        record.type = *chosenType;
        if (const auto phrase = extractSeedPhrase(text))
            record.parameters = {{QStringLiteral("seed"), *phrase}};
        else if (prefix)
            record.parameters = {{*prefix, text}};
        else
            throw BadMnemonicException(QStringLiteral("Failed to determine valid seed phrase"));
    } else {
        record.type = *found;
        if (prefix) {
            record.parameters = {{*prefix, text}};
        } else {
            const qsizetype colon = text.indexOf(QLatin1Char(':'));
            QString query = colon < 0 ? text : text.mid(colon + 1);
            query.replace(QLatin1Char('?'), QLatin1Char('&'));
            record.parameters = parseQueryParameters(query);
        }
    }
    if (!record.has(QStringLiteral("seed")))
        record.set(QStringLiteral("seed"), extractSeedPhrase(text));
    if (!record.has(QStringLiteral("address")))
        record.set(QStringLiteral("address"), lookups.addressOf(text, record.type));
    record.rawQr = text;
    record.mode = modeOf(record, lookups);

    switch (record.mode) {
    case WalletRestoreMode::txids:
        return RestoredWallet::fromTxIds(record);
    case WalletRestoreMode::seed:
        return RestoredWallet::fromSeed(record);
    case WalletRestoreMode::keys:
        break;
    }
    return RestoredWallet::fromKey(record);
}

RestoredWallet RestoredWallet::fromKey(const ScanRecord& source) {
    ScanRecord record = source;
    if (const auto object = jsonObject(record.rawQr); object && isVersionZero(*object)) {
        record.set(QStringLiteral("address"), jsonText(object->value(QStringLiteral("primaryAddress"))));
        record.set(QStringLiteral("view_key"), jsonText(object->value(QStringLiteral("privateViewKey"))));
        record.set(QStringLiteral("height"), jsonText(object->value(QStringLiteral("restoreHeight"))));
        record.set(QStringLiteral("label"), jsonText(object->value(QStringLiteral("label"))));
    }
    if (const auto ltub = record.value(QStringLiteral("ltub")))
        record.set(QStringLiteral("xpub"), convertLtubToXpub(*ltub));
    if (const auto zpub = record.value(QStringLiteral("zpub")))
        record.set(QStringLiteral("xpub"), convertZpubToXpub(*zpub));
    else if (const auto xpub = record.value(QStringLiteral("xpub")))
        record.set(QStringLiteral("xpub"), convertAnyToXpub(*xpub));
    if (!record.value(QStringLiteral("view_key")))
        record.set(QStringLiteral("view_key"), record.value(QStringLiteral("xpub")));

    RestoredWallet wallet;
    wallet.restoreMode = record.mode;
    wallet.type = record.type;
    wallet.label = record.value(QStringLiteral("label"));
    wallet.address = record.value(QStringLiteral("address"));
    wallet.spendKey = record.value(QStringLiteral("spend_key"));
    wallet.viewKey = record.value(QStringLiteral("view_key"));
    wallet.scanSecret = record.value(QStringLiteral("scan_secret"));
    wallet.spendPubkey = record.value(QStringLiteral("spend_pubkey"));
    bool ok = false;
    const int height = record.value(QStringLiteral("height")).value_or(QString()).toInt(&ok);
    wallet.height = ok ? height : 0;
    wallet.privateKey = record.value(QStringLiteral("private_key"));
    return wallet;
}

RestoredWallet RestoredWallet::fromSeed(const ScanRecord& record) {
    RestoredWallet wallet;
    wallet.restoreMode = record.mode;
    wallet.type = record.type;
    wallet.address = record.value(QStringLiteral("address"));
    wallet.mnemonicSeed = record.value(QStringLiteral("mnemonic_seed"));
    if (!wallet.mnemonicSeed)
        wallet.mnemonicSeed = record.value(QStringLiteral("seed"));
    if (!wallet.mnemonicSeed)
        wallet.mnemonicSeed = record.value(QStringLiteral("hexSeed"));
    wallet.passphrase = record.value(QStringLiteral("passphrase"));
    wallet.height = decimalHeight(record.value(QStringLiteral("height")));
    return wallet;
}

RestoredWallet RestoredWallet::fromTxIds(const ScanRecord& record) {
    // Query parameters are always texts; the payment values themselves are not kept.
    if (!record.value(QStringLiteral("tx_payment_id")) || !record.value(QStringLiteral("tx_amount")))
        throw FormatException(QStringLiteral("A payment restore code needs tx_payment_id and tx_amount"));
    RestoredWallet wallet;
    wallet.restoreMode = record.mode;
    wallet.type = record.type;
    wallet.address = record.value(QStringLiteral("address"));
    return wallet;
}

} // namespace qv
